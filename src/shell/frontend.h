#pragma once
// The one road from the core to the user. The desktop program, the command
// line and the tests each implement it; the core never includes a widget.

#include "shell/battery_gauge.h"

#include <QString>
#include <QStringList>

namespace kestrel {

// Probe displays of the main window that the core fills.
enum class ProbeField {
    DeviceCode,        // Label8(0)
    FirmwareVersion,   // Label8(1)
    Serial,            // Label8(2)
    RnNow,
    RnLong,
    Temperature,
    Humidity,
    ProbeTime,
    RecordCount,
    SpectrumCount,
    TemperatureCaption,
    HumidityCaption,
    RecordCountCaption,
    SpectrumCountCaption,
    PcTime,            // Text1(3) of the settings tab: the PC clock, dd/mm/yyyy hh:nn:ss
};

// Window states of the communication window Form1 (the service console).
enum class ConsoleWindowState { Hidden, Normal, Minimised };

// Parameter windows that the service console opens.
enum class ParameterWindow { Service, Measurement };  // service and measurement parameters

enum class Indicator { HvSwitch, Upgrade };  // Image3(2), Image3(3)

enum class MessageIcon { Information, Warning, Critical, Question };

enum class DownloadPhase { Records, Spectra };

// The road splits by concern. Every front end implements each concern it
// has, with no default behind it: a notification added to a concern does not
// compile until every front end that has it says what it does with it. Only
// the windows of the desktop program may be left out, and only explicitly
// (NoWindowDisplays below).

// The service console (Text1 of Form1).
class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;
    virtual void appendConsole(const QString& text) = 0;
    virtual void clearConsole() = 0;
};

// Link status label (Label1 of Form1) and main status line (Label1 of Form5):
// the core reads them back to extend them, so they are remembered here.
class StatusLines {
public:
    virtual ~StatusLines() = default;
    virtual void setLinkStatus(const QString& text) { linkStatus_ = text; }
    virtual void setMainStatus(const QString& text) { mainStatus_ = text; }
    QString linkStatus() const { return linkStatus_; }
    QString mainStatus() const { return mainStatus_; }

private:
    QString linkStatus_;
    QString mainStatus_;
};

// What the user is told and asked.
class UserMessages {
public:
    virtual ~UserMessages() = default;
    virtual void showMessage(const QString& text, MessageIcon icon, const QString& title = QString()) = 0;
    // Yes/No question, No being the default answer.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // The Records dialog of a download phase: what the probe holds and the
    // times of its first and last item. Returns 1 to read, 2 (cancel) or 3
    // (closed) to skip the phase.
    virtual int askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                                 const QString& lastTime) = 0;
    // A file-open dialog; an empty result means the user cancelled.
    virtual QString askOpenFileName(const QString& title, const QString& filterDescription,
                                    const QString& filterPattern) = 0;
    // Input box (prompt, title, default answer). Returns the text typed; on
    // Cancel sets *cancelled and returns an empty text.
    virtual QString askText(const QString& prompt, const QString& title, const QString& defaultText,
                            bool* cancelled) = 0;
    // A tone of the given pitch and length; a front end without a tone
    // generator may use any short sound or none.
    virtual void beep(int frequencyHz, int durationMs) = 0;
};

// How far long work has come, and the user's wish to stop it.
class ProgressReports {
public:
    virtual ~ProgressReports() = default;
    // The progress window of a reading loop, with its cancel button.
    virtual void showProgressWindow() = 0;
    virtual void setProgressText(const QString& text, const QString& title) = 0;
    virtual void closeProgressWindow() = 0;
    // The status-bar gauge, 0..100 %.
    virtual void setProgressGauge(int percent) = 0;
    // True once after the user asked to stop the running loop.
    virtual bool takeCancelRequest() = 0;
    // Whether takeCancelRequest may be asked from any thread: a front end
    // whose wish to stop is a flag safe to share says so, and a link on a
    // thread of its own then asks it without waiting for the windows.
    virtual bool cancelRequestFromAnyThread() const = 0;
    // The upgrade panel of the settings tab: the gauge Picture4(0) with
    // Label6 and the HEX line list List2. Showing it empties the list.
    virtual void showUpgradePanel(bool visible) = 0;
    // The lines of the HEX file, all at once: a file holds some thousands.
    virtual void showUpgradeLines(const QStringList& lines) = 0;
    // The upgrade gauge, 0..100 %, drawn as a gradient bar in the colours given.
    virtual void setUpgradeProgress(int percent, const GaugeColours& colours) = 0;
};

