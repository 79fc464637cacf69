#pragma once
// Request bodies of the commands that carry arguments. Each builder reads its
// arguments from the state. A value that cannot be sent in its field gives a
// failure description instead of a body, so the probe never gets a value cut
// to fit.

#include <QByteArray>
#include <QString>

namespace kestrel {

struct ApplicationState;

struct RequestBody {
    QByteArray bytes;
    QString failure;  // empty when the body can be sent
};

// v: NewProbeSerial, NUL-padded or cut to 10 bytes.
RequestBody SerialNumberBody(const ApplicationState& state);
// t: the seconds of RealTimeText as 4 bytes.
RequestBody ClockBody(const ApplicationState& state);
// Z and S: the item number as 2 bytes, or on SD-card probes BlockNumber as 4 bytes.
RequestBody RecordBody(const ApplicationState& state);
RequestBody SpectrumBody(const ApplicationState& state);
// w and u: apply the range rules (stored back), then build the block.
RequestBody ServiceBlockBody(ApplicationState& state);
RequestBody UserBlockBody(ApplicationState& state);
// P: ProgramSection, which must be 130 bytes.
RequestBody ProgramSectionBody(const ApplicationState& state);

// The whole number of an SD block argument (BlockNumber is held as a float).
qint64 BlockIndex(const ApplicationState& state);

}  // namespace kestrel
