#pragma once
// The command line's face of the core: the console trace goes to standard
// error with --verbose, questions are asked on the terminal.

#include "shell/frontend.h"

namespace kestrel::cli {

class CliFrontend : public Frontend {
public:
    explicit CliFrontend(bool verbose) : verbose_(verbose) {}

    void appendConsole(const QString& text) override;
    void clearConsole() override;
    void showMessage(const QString& text, MessageIcon icon, const QString& title = QString()) override;
    bool askYesNo(const QString& text, const QString& title) override;
    void processEvents() override;

    // Everything the console received since the last clear.
    QString consoleText() const { return console_; }
    // Answers every question with yes (--yes).
    void setAssumeYes(bool yes) { assumeYes_ = yes; }

private:
    bool verbose_;
    bool assumeYes_ = false;
    QString console_;
};

bool StdinIsTerminal();

}  // namespace kestrel::cli
