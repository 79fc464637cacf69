#pragma once
// The desktop program's face of the core: what the core says goes into
// Form5, Form1 and frmSplash, questions become message boxes.

#include "acquisition/ui/download_progress.h"
#include "shell/frontend.h"

#include <QPointer>

#include <atomic>
#include <functional>

class QDialog;
class QWidget;

namespace kestrel {

struct ApplicationState;
class ConsoleWindow;
class MainWindow;
class MeasurementParametersWindow;
class ProbeLink;
class ServiceParametersWindow;
class SplashHandle;
class UserDialogs;

class GuiFrontend : public Frontend {
public:
    // What the windows cannot do themselves: the live cycle's timer and the
    // data views belong to the program.
    struct ProgramHooks {
        std::function<void(bool)> setMonitoringTimerRunning;
        std::function<void()> dataViewsChanged;
        std::function<void()> clearDataViews;
    };

    GuiFrontend(ApplicationState& state, MainWindow& mainWindow, SplashHandle& splash, UserDialogs& dialogs);
    // The parameter windows still open go with the program.
    ~GuiFrontend() override;

    void SetConsoleWindow(ConsoleWindow* console) { console_ = console; }
    // The link the parameter windows talk through; without it they stay shut.
    void SetProbeLink(ProbeLink* link) { link_ = link; }
    void SetProgramHooks(ProgramHooks hooks) { hooks_ = std::move(hooks); }
    // The program ends: a running download stops after its current item,
    // and nothing more is asked or shown.
    void EndForExit() { ending_ = true; }
    // A note kept at the head of the main status line, whatever the core
    // writes there after it (the exit waiting for an upgrade to finish).
    void SetStatusNote(const QString& note);

    void appendConsole(const QString& text) override;
    void clearConsole() override;
    void setLinkStatus(const QString& text) override;
    void setMainStatus(const QString& text) override;
    void showMessage(const QString& text, MessageIcon icon, const QString& title = QString()) override;
    bool askYesNo(const QString& text, const QString& title) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled) override;
    QString askOpenFileName(const QString& title, const QString& filterDescription,
                            const QString& filterPattern) override;

    void showProbeField(ProbeField field, const QString& text) override;
    void setIndicatorVisible(Indicator indicator, bool visible) override;
    void setActionButtonsEnabled(bool enabled) override;
    void setTabsEnabled(bool enabled) override;
    void drawBatteryGauge(int percent) override;
    void showBatteryGauge(int percent, const GaugeColours& colours) override;
    void setLinkBusyIcon(bool busy) override;
    void setConsoleCaption(const QString& caption) override;
    void setConsoleWindowState(ConsoleWindowState state) override;
    void enableServiceCommands() override;
    void showLoginState(bool loggedIn) override;
    void closeSplash() override;
    void setMainWindowEnabled(bool enabled) override;
    void setMonitoringTimerRunning(bool running) override;

    int askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                         const QString& lastTime) override;
    void showProgressWindow() override;
    void setProgressText(const QString& text, const QString& title) override;
    void closeProgressWindow() override;
    void setProgressGauge(int percent) override;
    bool takeCancelRequest() override;
    // The progress window's flag and the end of the program are safe to share.
    bool cancelRequestFromAnyThread() const override { return true; }
    void dataViewsChanged() override;
    void showHistoryRange(const QString& from, const QString& to) override;
    void dataViewsCleared() override;
    void clearDataViews() override;

    void showUpgradePanel(bool visible) override;
    void showUpgradeLines(const QStringList& lines) override;
    void setUpgradeProgress(int percent, const GaugeColours& colours) override;

    // The desktop's bell: pitch and length are not the platform's to choose,
    // and where there is no bell it stays silent.
    void beep(int frequencyHz, int durationMs) override;

    // The console's "w" and "u": the window opens without blocking; a second
    // press brings the open one to the front.
    void openParameterWindow(ParameterWindow which) override;
    void closeParameterWindow(ParameterWindow which) override;
    // The settings tab's service button: Para modally, in place of one the
    // console may have opened. The caller holds the live cycle.
    void RunServiceParametersModal();

private:
    QWidget* DialogParent() const;
    // The window while it is on screen, else null.
    QDialog* ParameterWindowOf(ParameterWindow which) const;

    ApplicationState& state_;
    MainWindow& main_;
    SplashHandle& splash_;
    UserDialogs& dialogs_;
    ConsoleWindow* console_ = nullptr;
    ProgramHooks hooks_;
    DownloadProgress progress_;
    ProbeLink* link_ = nullptr;
    QPointer<ServiceParametersWindow> para_;
    QPointer<MeasurementParametersWindow> uziv_;
    std::atomic<bool> ending_{false};
    QString statusNote_;
};

}  // namespace kestrel
