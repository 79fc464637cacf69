/*
 * Provides a front end for the probe code that works on a terminal. Console text is kept in
 * console_ and is also written to standard error only when verbose. Messages and questions go to
 * standard error, and answers are read from standard input only when it is a terminal. Questions
 * are answered first from flags set beforehand (setPhaseChoice, answerOnly, setConfirmLoss, assume
 * yes), and the terminal is asked only after that. Progress titles are parsed into a bar that is
 * redrawn in place when standard error is a terminal.
 */
#include "cli_frontend.h"

#include "archive/text_safety.h"

#include <QDateTime>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace kestrel::cli {

namespace {
QString PlainLines(QString text)
{
    // \r\n is replaced first so it becomes one newline rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

QString TerminalText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (archive::IsBidiControl(c))  // it would turn what follows around on the terminal
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else if (c.category() != QChar::Other_Control || c == u'\n' || c == u'\t')
            shown += c;
        else
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return shown;
}

bool StdinIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

void CliFrontend::appendConsole(const QString& text)
{
    console_ += text;
    if (verbose_) {
        std::fputs(TerminalText(PlainLines(text)).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
}

void CliFrontend::traceLine(const QString& text)
{
    if (!verbose_)
        return;
    std::fprintf(stderr, "%s\n", TerminalText(PlainLines(text)).toLocal8Bit().constData());
    std::fflush(stderr);
}

void CliFrontend::clearConsole()
{
    console_.clear();
    if (verbose_)
        std::fputs("\n", stderr);
}

void CliFrontend::showMessage(const QString& text, MessageIcon, const QString&)
{
    std::fprintf(stderr, "kestrelgauge-cli: %s\n", TerminalText(PlainLines(text).trimmed()).toLocal8Bit().constData());
}

bool CliFrontend::askOnTerminal(const QString& question)
{
    if (!StdinIsTerminal())
        return false;
    std::fprintf(stderr, "%s [y/N] ", TerminalText(PlainLines(question).trimmed()).toLocal8Bit().constData());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    // Only an answer that starts with y or Y counts. An empty line, end of input or no terminal
    // all mean no.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

bool CliFrontend::askYesNo(const QString& text, const QString&)
{
    if (!onlyQuestion_.isEmpty() && text != onlyQuestion_)
        return false;
    lastAnswer_ = assumeYes_ || askOnTerminal(text);
    return lastAnswer_;
}

bool CliFrontend::confirmLoss(const QString& text)
{
    if (confirmLoss_)
        return true;
    std::fprintf(stderr, "%s\n", TerminalText(text).toLocal8Bit().constData());
    // Assume-yes alone never confirms a loss. The warning is printed even when no terminal can
    // answer.
    return !assumeYes_ && askOnTerminal(text);
}

void CliFrontend::setPhaseChoice(bool records, bool spectra, bool yes)
{
    readRecords_ = records;
    readSpectra_ = spectra;
    phasesYes_ = yes;
}

int CliFrontend::askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                                  const QString& lastTime)
{
    // Returns 1 to read a phase and 2 to skip it; a phase that was turned off is skipped without
    // asking.
    const bool wanted = phase == DownloadPhase::Spectra ? readSpectra_ : readRecords_;
    if (!wanted)
        return 2;
    if (phasesYes_)
        return 1;
    const QString question = QStringLiteral("%1 (from %2 to %3). Read them?").arg(caption, firstTime, lastTime);
    return askOnTerminal(question) ? 1 : 2;
}

void CliFrontend::setProgressText(const QString&, const QString& title)
{
    // the title is " (n/count)"
    const QString inner = title.trimmed().mid(1).chopped(1);
    // For a title " (3/10)", inner is "3/10", so done is 3 and total is 10. A title that does not
    // parse gives a total of 0 and no bar.
    const int done = inner.section(QLatin1Char('/'), 0, 0).toInt();
    const int total = inner.section(QLatin1Char('/'), 1, 1).toInt();
    if (total > 0)
        drawProgressBar(done, total);
}

void CliFrontend::drawProgressBar(int done, int total)
{
    if (!isatty(STDERR_FILENO))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Timing restarts on the first call after closeProgressWindow or when done goes backwards. For
    // example, 50 of 100 items done 10 s after a start at 0 give 5 items/s and 10 s left.
    if (loopStartMs_ < 0 || done < loopStartDone_) {
        loopStartMs_ = now;
        loopStartDone_ = done;
    }
    const double seconds = (now - loopStartMs_) / 1000.0;
    const double rate = seconds > 0 ? (done - loopStartDone_) / seconds : 0;
    const int percent = static_cast<int>(100.0 * done / total);
    const int width = 30;
    const int filled = width * done / total;
    const QString left = rate > 0 ? QStringLiteral("%1 s").arg(static_cast<int>((total - done) / rate)) : QStringLiteral("?");
    std::fprintf(stderr, "\r[%s%s] %3d%%  %d/%d  %.1f items/s  %s left ",
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '.').c_str(), percent, done, total, rate,
                 left.toLocal8Bit().constData());
    std::fflush(stderr);
    barShown_ = true;
}

void CliFrontend::closeProgressWindow()
{
    if (barShown_)
        std::fputs("\n", stderr);
    barShown_ = false;
    // Resetting the start time makes the next bar measure its own rate rather than this one's.
    loopStartMs_ = -1;
}

bool CliFrontend::takeCancelRequest()
{
    // exchange(0) reads and clears the flag in one step, so each stop request is reported once.
    return cancelFlag_ && cancelFlag_->exchange(0) != 0;
}

}  // namespace kestrel::cli
