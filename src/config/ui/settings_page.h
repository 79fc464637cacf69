#pragma once
// The probe settings page of Form5 (Picture3(3)) wired to the settings rules:
// each call works on a SettingsTabView that is copied into the page's
// controls afterwards and taken back from them before a write.

#include "config/settings_tab.h"
#include "protocol/link_engine.h"

#include <QObject>

#include <functional>

class QWidget;

namespace kestrel {

class ProbeLink;

class SettingsPage : public QObject {
    Q_OBJECT
public:
    // setCycleRunning(false) stops the live cycle's timer, (true) starts it
    // again; every exchange with the probe runs between the two.
    SettingsPage(ProbeLink& link, QWidget* page, std::function<void(bool)> setCycleRunning,
                 QObject* parent = nullptr);

    const SettingsTabView& View() const { return view_; }
    // Runs before a write sets the probe clock (the program offers to
    // download what the archive lacks first), where the link runs.
    void SetBeforeClockSet(std::function<void()> hook) { beforeClockSet_ = std::move(hook); }

public slots:
    // Tab 3 was selected.
    void Enter();
    // jcbutton3(0) and jcbutton3(1).
    void Read();
    void Write();
    // jcbutton4(4) of the page and Command10 of the console; done runs on
    // this page's thread when the upgrade is over.
    void Upgrade(std::function<void()> done = {});

private:
    void ShowView();
    void TakeView();
    void LimitField(int index);
    void RunOnView(LinkRequest kind, std::function<void(SettingsTabView&)> work, std::function<void()> done = {});

    ProbeLink& link_;
    QWidget* page_;
    std::function<void(bool)> setCycleRunning_;
    std::function<void()> beforeClockSet_;
    SettingsTabView view_;
};

}  // namespace kestrel