// The desktop program's windows that the core fills or switches.
class WindowDisplays {
public:
    virtual ~WindowDisplays() = default;
    // Main-window probe displays.
    virtual void showProbeField(ProbeField field, const QString& text) = 0;
    virtual void setIndicatorVisible(Indicator indicator, bool visible) = 0;
    virtual void setActionButtonsEnabled(bool enabled) = 0;
    virtual void setTabsEnabled(bool enabled) = 0;
    virtual void drawBatteryGauge(int percent) = 0;
    // The battery gauge (Picture1 / Label5 of the status bar) drawn as a
    // gradient bar at percent 0..100 with its percentage text, in the given colours.
    virtual void showBatteryGauge(int percent, const GaugeColours& colours) = 0;
    // Busy or idle link icon of the status bar.
    virtual void setLinkBusyIcon(bool busy) = 0;
    // Caption of the communication window.
    virtual void setConsoleCaption(const QString& caption) = 0;
    // Shows, restores or minimises the communication window Form1, or hides
    // it. Called on every good tick, so it must be cheap when nothing changes.
    virtual void setConsoleWindowState(ConsoleWindowState state) = 0;
    // The history and spectrum list were reloaded from the database.
    virtual void dataViewsChanged() = 0;
    // The history's From and To fields (Text2(0), Text2(1)) show
    // HistoryFromText and HistoryToText, which the core has just written and
    // hands over as they are now.
    virtual void showHistoryRange(const QString& from, const QString& to) = 0;
    // The working copy was deleted before a download: the service login has
    // ended (show the login button again), the history chart is reset, the
    // grid keeps only its header and the spectrum list is empty.
    virtual void dataViewsCleared() = 0;
    // History chart redrawn empty, Grid1 cut to its header row, List1
    // emptied: the views of a probe that went away.
    virtual void clearDataViews() = 0;
    // Stops (false) or restarts (true) the live monitoring timer Timer1
    // around a sequence of commands of the settings tab or the upgrade.
    virtual void setMonitoringTimerRunning(bool running) = 0;
    // The main window is disabled while the bootloader holds the probe.
    virtual void setMainWindowEnabled(bool enabled) = 0;
    // Enables the Command6 buttons that ServiceConsole::CommandNeedsServiceLogin
    // names; they stay enabled until the program ends, also after a logout.
    virtual void enableServiceCommands() = 0;
    // The lock buttons of the settings tab: the logout button jcbutton4(1)
    // while loggedIn, else the login button jcbutton4(0).
    virtual void showLoginState(bool loggedIn) = 0;
    // Closes the splash window frmSplash if it is open.
    virtual void closeSplash() = 0;
    // Opens a parameter window without blocking, or closes it when open.
    virtual void openParameterWindow(ParameterWindow which) = 0;
    virtual void closeParameterWindow(ParameterWindow which) = 0;
};

class Frontend : public virtual ConsoleOutput,
                 public virtual StatusLines,
                 public virtual UserMessages,
                 public virtual ProgressReports,
                 public virtual WindowDisplays {
};

// askText's answer where nobody can type one: cancelled, empty.
inline QString NoTextAnswer(bool* cancelled)
{
    if (cancelled)
        *cancelled = true;
    return {};
}

// For a front end without the desktop's windows: they are left out here, on purpose.
class NoWindowDisplays : public virtual WindowDisplays {
public:
    void showProbeField(ProbeField, const QString&) override {}
    void setIndicatorVisible(Indicator, bool) override {}
    void setActionButtonsEnabled(bool) override {}
    void setTabsEnabled(bool) override {}
    void drawBatteryGauge(int) override {}
    void showBatteryGauge(int, const GaugeColours&) override {}
    void setLinkBusyIcon(bool) override {}
    void setConsoleCaption(const QString&) override {}
    void setConsoleWindowState(ConsoleWindowState) override {}
    void dataViewsChanged() override {}
    void showHistoryRange(const QString&, const QString&) override {}
    void dataViewsCleared() override {}
    void clearDataViews() override {}
    void setMonitoringTimerRunning(bool) override {}
    void setMainWindowEnabled(bool) override {}
    void enableServiceCommands() override {}
    void showLoginState(bool) override {}
    void closeSplash() override {}
    void openParameterWindow(ParameterWindow) override {}
    void closeParameterWindow(ParameterWindow) override {}
};

}  // namespace kestrel
