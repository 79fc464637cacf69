#pragma once
// The probe settings tab (tab 3 of the main window) without its widgets:
// what each control shows lives in SettingsTabView, which the window copies
// into its controls after every call and back from them before a write.

#include "config/pc_clock.h"

#include <QString>

namespace kestrel {

class ProbeLink;
struct ApplicationState;

struct SettingsTabView {
    QString alarmLimitText;        // Text1(0)
    QString recordIntervalText;    // Text1(1)
    QString spectrumIntervalText;  // Text1(2)
    bool methodVisible = true;     // lbl1(7), Option1(0) and Option1(1)
    bool optionA = false;          // Option1(0)
    bool optionAC = false;         // Option1(1)
    QString pcClockText;           // Text1(3)
    QString utcOffsetText;         // lbl1(11)
    QString probeClockText;        // Label4
    QString zoneNameText;          // lbl1(12)
    bool gpsEnabled = false;       // Check2 and ComboUTC
    bool gpsTicked = false;        // Check2
    int utcIndex = 12;             // ComboUTC, entry i = UTC offset i - 12 hours
};

// Entering the tab: reads the user block (and at 19200 baud the probe
// clock) when the last command to the probe succeeded, else shows "?".
// True when the user block was read.
bool EnterSettingsTab(ProbeLink& link, SettingsTabView& view, const PcClock& clock = SystemPcClock());

// The Load button: user block, then the probe clock from the live data.
// True when the user block was read.
bool ReadSettings(ProbeLink& link, SettingsTabView& view, const PcClock& clock = SystemPcClock());

struct SettingsWriteOutcome {
    bool confirmed = false;    // the user answered Yes
    bool userBlockOk = false;  // u accepted
    bool clockOk = false;      // t accepted
};

// The Write button: asks first, then limits the fields, sends u and sets
// the probe clock from the PC with t.
SettingsWriteOutcome WriteSettings(ProbeLink& link, SettingsTabView& view, const PcClock& clock = SystemPcClock());

// The initialise-measurement button: NI after the question; true when sent
// and accepted.
bool InitialiseMeasurement(ProbeLink& link);

// The probe clock as Label4 shows it: FormatProbeTime(ProbeTime).
QString ProbeClockText(const ApplicationState& state);

}  // namespace kestrel
