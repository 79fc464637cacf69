#include "shell/ui/gui_frontend.h"

#include "acquisition/ui/console_window.h"
#include "acquisition/ui/records_dialog.h"
#include "shell/application_state.h"
#include "shell/ui/main_window.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/splash_window.h"
#include "shell/ui/user_dialogs.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

namespace kestrel {

namespace {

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
    main_.SetStatusText(text);
}

void GuiFrontend::showMessage(const QString& text, MessageIcon icon, const QString& title)
{
    dialogs_.Inform(DialogParent(), text, icon, title.isEmpty() ? kTitle : title);
}

bool GuiFrontend::askYesNo(const QString& text, const QString& title)
{
    return dialogs_.AskYesNo(DialogParent(), text, title);
}

QString GuiFrontend::askText(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled)
{
    return dialogs_.AskText(DialogParent(), prompt, title, defaultText, cancelled);
}

QString GuiFrontend::askOpenFileName(const QString& title, const QString& filterDescription, const QString& filterPattern)
{
    return dialogs_.OpenFileName(DialogParent(), ShownText(title).trimmed(),
                                 ShownText(filterDescription).trimmed() + QStringLiteral(" (") + filterPattern
                                     + QLatin1Char(')'));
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
    return progress_.TakeCancelRequest();
}

void GuiFrontend::dataViewsChanged()
{
    if (hooks_.dataViewsChanged)
        hooks_.dataViewsChanged();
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

void GuiFrontend::addUpgradeLine(const QString& line)
{
    auto* lines = Control<QListWidget>(&main_, QStringLiteral("List2"));
    lines->addItem(line);
    lines->scrollToBottom();
}

void GuiFrontend::setUpgradeProgress(int percent, const GaugeColours& colours)
{
    main_.DrawUpgradeGauge(percent, colours);
}

void GuiFrontend::processEvents()
{
    QApplication::processEvents();
}

}  // namespace kestrel
