#include "desktop/desktop_program.h"

#include "acquisition/ui/console_window.h"
#include "archive/archive.h"
#include "archive/ui/archive_page.h"
#include "desktop/help_key.h"
#include "desktop/panel_buttons.h"
#include "link/port_problems.h"
#include "config/settings_tab.h"
#include "config/ui/settings_page.h"
#include "shell/string_table.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/login_window.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/user_dialogs.h"
#include "views/ui/data_views.h"
#include "views/ui/history_chart_view.h"
#include "views/ui/history_page.h"
#include "views/ui/spectra_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTabWidget>

#include <cerrno>
#include <unistd.h>

namespace kestrel {

namespace {

constexpr int kExitAfterUpgradeText = 230;

std::unique_ptr<SettingsStore> OpenSettings(const QString& file)
{
    return file.isEmpty() ? std::make_unique<SettingsStore>() : std::make_unique<SettingsStore>(file);
}

DataDirectory OpenDataDirectory(const QString& path)
{
    return path.isEmpty() ? DataDirectory() : DataDirectory(path);
}

}  // namespace

DesktopProgram::DesktopProgram(const ProgramOptions& options, UserDialogs& dialogs)
    : options_(options),
      dialogs_(dialogs),
      settings_(OpenSettings(options.settingsFile)),
      data_(OpenDataDirectory(options.dataDirectory)),
      form5_(std::make_unique<MainWindow>(state_)),
      frontend_(state_, *form5_, splash_, dialogs_),
      link_(state_, linkFrontend_, comm_, ports_),
      cycle_(link_, data_, [this] { engine_->OnOwnerThread([this] { views_->ShowData(); }); }),
      console_(link_, cycle_),
      login_(state_, frontend_, *settings_),
      form1_(std::make_unique<ConsoleWindow>(console_, cycle_)),
      panel_(std::make_unique<PanelButtons>(*this))
{
    ports_.setIncludeSystemPorts(options.systemPorts);
    for (const QString& path : options.ports)
        ports_.addExplicitPath(path);
    frontend_.SetConsoleWindow(form1_.get());
    frontend_.SetProbeLink(&link_);
    frontend_.SetProgramHooks({
        [this](bool running) { running ? cycle_.StartTimer() : cycle_.StopTimer(); },
        {},
        [this] { views_->ClearDataViews(); },
    });
    BuildDataViews();
    ConnectWindows();
    help_ = new HelpKey(state_, this);
    cycle_.SetAfterTickOnLink([this] { AfterTickOnLink(); });
    engine_ = std::make_unique<LinkEngine>(link_);
    linkFrontend_.SetEngine(engine_.get());
    cycle_.SetEngine(engine_.get());
}

// The engine ends first: the exchange under way fails at once, what waits
// is dropped, and a request waiting for the windows gets no answer.
DesktopProgram::~DesktopProgram()
{
    cycle_.StopTimer();
    engine_.reset();
    linkFrontend_.SetEngine(nullptr);
    cycle_.SetEngine(nullptr);
    splash_.Close();
    if (form2_)
        form2_->close();
}

// The data, chart and spectra views are children of Form5's Picture3(0..2);
// the models they show belong to the program and outlive them. The settings
// page drives the controls Form5 already carries in Picture3(3).
void DesktopProgram::BuildDataViews()
{
    QTabWidget* tabs = form5_->Tabs();
    auto* history = new HistoryPage(state_, frontend_, data_, history_, tabs->widget(0));
    auto* chart = new HistoryChartView(state_, history_, tabs->widget(1));
    auto* spectra = new SpectraPage(link_, data_, spectra_, tabs->widget(2));
    form5_->EmbedPage(0, history);
    form5_->EmbedPage(1, chart);
    form5_->EmbedPage(2, spectra);
    archivePage_ = new ArchivePage(archive::ArchivePath(data_), dialogs_, state_.LanguageIndex, tabs->widget(4));
    form5_->EmbedPage(4, archivePage_);
    views_ = new DataViews(state_, frontend_, *settings_, *history, *chart, *spectra, this);
    settingsPage_ = new SettingsPage(
        link_, tabs->widget(3), [this](bool running) { running ? cycle_.StartTimer() : cycle_.StopTimer(); }, this);
    settingsPage_->SetBeforeClockSet([this] { panel_->OfferDownloadBeforeClockSet(); });
}

void DesktopProgram::ConnectWindows()
{
    connect(form5_.get(), &MainWindow::exitRequested, this, [this] { ShowExitWindow(false); });
    connect(form5_.get(), &MainWindow::languageChosen, this, &DesktopProgram::ApplyLanguage);
    connect(form5_.get(), &MainWindow::panelButtonClicked, panel_.get(), &PanelButtons::Press);
    historyRefresh_.setSingleShot(true);
    historyRefresh_.setInterval(0);
    connect(form5_.get(), &MainWindow::resized, &historyRefresh_, qOverload<>(&QTimer::start));
    connect(&historyRefresh_, &QTimer::timeout, this, &DesktopProgram::RefreshHistoryAfterResize);
    connect(form1_.get(), &ConsoleWindow::exitRequested, this, [this] { ShowExitWindow(true); });
    connect(&cycle_, &LiveCycle::tickDone, this, &DesktopProgram::AfterTick);
    ConnectServiceButtons();
}

void DesktopProgram::ConnectServiceButtons()
{
    connect(form5_.get(), &MainWindow::serviceButtonClicked, this, [this](int index) {
        if (index == 0)
            LogIn();
        else if (index == 1)
            LogOut();
        else if (index == 2)
            // Not an action itself: its own buttons are the actions, queued
            // behind whatever holds the probe.
            ShowServiceParameters();
        else if (index == 3)
            RunUserAction(link_, [this] { InitialiseMeasurement(link_); });
        else if (index == 4)
            Upgrade();
    });
    connect(form5_.get(), &MainWindow::tabSelected, this, [this](int index) {
        if (index == 3)
            settingsPage_->Enter();
        else if (index == 4)
            archivePage_->Reload();
    });
    connect(Control<QAbstractButton>(form1_.get(), QStringLiteral("Command10")), &QAbstractButton::clicked,
            settingsPage_, [this] { UpgradeFromConsole(); });
}

// Every size change and every return from the task bar reloads the record
// history: a load made while the window was minimised left temperature and
// humidity out of the chart, and this brings them back.
void DesktopProgram::RefreshHistoryAfterResize()
{
    if (exiting_ || form5_->isMinimized())
        return;
    views_->ShowRecordHistory();
}

// The console's Upgrade: the main window, whose settings page shows the
// upgrade's progress, comes back in its normal state first.
void DesktopProgram::UpgradeFromConsole()
{
    form5_->showNormal();
    form5_->raise();
    form5_->activateWindow();
    QApplication::processEvents();
    Upgrade();
}

void DesktopProgram::Upgrade()
{
    upgrading_ = true;
    settingsPage_->Upgrade([this] {
        upgrading_ = false;
        if (exitAfterUpgrade_)
            ConfirmExit();
    });
}

// A probe stopped in the middle of flashing would be left without firmware:
// the exit waits for the upgrade to end, and says so.
void DesktopProgram::ExitAfterUpgrade()
{
    exitAfterUpgrade_ = true;
    frontend_.SetStatusNote(LocalText(kExitAfterUpgradeText, state_.LanguageIndex));
    if (form2_)
        form2_->close();
}

// An exit confirmed while the probe is busy: a download stops after the item
// or block it is reading (what was stored stays stored) without asking
// anything more, so the process ends at once; the engine, ended with the
// program, drops the clicks that still wait.
void DesktopProgram::EndRunningAction()
{
    if (engine_->Idle())
        return;
    frontend_.EndForExit();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("Record") && window->isVisible())
            window->close();
    }
}

