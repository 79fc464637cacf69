#pragma once
// What the live cycle shows in the main window: the values of a good tick
// and the no-probe state after the probe stayed away.

#include <QDateTime>
#include <QString>

namespace kestrel {

struct ApplicationState;
class Frontend;

// Concentrations, temperature, humidity, probe and PC clocks, counts.
// Leaves the PC clock text in RealTimeText.
void ShowLiveValues(ApplicationState& state, Frontend& frontend);
// What the probe measures, from the last D reply: concentrations (the
// long-term one by the method of the link speed), the captions,
// temperature, humidity and the probe clock.
void ShowMeasuredValues(const ApplicationState& state, Frontend& frontend);
// BatteryPercent from BatteryVoltage, drawn in the colours of its range.
void ShowBatteryCharge(ApplicationState& state, Frontend& frontend);
// " - " and "?" everywhere, the empty gauge, "Probe s / n:" with " ? ".
void ShowNoProbeValues(ApplicationState& state, Frontend& frontend);

// One line of COM_ERR.TXT: the time in the system's general date-and-time
// format (short date, long time), ended by CR LF.
QString ConnectionFailureLine(const QDateTime& time);
// Appends the line for now; a file that cannot be written is passed over.
void LogConnectionFailure(const QString& logPath);

}  // namespace kestrel
