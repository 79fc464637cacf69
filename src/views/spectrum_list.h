#pragma once
// LoadSpectrumList: the stored spectra of the current probe as list lines
// ("yyyymmddhhnn 00000": time and measuring time) and, line for line, their
// 96 channel counts in SpectrumTexts.

#include "views/spectrum_list_model.h"

#include <QDateTime>
#include <QString>

#include <array>

namespace kestrel {

struct ApplicationState;
class DataDirectory;
class Frontend;

constexpr int kSpectrumListLimit = 20000;
constexpr int kSpectrumChannels = 96;

struct SpectrumListResult {
    bool queried = false;         // false: entry 1 of the probe list has no serial
    int items = 0;
    bool tooManySpectra = false;
    QString errorText;            // an engine failure, also on the link status line
};

// Rows whose Cas is not a date or whose T is Null get no line. Each text of
// SpectrumTexts holds exactly 96 characters, one per channel, the character's
// code being the count; a shorter stored text is padded with spaces.
SpectrumListResult LoadSpectrumList(ApplicationState& state, Frontend& frontend,
                                    const DataDirectory& dataDirectory, SpectrumListModel& model);

// The list line of a spectrum; a negative stored T stands for T + 65535.
QString SpectrumItemText(double probeSeconds, double storedMeasuringTime);

// One list line decoded for drawing.
struct StoredSpectrum {
    QDateTime time;  // to the minute, no time zone
    int measuringTime = 0;
    std::array<int, kSpectrumChannels> counts{};
};

// Counts of channels 1..96 from a text of SpectrumTexts; missing channels
// read 32 (the padding space).
std::array<int, kSpectrumChannels> SpectrumCounts(const QString& spectrumText);
StoredSpectrum DecodeSpectrumItem(const QString& itemText, const QString& spectrumText);

}  // namespace kestrel
