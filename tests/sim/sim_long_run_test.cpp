// The simulated probe over a long run: faults at random, a terminal that
// goes away and comes back at the same path, and the counts of both.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr qsizetype kSerialReplyLength = 15;  // V at 115200
const QByteArray kStrayBytes("\x11\x7E\xA5", 3);

int CountOf(const QString& counts, const QString& name)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\b%1=(\\d+)").arg(name)).match(counts);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList RandomArgs(const char* seed)
{
    return {QStringLiteral("--preset"), QStringLiteral("zimov"), QStringLiteral("--seed"), QString::fromLatin1(seed),
            QStringLiteral("--random-faults"), QStringLiteral("drop=20,crc=20,stray=20")};
}

// How the probe answered each request: "." clean, "D" no reply, "C" bad
// check, "S" stray bytes first. One request at a time, each answer read whole.
struct Observed {
    QString pattern;
    int dropped = 0;
    int badChecks = 0;
    int strays = 0;
};

Observed Observe(const QStringList& args, int requests, QString* counts)
{
    SimProcess sim(args);
    EXPECT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    Observed seen;
    for (int i = 0; i < requests; ++i) {
        QByteArray reply = link.exchange("V", kSerialReplyLength, kSilenceMs);
        QChar mark = QLatin1Char('.');
        if (reply.isEmpty()) {
            mark = QLatin1Char('D');
            ++seen.dropped;
        } else if (reply.startsWith(kStrayBytes)) {
            reply = reply.mid(kStrayBytes.size()) + link.receive(kStrayBytes.size(), kSilenceMs);
            mark = QLatin1Char('S');
            ++seen.strays;
        } else if (!ReplyCheckPasses(reply, 115200)) {
            mark = QLatin1Char('C');
            ++seen.badChecks;
        }
        EXPECT_EQ(reply.size(), mark == QLatin1Char('D') ? 0 : kSerialReplyLength) << i;
        seen.pattern += mark;
    }
    if (counts) {
        EXPECT_TRUE(sim.control(QStringLiteral("counts"), counts));
    }
    return seen;
}

TEST(SimLongRun, RandomFaultsFollowTheSeedAndAreCounted)
{
    QString counts;
    const Observed first = Observe(RandomArgs("5"), 40, &counts);
    const Observed again = Observe(RandomArgs("5"), 40, nullptr);
    const Observed otherSeed = Observe(RandomArgs("6"), 40, nullptr);

    EXPECT_EQ(first.pattern, again.pattern);
    EXPECT_NE(first.pattern, otherSeed.pattern);
    // every kind asked for turned up, and clean replies too
    EXPECT_GT(first.dropped, 0) << first.pattern.toStdString();
    EXPECT_GT(first.badChecks, 0) << first.pattern.toStdString();
    EXPECT_GT(first.strays, 0) << first.pattern.toStdString();
    EXPECT_TRUE(first.pattern.contains(QLatin1Char('.')));
    EXPECT_EQ(CountOf(counts, QStringLiteral("answered")), 40) << counts.toStdString();
    EXPECT_EQ(CountOf(counts, QStringLiteral("noreply")), first.dropped);
    EXPECT_EQ(CountOf(counts, QStringLiteral("badcheck")), first.badChecks);
    EXPECT_EQ(CountOf(counts, QStringLiteral("stray")), first.strays);
    EXPECT_EQ(CountOf(counts, QStringLiteral("split")), 0);
}

