#pragma once
// The desktop program: the application state, the link to the probe, the
// live cycle and the windows, wired together. main() makes one; tests make
// one each, pointed at their own folders and ports.

#include "acquisition/live_cycle.h"
#include "acquisition/service_console.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/link_engine.h"
#include "protocol/owner_frontend.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/login.h"
#include "shell/settings_store.h"
#include "shell/ui/exit_window.h"
#include "desktop/gui_frontend.h"
#include "shell/ui/splash_window.h"
#include "views/record_history_model.h"
#include "views/spectrum_list_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace kestrel {

class ArchivePage;
class HelpKey;
class ConsoleWindow;
class DataViews;
class HistoryChartView;
class HistoryPage;
class MainWindow;
class PanelButtons;
class SettingsPage;
class UserDialogs;

struct ProgramOptions {
    QString dataDirectory;  // empty: the per-user application data folder
    QString settingsFile;   // empty: the user's settings store
    QStringList ports;      // tried first, in this order
    bool systemPorts = true;
};

class DesktopProgram : public QObject {
    Q_OBJECT
public:
    DesktopProgram(const ProgramOptions& options, UserDialogs& dialogs);
    ~DesktopProgram() override;

    // The start-up sequence: settings, start values, splash, working
    // directories, window placement, Form1 and Timer1, language.
    void Start();
    // 0 Czech .. 3 Italian; other numbers are refused with a message.
    void ApplyLanguage(int language);
    // Form2, modeless from the main window, modal from the console.
    void ShowExitWindow(bool modal);
    // OK of Form2: RORED.INI written, windows closed, exitConfirmed emitted.
    void ConfirmExit();
    // The lock and unlock buttons of the settings page.
    void LogIn();
    void LogOut();
    // The settings page's service button: Para modally, the live cycle held.
    void ShowServiceParameters();
    // The settings page's and the console's upgrade button.
    void Upgrade();
    bool Exiting() const { return exiting_; }
    // After a tick, where the link runs: a port refused for lack of permission gets a hint in the
    // status lines. Reads and clears the serial layer's last error.
    void ReportPortPermission();

    ApplicationState& State() { return state_; }
    MainWindow& Form5() { return *form5_; }
    ConsoleWindow& Form1() { return *form1_; }
    SplashHandle& Splash() { return splash_; }
    LiveCycle& Cycle() { return cycle_; }
    // The link and everything it holds (the serial layer, what its front end
    // reaches) belong to the engine's thread: reach them through Engine()'s
    // requests or RunUserAction, never directly from the windows.
    ProbeLink& Link() { return link_; }
    LinkEngine& Engine() { return *engine_; }
    RS_Comm& Comm() { return comm_; }
    GuiFrontend& Frontend() { return frontend_; }
    const DataDirectory& Data() const { return data_; }
    SettingsStore& Settings() { return *settings_; }
    UserDialogs& Dialogs() { return dialogs_; }
    // The data, chart and spectra pages of Form5; ShowData reloads them.
    DataViews& Views() { return *views_; }
    // The settings page of Form5 and the upgrade buttons.
    SettingsPage& ProbeSettings() { return *settingsPage_; }
    ArchivePage& Archive() { return *archivePage_; }
    HelpKey& Help() { return *help_; }
    // Form2 while it is on screen, else null.
    ExitWindow* OpenExitWindow() const { return form2_ && form2_->isVisible() ? form2_.data() : nullptr; }
    // What the record history and the spectrum list hold.
    const RecordHistoryModel& History() const { return history_; }
    const SpectrumListModel& Spectra() const { return spectra_; }

signals:
    // The program is to end now.
    void exitConfirmed();
    // A tick of Timer1 that read the connected probe's serial number and live data.
    void goodTick();

private:
    void ConnectWindows();
    void ConnectServiceButtons();
    void RunStartupStep(const std::function<QString()>& step);
    QString RestorePlacement();
    void AfterTick();
    // Where the link runs, at the end of each tick.
    void AfterTickOnLink();
    void EndRunningAction();
    void ExitAfterUpgrade();
    void BuildDataViews();
    void RefreshHistoryAfterResize();
    void UpgradeFromConsole();

    ProgramOptions options_;
    UserDialogs& dialogs_;
    ApplicationState state_;
    std::unique_ptr<SettingsStore> settings_;
    DataDirectory data_;
    PortDirectory ports_;
    RS_Comm comm_{ports_};
    std::unique_ptr<MainWindow> form5_;
    SplashHandle splash_;
    GuiFrontend frontend_;
    OwnerFrontend linkFrontend_{frontend_};  // what the link's requests tell the windows through
    ProbeLink link_;
    LiveCycle cycle_;
    ServiceConsole console_;
    Login login_;
    std::unique_ptr<ConsoleWindow> form1_;
    std::unique_ptr<PanelButtons> panel_;
    RecordHistoryModel history_;
    SpectrumListModel spectra_;
    DataViews* views_ = nullptr;            // a child of this program
    SettingsPage* settingsPage_ = nullptr;  // a child of this program
    ArchivePage* archivePage_ = nullptr;    // a child of the archive tab
    HelpKey* help_ = nullptr;               // a child of this program
    std::unique_ptr<LinkEngine> engine_;    // ended first, before what its requests use
    QPointer<ExitWindow> form2_;
    QTimer historyRefresh_;  // one reload for a burst of size changes
    bool exiting_ = false;
    bool upgrading_ = false;
    bool exitAfterUpgrade_ = false;
    bool connectedBeforeTick_ = false;
};

}  // namespace kestrel