void DesktopProgram::ShowServiceParameters()
{
    cycle_.StopTimer();
    frontend_.RunServiceParametersModal();
    if (!exiting_)
        cycle_.StartTimer();
}

void DesktopProgram::LogIn()
{
    splash_.Close();
    LoginWindow window(
        state_.LanguageIndex, [this](const QString& password) { return login_.TryLogin(password); },
        [this] { login_.Cancel(); });
    dialogs_.RunModal(window);
    if (!state_.LoggedIn)
        return;
    form5_->ShowLoginButtons(true);
    if (form1_->isHidden())
        form1_->show();
}

void DesktopProgram::LogOut()
{
    login_.Logout();
}

void DesktopProgram::ShowExitWindow(bool modal)
{
    if (ExitWindow* open = OpenExitWindow()) {
        open->raise();
        return;
    }
    cycle_.StopTimer();
    form2_ = new ExitWindow(state_.LanguageIndex);
    connect(form2_.data(), &ExitWindow::exitConfirmed, this, &DesktopProgram::ConfirmExit);
    if (modal)
        dialogs_.RunModal(*form2_);
    else
        form2_->show();
    if (!exiting_)
        cycle_.StartTimer();
}

void DesktopProgram::ConfirmExit()
{
    if (upgrading_) {
        ExitAfterUpgrade();
        return;
    }
    exiting_ = true;
    EndRunningAction();
    const QString problem = WritePlacementFile(data_.PlacementFilePath(), form5_->Placement());
    if (!problem.isEmpty())
        dialogs_.Inform(form5_.get(), problem, QMessageBox::Critical, QStringLiteral("kestrelGAUGE"));
    cycle_.StopTimer();
    form1_->AllowClose();
    form1_->close();
    if (form2_)
        form2_->close();
    form5_->AllowClose();
    form5_->close();
    splash_.Close();
    emit exitConfirmed();
}