TEST(SimLongRun, UnpluggedProbeComesBackAtTheSamePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe"));
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("zimov"), QStringLiteral("--link"), path});
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(sim.ptyPath(), path);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    {
        RawProbeLink link(path, 115200);
        ASSERT_TRUE(link.isOpen());
        EXPECT_EQ(link.exchange("V", kSerialReplyLength).size(), kSerialReplyLength);

        ASSERT_TRUE(sim.control(QStringLiteral("unplug")));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(link.exchange("V", kSerialReplyLength, kSilenceMs).isEmpty());
    }
    QString reply;
    EXPECT_FALSE(sim.control(QStringLiteral("unplug"), &reply));
    EXPECT_TRUE(reply.startsWith(QLatin1String("error")));

    ASSERT_TRUE(sim.control(QStringLiteral("plug"), &reply));
    EXPECT_EQ(reply, QStringLiteral("ok ") + path);
    RawProbeLink again(path, 115200);
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.exchange("V", kSerialReplyLength).size(), kSerialReplyLength);
    EXPECT_FALSE(sim.control(QStringLiteral("plug"), &reply));

    ASSERT_TRUE(sim.control(QStringLiteral("counts"), &reply));
    EXPECT_EQ(CountOf(reply, QStringLiteral("vanished")), 1) << reply.toStdString();
    EXPECT_EQ(CountOf(reply, QStringLiteral("returned")), 1);
    EXPECT_EQ(CountOf(reply, QStringLiteral("present")), 1);
    EXPECT_EQ(CountOf(reply, QStringLiteral("answered")), 2);
    EXPECT_TRUE(sim.stop(SimProcess::kReplyDeadlineMs));
    EXPECT_FALSE(QFileInfo(path).isSymLink());  // the link goes with the probe
}

TEST(SimLongRun, VanishEveryComesBackOnItsOwnAndKeepsTheStatusFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString status = dir.filePath(QStringLiteral("status"));
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--vanish-every"),
                    QStringLiteral("1:1"), QStringLiteral("--status-file"), status});
    ASSERT_TRUE(sim.started());
    EXPECT_TRUE(QFileInfo(sim.ptyPath()).isSymLink());  // a private link when none is given

    // gone after a second, back a second later: wait for the second return
    QString counts;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        ASSERT_TRUE(sim.control(QStringLiteral("counts"), &counts));
        if (CountOf(counts, QStringLiteral("returned")) >= 2)
            break;
        QEventLoop pause;  // the next look a little later
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    EXPECT_GE(CountOf(counts, QStringLiteral("returned")), 2) << counts.toStdString();
    ASSERT_TRUE(sim.stop(SimProcess::kReplyDeadlineMs));

    QFile file(status);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(file.readAll());
    EXPECT_GE(CountOf(written, QStringLiteral("vanished")), 2) << written.toStdString();
    EXPECT_GE(CountOf(written, QStringLiteral("returned")), 2);
    EXPECT_GE(CountOf(written, QStringLiteral("vanished")) - CountOf(written, QStringLiteral("returned")), 0);
    EXPECT_FALSE(QFileInfo(sim.ptyPath()).isSymLink());
}

TEST(SimLongRun, TheLinkNeverReplacesAnythingButALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QProcess sim;
    sim.start(QStringLiteral(KESTREL_SIM_PATH), {QStringLiteral("--link"), path});
    ASSERT_TRUE(sim.waitForFinished(SimProcess::kStartDeadlineMs));
    EXPECT_EQ(sim.exitCode(), 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST(SimLongRun, BadLongRunOptionsAreUsageErrors)
{
    for (const QStringList& args : QList<QStringList>{
             {QStringLiteral("--random-faults"), QStringLiteral("drop=5,vanish=1")},
             {QStringLiteral("--random-faults"), QStringLiteral("drop=60,crc=50")},
             {QStringLiteral("--random-faults"), QStringLiteral("drop")},
             {QStringLiteral("--random-faults"), QStringLiteral("lost=3")},
             {QStringLiteral("--vanish-every"), QStringLiteral("0")},
             {QStringLiteral("--vanish-every"), QStringLiteral("5:x")},
             {QStringLiteral("--vanish-every"), QStringLiteral("1:2:3")},
         }) {
        QProcess sim;
        sim.start(QStringLiteral(KESTREL_SIM_PATH), args);
        ASSERT_TRUE(sim.waitForFinished(SimProcess::kStartDeadlineMs));
        EXPECT_EQ(sim.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
}  // namespace kestrel::test
