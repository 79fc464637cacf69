#pragma once
// One reading of the live values: serial number, live data and, at 19200
// baud, the probe clock (the faster probes send their clock with D).

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace kestrel {

class ProbeLink;
struct ApplicationState;

bool ReadLiveValues(ProbeLink& link);

// The method (0 = A, 1 = AC) a probe at 19200 baud measures by. Its live
// reply carries one current and one long-term value and does not say of
// which method: that is the user block's. The block is read once a probe,
// and again when another probe or another speed answers, or after Forget.
class LiveMethod {
public:
    // At 19200 baud, while the method of the probe that answers is not known.
    bool Wanted(const ApplicationState& state) const;
    // Reads the user block (U) when the method is wanted.
    void Update(ProbeLink& link);
    void Forget() { known_ = false; }
    // Empty while unknown, or when the block names no method.
    std::optional<int> Method() const { return known_ ? method_ : std::nullopt; }

private:
    bool known_ = false;
    QByteArray serial_;
    std::optional<int> method_;
};

// The live concentrations of each method (Bq/m3). A method the probe did not
// measure is absent whatever the variables still hold, and so are both at
// 19200 baud while the method is unknown. A value of 0 is a reading.
struct LiveConcentrations {
    std::optional<double> rnA, rnAC, rnLongA, rnLongAC;
};
LiveConcentrations MeasuredConcentrations(const ApplicationState& state, std::optional<int> method);

// The reading as one JSON object (null where the probe did not measure a value).
QJsonObject LiveValuesJson(const ApplicationState& state, std::optional<int> method);
// The reading as one line of text for a terminal.
QString LiveValuesLine(const ApplicationState& state, std::optional<int> method);

}  // namespace kestrel