void DesktopProgram::AfterTick()
{
    const bool connected = state_.ProbeFound == 1;
    if (connectedBeforeTick_ && connected && !state_.LinkBusy)
        emit goodTick();
    connectedBeforeTick_ = connected;
}

void DesktopProgram::AfterTickOnLink()
{
    ReportPortPermission();
}

namespace {

// The first listed port the user may not open, or an empty text.
QString PortWithoutPermission(const PortDirectory& ports)
{
    for (int n = 1; n <= ports.count() && n <= PortDirectory::kHighestPort; ++n) {
        const QByteArray path = QFile::encodeName(ports.DevicePath(n));
        if (!path.isEmpty() && ::access(path.constData(), F_OK) == 0 && ::access(path.constData(), R_OK | W_OK) != 0
            && errno == EACCES)
            return ports.DevicePath(n);
    }
    return {};
}

}  // namespace

// A port that exists but may not be opened is almost always a Linux user who
// is not yet in the group that owns the serial devices. The open error itself
// is often overwritten by the clean-up after it, so the ports are asked too.
void DesktopProgram::ReportPortPermission()
{
    const CommError error = comm_.LastCommError;
    const CommError openError = comm_.LastOpenError;
    const int openErrorPort = comm_.LastOpenErrorPort;
    comm_.LastCommError = {};
    comm_.LastOpenError = {};
    if (state_.ProbeFound == 1)
        return;
    QString port;
    if (error.number == EACCES && error.routine.startsWith(QLatin1String("CommOpen")))
        port = ports_.DevicePath(state_.ComPort);
    else
        port = PortWithoutPermission(ports_);
    QString text;
    if (!port.isEmpty() || error.number == EACCES) {
        text = PortPermissionText(port);
    } else if (openError.number == EBUSY) {
        text = PortInUseText(ports_.DevicePath(openErrorPort));
    } else {
        return;
    }
    linkFrontend_.setMainStatus(text);
    linkFrontend_.setLinkStatus(text);
}

}  // namespace kestrel
