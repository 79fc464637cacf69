#pragma once
// One reading of the live values: serial number, live data and, at 19200
// baud, the probe clock (the faster probes send their clock with D).

#include <QJsonObject>

namespace kestrel {

class ProbeLink;
struct ApplicationState;

bool ReadLiveValues(ProbeLink& link);
// The reading as one JSON object (null where the probe's speed has no such value).
QJsonObject LiveValuesJson(const ApplicationState& state);
// The reading as one line of text for a terminal.
QString LiveValuesLine(const ApplicationState& state);

}  // namespace kestrel
