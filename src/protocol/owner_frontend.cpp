#include "protocol/owner_frontend.h"

#include "protocol/link_engine.h"

namespace kestrel {

bool OwnerFrontend::OnOwner(const std::function<void()>& call)
{
    if (!engine_) {
        call();
        return true;
    }
    return engine_->OnOwnerThread(call);
}

void OwnerFrontend::Tell(std::function<void()> call)
{
    if (engine_)
        engine_->TellOwner(std::move(call));
    else
        call();
}

void OwnerFrontend::appendConsole(const QString& text)
{
    Tell([this, text] { inner_.appendConsole(text); });
}

void OwnerFrontend::clearConsole()
{
    Tell([this] { inner_.clearConsole(); });
}

// The core reads the status lines back to extend them: they are kept here
// too, as the core last wrote them.
void OwnerFrontend::setLinkStatus(const QString& text)
{
    Frontend::setLinkStatus(text);
    Tell([this, text] { inner_.setLinkStatus(text); });
}

void OwnerFrontend::setMainStatus(const QString& text)
{
    Frontend::setMainStatus(text);
    Tell([this, text] { inner_.setMainStatus(text); });
}

void OwnerFrontend::showMessage(const QString& text, MessageIcon icon, const QString& title)
{
    OnOwner([&] { inner_.showMessage(text, icon, title); });
}

bool OwnerFrontend::askYesNo(const QString& text, const QString& title)
{
    bool yes = false;
    OnOwner([&] { yes = inner_.askYesNo(text, title); });
    return yes;
}

int OwnerFrontend::askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                                    const QString& lastTime)
{
    int answer = 3;  // closed
    OnOwner([&] { answer = inner_.askRecordsDialog(phase, caption, firstTime, lastTime); });
    return answer;
}

QString OwnerFrontend::askOpenFileName(const QString& title, const QString& filterDescription,
                                       const QString& filterPattern)
{
    QString path;
    OnOwner([&] { path = inner_.askOpenFileName(title, filterDescription, filterPattern); });
    return path;
}

QString OwnerFrontend::askText(const QString& prompt, const QString& title, const QString& defaultText,
                               bool* cancelled)
{
    QString text;
    bool wasCancelled = true;
    OnOwner([&] { text = inner_.askText(prompt, title, defaultText, &wasCancelled); });
    if (cancelled)
        *cancelled = wasCancelled;
    return text;
}

void OwnerFrontend::beep(int frequencyHz, int durationMs)
{
    Tell([this, frequencyHz, durationMs] { inner_.beep(frequencyHz, durationMs); });
}

void OwnerFrontend::showProgressWindow()
{
    OnOwner([&] { inner_.showProgressWindow(); });
}

void OwnerFrontend::setProgressText(const QString& text, const QString& title)
{
    Tell([this, text, title] { inner_.setProgressText(text, title); });
}

void OwnerFrontend::closeProgressWindow()
{
    OnOwner([&] { inner_.closeProgressWindow(); });
}

void OwnerFrontend::setProgressGauge(int percent)
{
    Tell([this, percent] { inner_.setProgressGauge(percent); });
}

// Asked before every item of a download: where the owner's answer is safe to
// share it is taken here, without a round trip to the windows.
bool OwnerFrontend::takeCancelRequest()
{
    if (inner_.cancelRequestFromAnyThread())
        return inner_.takeCancelRequest();
    bool cancel = true;
    OnOwner([&] { cancel = inner_.takeCancelRequest(); });
    return cancel;
}

void OwnerFrontend::showUpgradePanel(bool visible)
{
    OnOwner([&] { inner_.showUpgradePanel(visible); });
}

void OwnerFrontend::showUpgradeLines(const QStringList& lines)
{
    Tell([this, lines] { inner_.showUpgradeLines(lines); });
}

void OwnerFrontend::setUpgradeProgress(int percent, const GaugeColours& colours)
{
    Tell([this, percent, colours] { inner_.setUpgradeProgress(percent, colours); });
}

void OwnerFrontend::showProbeField(ProbeField field, const QString& text)
{
    Tell([this, field, text] { inner_.showProbeField(field, text); });
}

void OwnerFrontend::setIndicatorVisible(Indicator indicator, bool visible)
{
    Tell([this, indicator, visible] { inner_.setIndicatorVisible(indicator, visible); });
}

void OwnerFrontend::setActionButtonsEnabled(bool enabled)
{
    OnOwner([&] { inner_.setActionButtonsEnabled(enabled); });
}

void OwnerFrontend::setTabsEnabled(bool enabled)
{
    OnOwner([&] { inner_.setTabsEnabled(enabled); });
}

void OwnerFrontend::drawBatteryGauge(int percent)
{
    Tell([this, percent] { inner_.drawBatteryGauge(percent); });
}

void OwnerFrontend::showBatteryGauge(int percent, const GaugeColours& colours)
{
    Tell([this, percent, colours] { inner_.showBatteryGauge(percent, colours); });
}

void OwnerFrontend::setLinkBusyIcon(bool busy)
{
    Tell([this, busy] { inner_.setLinkBusyIcon(busy); });
}

void OwnerFrontend::setConsoleCaption(const QString& caption)
{
    Tell([this, caption] { inner_.setConsoleCaption(caption); });
}

void OwnerFrontend::setConsoleWindowState(ConsoleWindowState state)
{
    OnOwner([&] { inner_.setConsoleWindowState(state); });
}

void OwnerFrontend::dataViewsChanged()
{
    OnOwner([&] { inner_.dataViewsChanged(); });
}

void OwnerFrontend::showHistoryRange(const QString& from, const QString& to)
{
    Tell([this, from, to] { inner_.showHistoryRange(from, to); });
}

void OwnerFrontend::dataViewsCleared()
{
    OnOwner([&] { inner_.dataViewsCleared(); });
}

void OwnerFrontend::clearDataViews()
{
    OnOwner([&] { inner_.clearDataViews(); });
}

void OwnerFrontend::setMonitoringTimerRunning(bool running)
{
    OnOwner([&] { inner_.setMonitoringTimerRunning(running); });
}

void OwnerFrontend::setMainWindowEnabled(bool enabled)
{
    OnOwner([&] { inner_.setMainWindowEnabled(enabled); });
}

void OwnerFrontend::enableServiceCommands()
{
    OnOwner([&] { inner_.enableServiceCommands(); });
}

void OwnerFrontend::showLoginState(bool loggedIn)
{
    OnOwner([&] { inner_.showLoginState(loggedIn); });
}

void OwnerFrontend::closeSplash()
{
    OnOwner([&] { inner_.closeSplash(); });
}

void OwnerFrontend::openParameterWindow(ParameterWindow which)
{
    OnOwner([&] { inner_.openParameterWindow(which); });
}

void OwnerFrontend::closeParameterWindow(ParameterWindow which)
{
    OnOwner([&] { inner_.closeParameterWindow(which); });
}

}  // namespace kestrel
