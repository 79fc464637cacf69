#pragma once
// Form1, the communication window: the log box every probe command writes
// into, its status line, one button per probe command and the port,
// bootloader and timer buttons. It carries the live cycle's Timer1 in the
// sense that it starts the cycle when it loads.

#include "shell/frontend.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrel {

class LiveCycle;
class ServiceConsole;

class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    ConsoleWindow(ServiceConsole& console, LiveCycle& cycle);

    void AppendText(const QString& text);
    void ClearText();
    void SetStatus(const QString& text);
    // The service buttons stay enabled once a service login opened them.
    void EnableServiceCommands();
    void SetWindowState(ConsoleWindowState state);
    // The load handler: top-left corner of the screen, minimised, Timer1 started.
    void Load();
    void AllowClose() { closeAllowed_ = true; }

signals:
    // "&Exit" (Command4): the exit confirmation, shown modally.
    void exitRequested();
    // "Upgrade" (Command10).
    void upgradeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLog();
    void BuildCommandButtons();
    void BuildLinkButtons();
    void BuildWindowButtons();
    // The probe buttons wait for an exchange in flight instead of being refused.
    void WhenLinkFree(std::function<void()> action);
    QPushButton* Button(const QString& name, const QString& caption, const QString& tooltip, double x, double y);

    ServiceConsole& console_;
    LiveCycle& cycle_;
    QPlainTextEdit* log_ = nullptr;
    QLabel* status_ = nullptr;
    bool closeAllowed_ = false;
};

}  // namespace kestrel
