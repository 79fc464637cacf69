#pragma once
// The command line's face of the core: the console trace goes to standard
// error with --verbose, questions are asked on the terminal.

#include "shell/frontend.h"

#include <atomic>
#include <csignal>

namespace kestrel::cli {

class CliFrontend : public Frontend, public NoWindowDisplays {
public:
    explicit CliFrontend(bool verbose) : verbose_(verbose) {}

    void appendConsole(const QString& text) override;
    void clearConsole() override;
    void showMessage(const QString& text, MessageIcon icon, const QString& title = QString()) override;
    bool askYesNo(const QString& text, const QString& title) override;

    int askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                         const QString& lastTime) override;
    void setProgressText(const QString& text, const QString& title) override;
    void closeProgressWindow() override;
    bool takeCancelRequest() override;
    // The flag the stop signals set, read where the command runs.
    bool cancelRequestFromAnyThread() const override { return true; }
    // The command line takes files and the service password as arguments or
    // on standard input itself: the core never has to ask for them here.
    QString askOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString askText(const QString&, const QString&, const QString&, bool* cancelled) override
    {
        return NoTextAnswer(cancelled);
    }
    void beep(int, int) override {}
    // The progress bar is drawn from the loop's own texts (setProgressText).
    void showProgressWindow() override {}
    void setProgressGauge(int) override {}
    // Only the upgrade command shows the upgrade's progress, through its own front end.
    void showUpgradePanel(bool) override {}
    void showUpgradeLines(const QStringList&) override {}
    void setUpgradeProgress(int, const GaugeColours&) override {}

    // Which download phases to read; with `yes` nothing is asked.
    void setPhaseChoice(bool records, bool spectra, bool yes);
    // A signal handler's flag that asks the running loop to stop.
    void setCancelFlag(std::atomic<int>* flag) { cancelFlag_ = flag; }
    // Only this question is put to the user; any other is answered No.
    void answerOnly(const QString& question) { onlyQuestion_ = question; }
    bool lastAnswer() const { return lastAnswer_; }

    // A line of its own on standard error with --verbose, outside the console's text.
    void traceLine(const QString& text);

    // Everything the console received since the last clear.
    QString consoleText() const { return console_; }
    // Answers every question with yes (--yes).
    void setAssumeYes(bool yes) { assumeYes_ = yes; }
    // --discard-unarchived: the one answer to a question that loses data.
    void setConfirmLoss(bool yes) { confirmLoss_ = yes; }
    bool confirmLoss(const QString& text);

private:
    bool askOnTerminal(const QString& question);
    void drawProgressBar(int done, int total);

    bool verbose_;
    bool assumeYes_ = false;
    bool confirmLoss_ = false;
    bool lastAnswer_ = false;
    QString onlyQuestion_;
    bool readRecords_ = true;
    bool readSpectra_ = true;
    bool phasesYes_ = false;
    std::atomic<int>* cancelFlag_ = nullptr;
    qint64 loopStartMs_ = -1;
    int loopStartDone_ = 0;
    bool barShown_ = false;
    QString console_;
};

bool StdinIsTerminal();

// Text for the terminal: every control character but line feed and TAB is
// shown escaped ("\x1b"), so that what the probe sends (a serial number, a
// device code, a reply in the trace) cannot steer the terminal.
QString TerminalText(const QString& text);

}  // namespace kestrel::cli
