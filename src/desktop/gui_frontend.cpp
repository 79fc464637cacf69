#include "desktop/gui_frontend.h"

#include "acquisition/ui/console_window.h"
#include "acquisition/ui/records_dialog.h"
#include "config/ui/measurement_parameters_window.h"
#include "config/ui/service_parameters_window.h"
#include "shell/application_state.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "shell/ui/splash_window.h"
#include "widgets/user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace kestrel {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

const QString kTitle = QStringLiteral("kestrelGAUGE");

}  // namespace

GuiFrontend::GuiFrontend(ApplicationState& state, MainWindow& mainWindow, SplashHandle& splash, UserDialogs& dialogs)
    : state_(state),
      main_(mainWindow),
      splash_(splash),
      dialogs_(dialogs),
      progress_([this] { return splash_.Show(state_.LanguageIndex); }, [this] { splash_.Close(); })
{
}

// The windows have no parent (they stand beside Form5 and Form1, not inside
// them); the frontend that opened them ends them.
GuiFrontend::~GuiFrontend()
{
    delete para_.data();
    delete uziv_.data();
}

QWidget* GuiFrontend::DialogParent() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return main_.isVisible() ? &main_ : nullptr;
}

void GuiFrontend::appendConsole(const QString& text)
{
    if (console_)
        console_->AppendText(text);
}

void GuiFrontend::clearConsole()
{
    if (console_)
        console_->ClearText();
}

void GuiFrontend::setLinkStatus(const QString& text)
{
    Frontend::setLinkStatus(text);
    if (console_)
        console_->SetStatus(text);
}

void GuiFrontend::setMainStatus(const QString& text)
{
    Frontend::setMainStatus(text);
    main_.SetStatusText(statusNote_.isEmpty() ? text : statusNote_ + QStringLiteral(" | ") + text);
}

void GuiFrontend::SetStatusNote(const QString& note)
{
    statusNote_ = note;
    setMainStatus(mainStatus());
}

void GuiFrontend::showMessage(const QString& text, MessageIcon icon, const QString& title)
{
    if (ending_)
        return;
    dialogs_.Inform(DialogParent(), text, BoxIcon(icon), title.isEmpty() ? kTitle : title);
}

bool GuiFrontend::askYesNo(const QString& text, const QString& title)
{
    if (ending_)
        return false;
    return dialogs_.AskYesNo(DialogParent(), text, title);
}

QString GuiFrontend::askText(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled)
{
    return dialogs_.AskText(DialogParent(), prompt, title, defaultText, cancelled);
}

QString GuiFrontend::askOpenFileName(const QString& title, const QString& filterDescription, const QString& filterPattern)
{
    // Only the firmware upgrade asks for a file here: a HEX file.
    const QString path = dialogs_.OpenFileName(DialogParent(), ShownText(title).trimmed(),
                                               ShownText(filterDescription).trimmed() + QStringLiteral(" (")
                                                   + filterPattern + QLatin1Char(')'),
                                               FolderFor(FileKind::Hex, QDir::homePath()));
    RememberFolder(FileKind::Hex, path);
    return path;
}

void GuiFrontend::showProbeField(ProbeField field, const QString& text)
{
    main_.ShowProbeField(field, text);
}

void GuiFrontend::setIndicatorVisible(Indicator indicator, bool visible)
{
    main_.SetIndicatorVisible(indicator, visible);
}

void GuiFrontend::setActionButtonsEnabled(bool enabled)
{
    main_.SetActionButtonsEnabled(enabled);
}

void GuiFrontend::setTabsEnabled(bool enabled)
{
    main_.Tabs()->setEnabled(enabled);
}

void GuiFrontend::drawBatteryGauge(int percent)
{
    main_.DrawBatteryGauge(percent);
}

void GuiFrontend::showBatteryGauge(int percent, const GaugeColours& colours)
{
    main_.DrawGauge(percent, colours);
}

void GuiFrontend::setLinkBusyIcon(bool busy)
{
    main_.SetLinkBusyIcon(busy);
}

void GuiFrontend::setConsoleCaption(const QString& caption)
{
    if (console_)
        console_->setWindowTitle(caption);
}

void GuiFrontend::setConsoleWindowState(ConsoleWindowState state)
{
    if (console_)
        console_->SetWindowState(state);
}

void GuiFrontend::enableServiceCommands()
{
    if (console_)
        console_->EnableServiceCommands();
}

