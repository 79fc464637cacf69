// The live mode of the command line over a probe that is unplugged and
// plugged in again: it keeps running, finds the probe at its port again and
// counts the outage in its summary.
#include "support/sim_process.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace kestrel::test;

namespace {

constexpr int kDeadlineMs = 30000;

// The live mode as a child process, its output collected as it comes.
class LiveProcess {
public:
    explicit LiveProcess(const QStringList& args)
    {
        process_.start(QStringLiteral(KESTREL_CLI_PATH),
                       QStringList{QStringLiteral("--no-system-ports"), QStringLiteral("--language"), QStringLiteral("en")}
                           + args);
    }
    ~LiveProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kDeadlineMs);
        }
    }

    // Waits until the output holds `count` lines, or stderr holds `text`.
    bool waitForLines(int count) { return waitFor([&] { return out_.count(QLatin1Char('\n')) >= count; }); }
    bool waitForError(const QString& text) { return waitFor([&] { return err_.contains(text); }); }
    bool stop(int signal = SIGTERM)
    {
        ::kill(pid_t(process_.processId()), signal);
        return waitFor([&] { return process_.state() == QProcess::NotRunning; });
    }

    QProcess& process() { return process_; }
    const QString& out() const { return out_; }
    const QString& err() const { return err_; }

private:
    bool waitFor(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(kDeadlineMs);
        for (;;) {
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
            err_ += QString::fromUtf8(process_.readAllStandardError());
            if (done())
                return true;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            QEventLoop loop;
            QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
            QObject::connect(&process_, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
            QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    QProcess process_;
    QString out_;
    QString err_;
};

TEST(CliLive, FindsTheProbeAgainAfterItWasUnpluggedAndCountsTheOutage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString port = dir.filePath(QStringLiteral("probe"));
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("zimov"), QStringLiteral("--link"), port});
    ASSERT_TRUE(sim.started());
    LiveProcess live({QStringLiteral("--port"), port, QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")),
                      QStringLiteral("live"), QStringLiteral("--json"), QStringLiteral("--stats")});
    ASSERT_TRUE(live.waitForLines(1)) << live.err().toStdString();

    ASSERT_TRUE(sim.control(QStringLiteral("unplug")));
    ASSERT_TRUE(live.waitForError(QStringLiteral("the probe stopped answering; searching"))) << live.err().toStdString();
    const int linesWhileAway = static_cast<int>(live.out().count(QLatin1Char('\n')));
    ASSERT_TRUE(sim.control(QStringLiteral("plug")));
    ASSERT_TRUE(live.waitForError(QStringLiteral("the probe answers again after"))) << live.err().toStdString();
    ASSERT_TRUE(live.waitForLines(linesWhileAway + 1));

    ASSERT_TRUE(live.stop());
    EXPECT_EQ(live.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(live.process().exitCode(), 0);
    EXPECT_TRUE(live.err().contains(QStringLiteral(" losses=1 recoveries=1 "))) << live.err().toStdString();
}

TEST(CliLive, CountEndsTheRunWithItsSummary)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    LiveProcess live({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--data-dir"), dir.path(),
                      QStringLiteral("live"), QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--stats")});
    ASSERT_TRUE(live.waitForError(QStringLiteral("live ticks=")));
    ASSERT_TRUE(live.process().waitForFinished(kDeadlineMs));
    EXPECT_EQ(live.process().exitCode(), 0);
    EXPECT_TRUE(live.err().contains(QStringLiteral("live ticks=2 readings=2 searching=0 losses=0 recoveries=0")))
        << live.err().toStdString();
}

// Every stop signal ends the readings the same way: the summary is written
// and the run ends well (a closed terminal used to end it without one).
TEST(CliLive, EveryStopSignalEndsTheReadingsWithTheirSummary)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        LiveProcess live({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--data-dir"), dir.path(),
                          QStringLiteral("live"), QStringLiteral("--stats")});
        ASSERT_TRUE(live.waitForLines(1)) << live.err().toStdString();
        ASSERT_TRUE(live.stop(signal));
        EXPECT_EQ(live.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(live.process().exitCode(), 0);
        EXPECT_TRUE(live.err().contains(QStringLiteral("live ticks="))) << live.err().toStdString();
    }
}

}  // namespace
