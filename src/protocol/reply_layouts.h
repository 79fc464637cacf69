#pragma once
// The reply layouts of the probe commands. Rows are listed in console order;
// each row carries its own position, so reading order does not matter.

#include "protocol/reply_fields.h"
#include "shell/application_state.h"

namespace kestrel {

// Target of spectrum rows: the spectrum plus its measuring time as received,
// before it is folded into the spectrum's signed 16-bit column.
struct SpectrumReading {
    ProbeSpectrum spectrum;
    int32_t seconds = 0;
};

// Data fields begin after "@", the length field and the first body byte.
inline constexpr int kSlowBase = 4;  // 19200: one length byte
inline constexpr int kFastBase = 5;  // 115200: two length bytes
inline constexpr int kRecordStride = 31;
inline constexpr int kSpectrumStride = 102;
inline constexpr int kHvLetterOffset = 11;  // after the service block's fields

// Offsets from kSlowBase or kFastBase.
Layout<ApplicationState> CodeLayout(bool highSpeed);
Layout<ApplicationState> SerialLayout();
Layout<ApplicationState> ClockLayout();
Layout<ApplicationState> ServiceBlockLayout();
Layout<ApplicationState> UserBlockLayout();
Layout<ApplicationState> GpsLayout();  // follows the user block under the GPS condition

// Absolute positions (base 0); the console order differs from the position order.
Layout<ApplicationState> LiveDataLayout(bool highSpeed);

// Offsets from kSlowBase, or from the record's base at 115200.
Layout<ProbeRecord> RecordLayout(bool highSpeed);

// The same spectrum positions, dumped four ways.
enum class SpectrumForm { SlowSingle, FastSingle, LiveBlock, StoredBlock };
Layout<SpectrumReading> SpectrumLayout(SpectrumForm form);

}  // namespace kestrel
