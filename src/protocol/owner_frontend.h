#pragma once
// The front end a link engine's jobs talk to when the real one lives on the
// engine's owner thread (the desktop's windows). Every call is carried over
// to that thread in the order made. What only carries values (console
// lines, status texts, gauges, probe fields) is handed over and the job goes
// on; a question, and whatever reads the link's state or switches windows
// and timers, is waited for, so its answer is in hand and the state holds
// still while it is read. Once the engine is halted the owner answers nothing: a
// question gets its cautious answer (no, cancel, closed) and a running loop
// is told to stop.

#include "shell/frontend.h"

namespace kestrel {

class LinkEngine;

class OwnerFrontend : public Frontend {
public:
    explicit OwnerFrontend(Frontend& inner) : inner_(inner) {}
    // Until an engine is set, or on the owner's own thread, calls go straight through.
    void SetEngine(LinkEngine* engine) { engine_ = engine; }

    void appendConsole(const QString& text) override;
    void clearConsole() override;
    void setLinkStatus(const QString& text) override;
    void setMainStatus(const QString& text) override;

    void showMessage(const QString& text, MessageIcon icon, const QString& title = QString()) override;
    bool askYesNo(const QString& text, const QString& title) override;
    int askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                         const QString& lastTime) override;
    QString askOpenFileName(const QString& title, const QString& filterDescription,
                            const QString& filterPattern) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled) override;
    void beep(int frequencyHz, int durationMs) override;

    void showProgressWindow() override;
    void setProgressText(const QString& text, const QString& title) override;
    void closeProgressWindow() override;
    void setProgressGauge(int percent) override;
    bool takeCancelRequest() override;
    bool cancelRequestFromAnyThread() const override { return true; }
    void showUpgradePanel(bool visible) override;
    void showUpgradeLines(const QStringList& lines) override;
    void setUpgradeProgress(int percent, const GaugeColours& colours) override;

    void showProbeField(ProbeField field, const QString& text) override;
    void setIndicatorVisible(Indicator indicator, bool visible) override;
    void setActionButtonsEnabled(bool enabled) override;
    void setTabsEnabled(bool enabled) override;
    void drawBatteryGauge(int percent) override;
    void showBatteryGauge(int percent, const GaugeColours& colours) override;
    void setLinkBusyIcon(bool busy) override;
    void setConsoleCaption(const QString& caption) override;
    void setConsoleWindowState(ConsoleWindowState state) override;
    void dataViewsChanged() override;
    void showHistoryRange(const QString& from, const QString& to) override;
    void dataViewsCleared() override;
    void clearDataViews() override;
    void setMonitoringTimerRunning(bool running) override;
    void setMainWindowEnabled(bool enabled) override;
    void enableServiceCommands() override;
    void showLoginState(bool loggedIn) override;
    void closeSplash() override;
    void openParameterWindow(ParameterWindow which) override;
    void closeParameterWindow(ParameterWindow which) override;

private:
    // Runs call where the real front end lives; false when the owner no longer answers.
    bool OnOwner(const std::function<void()>& call);
    // Hands call over without waiting.
    void Tell(std::function<void()> call);

    Frontend& inner_;
    LinkEngine* engine_ = nullptr;
};

}  // namespace kestrel
