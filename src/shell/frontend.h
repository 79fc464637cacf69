#pragma once
// The one road from the core to the user. The desktop program, the command
// line and the tests each implement it; the core never includes a widget.

#include <QString>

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
};

enum class Indicator { HvSwitch, Upgrade };  // Image3(2), Image3(3)

enum class MessageIcon { Information, Warning, Critical, Question };

enum class DownloadPhase { Records, Spectra };

class Frontend {
public:
    virtual ~Frontend() = default;

    // The service console (Text1 of Form1).
    virtual void appendConsole(const QString& text) = 0;
    virtual void clearConsole() = 0;

    // Link status label (Label1 of Form1) and main status line (Label1 of Form5).
    virtual void setLinkStatus(const QString& text) { linkStatus_ = text; }
    virtual void setMainStatus(const QString& text) { mainStatus_ = text; }
    QString linkStatus() const { return linkStatus_; }
    QString mainStatus() const { return mainStatus_; }

    virtual void showMessage(const QString& text, MessageIcon icon, const QString& title = QString()) = 0;
    // Yes/No question, No being the default answer.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;

    // Main-window probe displays; a front end without such displays ignores them.
    virtual void showProbeField(ProbeField, const QString&) {}
    virtual void setIndicatorVisible(Indicator, bool) {}
    virtual void setActionButtonsEnabled(bool) {}
    virtual void setTabsEnabled(bool) {}
    virtual void drawBatteryGauge(int /*percent*/) {}

    // The Records dialog of a download phase: what the probe holds and the
    // times of its first and last item. Returns 1 to read, 2 (cancel) or 3
    // (closed) to skip the phase.
    virtual int askRecordsDialog(DownloadPhase /*phase*/, const QString& /*caption*/, const QString& /*firstTime*/,
                                 const QString& /*lastTime*/) { return 2; }
    // The progress window of a reading loop, with its cancel button.
    virtual void showProgressWindow() {}
    virtual void setProgressText(const QString& /*text*/, const QString& /*title*/) {}
    virtual void closeProgressWindow() {}
    // The status-bar gauge, 0..100 %.
    virtual void setProgressGauge(int /*percent*/) {}
    // True once after the user asked to stop the running loop.
    virtual bool takeCancelRequest() { return false; }
    // Busy or idle link icon of the status bar.
    virtual void setLinkBusyIcon(bool /*busy*/) {}
    // Caption of the communication window.
    virtual void setConsoleCaption(const QString&) {}
    // The history and spectrum list were reloaded from the database.
    virtual void dataViewsChanged() {}

    // Called where the program lets pending window events run.
    virtual void processEvents() {}

private:
    QString linkStatus_;
    QString mainStatus_;
};

}  // namespace kestrel
