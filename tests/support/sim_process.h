#pragma once
// Starts kestrel-probe-sim for a test or a benchmark and talks to it over
// its standard input and output. Every wait is woken by the process's own
// output or exit, with a deadline as the only timer.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

#ifndef KESTREL_SIM_PATH
#error "KESTREL_SIM_PATH must name the kestrel-probe-sim executable"
#endif

namespace kestrel::test {

class SimProcess {
public:
    static constexpr int kStartDeadlineMs = 10000;
    static constexpr int kReplyDeadlineMs = 5000;

    explicit SimProcess(const QStringList& args)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(KESTREL_SIM_PATH), WithPrivateLink(args));
        if (waitForLine(QString(), kStartDeadlineMs))
            ptyPath_ = lastLine_;
    }

    ~SimProcess()
    {
        if (!stop(kReplyDeadlineMs) && process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kReplyDeadlineMs);
        }
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return !ptyPath_.isEmpty(); }
    QString ptyPath() const { return ptyPath_; }

    // Sends one control line and waits for its answer; true for an "ok" answer.
    bool control(const QString& line, QString* reply = nullptr)
    {
        process_.write((line + QLatin1Char('\n')).toLocal8Bit());
        const QStringList answers{QStringLiteral("ok"), QStringLiteral("error")};
        const bool answered = waitFor([&] { return takeLine(answers); }, kReplyDeadlineMs);
        if (reply)
            *reply = answered ? lastLine_ : QString();
        return answered && lastLine_.startsWith(QLatin1String("ok"));
    }

    // Waits for an output line starting with prefix; lines before it are passed over.
    bool waitForLine(const QString& prefix, int timeoutMs)
    {
        return waitFor([&] { return takeLine({prefix}); }, timeoutMs);
    }

    // Closes standard input, which ends the simulator; true when it exited with status 0 in time.
    bool stop(int timeoutMs)
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            waitFor([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
        }
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }

    QProcess& process() { return process_; }

private:
    bool waitFor(const std::function<bool()>& done, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            collectLines();
            if (done())
                return true;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            QEventLoop loop;
            QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
            QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    void collectLines()
    {
        partial_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        qsizetype end = 0;
        while ((end = partial_.indexOf(QLatin1Char('\n'))) >= 0) {
            unread_.append(partial_.left(end).trimmed());
            partial_.remove(0, end + 1);
        }
    }

    // Consumes the unread lines up to the first one starting with one of the prefixes.
    bool takeLine(const QStringList& prefixes)
    {
        for (qsizetype i = 0; i < unread_.size(); ++i) {
            const QString& line = unread_[i];
            if (std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return line.startsWith(p); })) {
                lastLine_ = unread_[i];
                unread_.erase(unread_.begin(), unread_.begin() + i + 1);
                return true;
            }
        }
        return false;
    }

    // The probe is reached through a link of its own: when it vanishes the
    // link goes with it, so a search that tries the path again cannot meet
    // another test's simulator that the system gave the freed terminal.
    QStringList WithPrivateLink(QStringList args) const
    {
        if (!args.contains(QStringLiteral("--link")) && linkDir_.isValid())
            args << QStringLiteral("--link") << linkDir_.filePath(QStringLiteral("probe"));
        return args;
    }

    QTemporaryDir linkDir_;
    QProcess process_;
    QString partial_;
    QStringList unread_;
    QString lastLine_;
    QString ptyPath_;
};

}  // namespace kestrel::test
