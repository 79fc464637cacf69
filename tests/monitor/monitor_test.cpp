// The monitor as its users run it: the real command line against simulated
// probes on pseudo-terminals, its JSON log read line by line.
#include "archive/archive.h"
#include "shell/data_directory.h"
#include "support/monitor_process.h"
#include "support/sim_process.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

constexpr int kFindMs = 30000;

QString Serial(const QJsonObject& event)
{
    return event.value(QStringLiteral("serial")).toString();
}

auto WithSerial(const QString& serial)
{
    return [serial](const QJsonObject& o) { return Serial(o) == serial; };
}

qint64 ReadingsOf(const QString& dataDir, const QString& serial)
{
    archive::Archive archive;
    if (!archive.Open(archive::ArchivePath(DataDirectory(dataDir))))
        return -1;
    qint64 n = 0;
    archive.ForEachReading(serial, {}, [&](const archive::LiveReading&) { return ++n, true; });
    return n;
}

// The archive is the monitor's record of what it read: the test waits until
// it holds enough, reading it as any other program sharing the file would.
bool WaitForReadings(const QString& dataDir, const QString& serial, qint64 atLeast, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (ReadingsOf(dataDir, serial) < atLeast) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QStringList Sim(const char* preset, const char* serial)
{
    return {QStringLiteral("--preset"), QString::fromLatin1(preset), QStringLiteral("--serial"),
            QString::fromLatin1(serial), QStringLiteral("--pace")};
}

}  // namespace

TEST(Monitor, TwoProbesAtOnceEachReadUnderTheirOwnSerialAndSigtermEndsIt)
{
    SimProcess slow(Sim("kavor", "MONSLOW1"));
    SimProcess fast(Sim("meltika-sd", "MONFAST2"));
    ASSERT_TRUE(slow.started() && fast.started());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), {QStringLiteral("--port"), slow.ptyPath(), QStringLiteral("--port"),
                                         fast.ptyPath(), QStringLiteral("--download-every"), QStringLiteral("0")});

    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-found"), kFindMs, WithSerial(QStringLiteral("MONSLOW1"))));
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-found"), kFindMs, WithSerial(QStringLiteral("MONFAST2"))));
    EXPECT_TRUE(WaitForReadings(data.path(), QStringLiteral("MONSLOW1"), 3, kFindMs));
    EXPECT_TRUE(WaitForReadings(data.path(), QStringLiteral("MONFAST2"), 3, kFindMs));

    EXPECT_TRUE(monitor.terminate(5000));
    EXPECT_EQ(monitor.count(QStringLiteral("stopped")), 1);
    EXPECT_EQ(monitor.count(QStringLiteral("probe-lost")), 0);
    EXPECT_TRUE(monitor.otherLines().isEmpty()) << monitor.otherLines().join(u'\n').toStdString();
    // The readings are the probe's: the simulated data's plausible room values.
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(data.path()))));
    archive.ForEachReading(QStringLiteral("MONFAST2"), {}, [](const archive::LiveReading& r) {
        EXPECT_TRUE(r.rnA && r.rnAC && r.temperature && r.humidity && r.batteryMillivolts);
        EXPECT_TRUE(r.time.isValid());
        return true;
    });
}

TEST(Monitor, AProbePluggedInLaterIsFoundAndOneThatVanishesIsSearchedForUntilItReturns)
{
    QTemporaryDir links;
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), {QStringLiteral("--watch"), links.filePath(QStringLiteral("probe*")),
                                         QStringLiteral("--download-every"), QStringLiteral("0")});
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("watching"), kFindMs));

    // Plugged in after the start, and unplugged for two seconds every four.
    SimProcess sim(Sim("kavor9t", "MONPLUG3")
                   + QStringList{QStringLiteral("--link"), links.filePath(QStringLiteral("probe-usb0")),
                                 QStringLiteral("--vanish-every"), QStringLiteral("4:2")});
    ASSERT_TRUE(sim.started());
    const auto plugged = WithSerial(QStringLiteral("MONPLUG3"));
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-found"), kFindMs, plugged));
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-lost"), kFindMs, plugged));
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-found"), kFindMs,
                                     [&](const QJsonObject& o) { return plugged(o) && monitor.count(
                                         QStringLiteral("probe-found"), plugged) >= 2; }));
    EXPECT_TRUE(monitor.terminate(5000));
}

TEST(Monitor, AChattyDeviceOnAnotherPortNeverHoldsUpAProbe)
{
    SimProcess chatty({QStringLiteral("--chatty")});
    SimProcess probe(Sim("zimov", "MONCALM4"));
    ASSERT_TRUE(chatty.started() && probe.started());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), {QStringLiteral("--port"), chatty.ptyPath(), QStringLiteral("--port"),
                                         probe.ptyPath(), QStringLiteral("--download-every"), QStringLiteral("0"),
                                         QStringLiteral("--stats")});
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-found"), kFindMs, WithSerial(QStringLiteral("MONCALM4"))));
    // Long enough for several fruitless searches of the chatty port.
    ASSERT_TRUE(WaitForReadings(data.path(), QStringLiteral("MONCALM4"), 8, kFindMs));
    ASSERT_TRUE(monitor.terminate(5000));

    // A search of the chatty port takes seconds; a probe that had to wait for
    // one would show a tick that many seconds late.
    const QString rhythm = monitor.otherLines().filter(probe.ptyPath()).value(0);
    const QRegularExpression late(QStringLiteral("latest_tick_ms=(\\d+)"));
    const auto m = late.match(rhythm);
    ASSERT_TRUE(m.hasMatch()) << monitor.otherLines().join(u'\n').toStdString();
    EXPECT_LT(m.captured(1).toInt(), 2000) << rhythm.toStdString();
    EXPECT_EQ(monitor.count(QStringLiteral("probe-found"), WithSerial(QString())), 0);
}
