#include "config/settings_tab.h"

#include "config/gps_setting.h"
#include "protocol/monitoring_pause.h"
#include "protocol/pauses.h"
#include "config/settings_fields.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"

namespace kestrel {

namespace {

constexpr int kSettleMs = 500;
const QString kTitle = QStringLiteral("kestrelGAUGE");
const QString kUnknown = QStringLiteral("?");

bool Send(ProbeLink& link, const char* code)
{
    return link.ProbeCommand(QString::fromLatin1(code)).Ok();
}

// A field shows what its input rule lets it hold, also for a value the
// probe sent from beyond the field's limits.
QString FieldTextOf(SettingsNumberField field, int value)
{
    return SettingsFieldAfterChange(field, QString::number(value));
}

void ShowUserBlock(const ApplicationState& s, SettingsTabView& view)
{
    view.alarmLimitText = FieldTextOf(SettingsNumberField::AlarmLimit, s.AlarmLimit);
    view.recordIntervalText = FieldTextOf(SettingsNumberField::RecordInterval, s.RecordPeriod);
    view.spectrumIntervalText = FieldTextOf(SettingsNumberField::SpectrumInterval, s.SpectrumPeriod);
}

void ShowPcClock(SettingsTabView& view, const PcClock& clock)
{
    view.pcClockText = PcClockText(clock.Now());
    view.utcOffsetText = UtcOffsetLabel(clock.StandardBiasMinutes());
}

// Only a capable probe touches the GPS controls; others keep their state.
void ShowGps(const ApplicationState& s, SettingsTabView& view)
{
    if (!IsGpsCapable(s))
        return;
    view.gpsEnabled = true;
    const GpsControls controls = GpsControlsOf(s.GpsSetting);
    view.gpsTicked = controls.ticked;
    if (controls.index)
        view.utcIndex = *controls.index;
}

// The method options exist only on the 19200 probes; a value other than
// 0 and 1 leaves the options as they were.
void ShowMethod(const ApplicationState& s, SettingsTabView& view)
{
    view.methodVisible = s.BaudRate == 19200;
    if (!view.methodVisible)
        return;
    if (s.Algorithm == 0 || s.Algorithm == 1) {
        view.optionA = s.Algorithm == 0;
        view.optionAC = s.Algorithm == 1;
    }
}

bool FillFromProbe(ProbeLink& link, SettingsTabView& view, const PcClock& clock)
{
    const ApplicationState& s = link.state();
    view.gpsEnabled = false;
    const bool read = Send(link, "U");
    ShowUserBlock(s, view);
    ShowPcClock(view, clock);
    ShowGps(s, view);
    view.zoneNameText = clock.ZoneName();
    ShowMethod(s, view);
    if (view.methodVisible) {
        Send(link, "T");
        view.probeClockText = ProbeClockText(s);
    }
    return read;
}

void TakeFields(ApplicationState& s, SettingsTabView& view)
{
    s.AlarmLimit = SettingsFieldValue(SettingsNumberField::AlarmLimit, view.alarmLimitText);
    view.alarmLimitText = QString::number(s.AlarmLimit);
    s.RecordPeriod = SettingsFieldValue(SettingsNumberField::RecordInterval, view.recordIntervalText);
    view.recordIntervalText = QString::number(s.RecordPeriod);
    s.SpectrumPeriod = SettingsFieldValue(SettingsNumberField::SpectrumInterval, view.spectrumIntervalText);
    view.spectrumIntervalText = QString::number(s.SpectrumPeriod);
    s.Algorithm = view.optionAC && !view.optionA ? 1 : 0;
    s.GpsSetting = GpsSettingOf(view.gpsTicked, view.utcIndex);
}

}  // namespace

QString ProbeClockText(const ApplicationState& state)
{
    return FormatProbeTime(state.ProbeTime);
}

bool EnterSettingsTab(ProbeLink& link, SettingsTabView& view, const PcClock& clock)
{
    MonitoringPause pause(link, true);
    if (link.LastReply().Ok())
        return FillFromProbe(link, view, clock);
    view.alarmLimitText = kUnknown;
    view.recordIntervalText = kUnknown;
    view.spectrumIntervalText = kUnknown;
    view.pcClockText = PcClockText(clock.Now());
    return false;
}

bool ReadSettings(ProbeLink& link, SettingsTabView& view, const PcClock& clock)
{
    MonitoringPause pause(link, false);
    PauseLettingEventsRun(kSettleMs);
    const ApplicationState& s = link.state();
    const bool read = Send(link, "U");
    ShowUserBlock(s, view);
    ShowPcClock(view, clock);
    ShowGps(s, view);
    ShowMethod(s, view);
    Send(link, "D");
    view.probeClockText = ProbeClockText(s);
    return read;
}

SettingsWriteOutcome WriteSettings(ProbeLink& link, SettingsTabView& view, const PcClock& clock)
{
    MonitoringPause pause(link, false);
    ApplicationState& s = link.state();
    SettingsWriteOutcome outcome;
    outcome.confirmed = link.frontend().askYesNo(LocalText(70, s.LanguageIndex), kTitle);
    if (!outcome.confirmed)
        return outcome;
    PauseLettingEventsRun(kSettleMs);
    TakeFields(s, view);
    outcome.userBlockOk = Send(link, "u");
    view.pcClockText = PcClockText(clock.Now());
    s.RealTimeText = view.pcClockText;
    outcome.clockOk = Send(link, "t");
    view.probeClockText = kUnknown;
    return outcome;
}

bool InitialiseMeasurement(ProbeLink& link)
{
    const ApplicationState& s = link.state();
    if (!link.frontend().askYesNo(LocalText(74, s.LanguageIndex), QStringLiteral("?")))
        return false;
    return Send(link, "NI");
}

}  // namespace kestrel