void GuiFrontend::showLoginState(bool loggedIn)
{
    main_.ShowLoginButtons(loggedIn);
}

void GuiFrontend::closeSplash()
{
    splash_.Close();
}

void GuiFrontend::setMainWindowEnabled(bool enabled)
{
    main_.setEnabled(enabled);
}

void GuiFrontend::setMonitoringTimerRunning(bool running)
{
    if (hooks_.setMonitoringTimerRunning)
        hooks_.setMonitoringTimerRunning(running);
}

// The dialog leaves the other windows usable while the user decides.
int GuiFrontend::askRecordsDialog(DownloadPhase, const QString& caption, const QString& firstTime,
                                  const QString& lastTime)
{
    if (ending_)
        return 3;
    return AskRecordsDialog(state_.LanguageIndex, caption, firstTime, lastTime);
}

void GuiFrontend::showProgressWindow()
{
    progress_.Show();
}

void GuiFrontend::setProgressText(const QString& text, const QString& title)
{
    progress_.SetText(text, title);
}

void GuiFrontend::closeProgressWindow()
{
    progress_.Close();
}

void GuiFrontend::setProgressGauge(int percent)
{
    main_.DrawDownloadGauge(percent);
}

bool GuiFrontend::takeCancelRequest()
{
    return progress_.TakeCancelRequest() || ending_;
}

void GuiFrontend::dataViewsChanged()
{
    if (hooks_.dataViewsChanged)
        hooks_.dataViewsChanged();
}

void GuiFrontend::showHistoryRange(const QString& from, const QString& to)
{
    Control<QLineEdit>(&main_, Indexed("Text2", 0))->setText(from);
    Control<QLineEdit>(&main_, Indexed("Text2", 1))->setText(to);
}

void GuiFrontend::dataViewsCleared()
{
    showLoginState(state_.LoggedIn);
    clearDataViews();
}

void GuiFrontend::clearDataViews()
{
    if (hooks_.clearDataViews)
        hooks_.clearDataViews();
}

void GuiFrontend::showUpgradePanel(bool visible)
{
    Control(&main_, Indexed("Picture4", 0))->setVisible(visible);
    auto* lines = Control<QListWidget>(&main_, QStringLiteral("List2"));
    lines->setVisible(visible);
    if (visible)
        lines->clear();
}

// One layout and one scroll for the whole file: scrolling after each line
// laid the growing list out again every time.
void GuiFrontend::showUpgradeLines(const QStringList& lines)
{
    auto* list = Control<QListWidget>(&main_, QStringLiteral("List2"));
    list->addItems(lines);
    list->scrollToBottom();
}

void GuiFrontend::setUpgradeProgress(int percent, const GaugeColours& colours)
{
    main_.DrawUpgradeGauge(percent, colours);
}

void GuiFrontend::beep(int /*frequencyHz*/, int /*durationMs*/)
{
    QApplication::beep();
}

// A closed window waits for its deletion hidden; it counts as gone.
QDialog* GuiFrontend::ParameterWindowOf(ParameterWindow which) const
{
    QDialog* window = which == ParameterWindow::Service ? static_cast<QDialog*>(para_.data()) : uziv_.data();
    return window && window->isVisible() ? window : nullptr;
}

// The window is on screen while it reads the probe, so a close during the
// read simply hides it; the window guards itself against being deleted.
void GuiFrontend::openParameterWindow(ParameterWindow which)
{
    if (QDialog* open = ParameterWindowOf(which)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    if (!link_)
        return;
    if (which == ParameterWindow::Service) {
        para_ = new ServiceParametersWindow(*link_);
        para_->show();
        para_->Load();
    } else {
        uziv_ = new MeasurementParametersWindow(*link_);
        uziv_->show();
        uziv_->Load();
    }
}

void GuiFrontend::closeParameterWindow(ParameterWindow which)
{
    if (QDialog* open = ParameterWindowOf(which))
        open->close();
}

void GuiFrontend::RunServiceParametersModal()
{
    if (!link_)
        return;
    closeParameterWindow(ParameterWindow::Service);
    para_ = new ServiceParametersWindow(*link_);
    // Modal from the start: nothing else can be clicked while W is read.
    para_->setWindowModality(Qt::ApplicationModal);
    para_->show();
    para_->Load();
    if (para_ && para_->isVisible())
        dialogs_.RunModal(*para_);
}

}  // namespace kestrel
