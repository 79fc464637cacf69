// The monitor as its users run it: the real command line against simulated
// probes on pseudo-terminals, its JSON log read line by line.
#include "archive/archive.h"
#include "shell/data_directory.h"
#include "support/monitor_process.h"
#include "support/sim_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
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
    // With --json the rhythm lines are JSON events like every other line.
    EXPECT_TRUE(monitor.otherLines().isEmpty()) << monitor.otherLines().join(u'\n').toStdString();
    QJsonObject rhythm;
    for (const QJsonObject& o : monitor.events())
        if (o.value(QStringLiteral("event")).toString() == QLatin1String("rhythm")
            && o.value(QStringLiteral("port")).toString() == probe.ptyPath())
            rhythm = o;
    ASSERT_TRUE(rhythm.value(QStringLiteral("latest_tick_ms")).isDouble()) << monitor.events().size();
    EXPECT_GE(rhythm.value(QStringLiteral("readings")).toInt(), 8);
    EXPECT_LT(rhythm.value(QStringLiteral("latest_tick_ms")).toInt(), 2000);
    EXPECT_EQ(monitor.count(QStringLiteral("probe-found"), WithSerial(QString())), 0);
}

TEST(Monitor, DownloadsGoIntoTheArchiveAloneAndAddNothingTwice)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd"), QStringLiteral("--serial"),
                    QStringLiteral("MONDOWN5"), QStringLiteral("--records"), QStringLiteral("40"),
                    QStringLiteral("--spectra"), QStringLiteral("6")});
    ASSERT_TRUE(sim.started());
    QTemporaryDir data;
    const QStringList args{QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--download-every"),
                           QStringLiteral("1h")};
    const auto counts = [](const QJsonObject& o) {
        return std::make_pair(o.value(QStringLiteral("records_added")).toInt(),
                              o.value(QStringLiteral("records_known")).toInt());
    };
    for (const auto& expected : {std::make_pair(40, 0), std::make_pair(0, 40)}) {
        MonitorProcess monitor(data.path(), args);
        ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("downloaded"), kFindMs));
        const QJsonObject event = monitor.events().last();
        EXPECT_EQ(counts(event), expected);
        EXPECT_TRUE(event.value(QStringLiteral("completed")).toBool());
        EXPECT_EQ(event.value(QStringLiteral("spectra_added")).toInt(), expected.first ? 6 : 0);
        EXPECT_TRUE(monitor.terminate(5000));
    }
    // The working copies are the desktop program's; the monitor never makes one.
    EXPECT_TRUE(QDir(DataDirectory(data.path()).DatabaseDirectory()).entryList(QDir::Files).isEmpty());
}

// What a download would tell a user at the desktop (here: the probe holds no
// spectra) reaches the monitor's log instead of vanishing.
TEST(Monitor, WhatADownloadWouldTellAUserIsLogged)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd"), QStringLiteral("--serial"),
                    QStringLiteral("MONTOLD1"), QStringLiteral("--records"), QStringLiteral("20"),
                    QStringLiteral("--spectra"), QStringLiteral("0")});
    ASSERT_TRUE(sim.started());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--download-every"),
                                         QStringLiteral("1h")});
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("downloaded"), kFindMs));
    QStringList told;
    for (const QJsonObject& o : monitor.events())
        if (o.value(QStringLiteral("event")).toString() == QLatin1String("probe-told"))
            told << o.value(QStringLiteral("text")).toString();
    EXPECT_EQ(told, QStringList{QStringLiteral("Number of spectra :0")});
    EXPECT_TRUE(monitor.terminate(5000));
}

TEST(Monitor, SigtermInTheMiddleOfADownloadEndsItAndKeepsWhatWasRead)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--serial"),
                    QStringLiteral("MONTERM6"), QStringLiteral("--records"), QStringLiteral("2000"),
                    QStringLiteral("--pace")});
    ASSERT_TRUE(sim.started());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--download-every"),
                                         QStringLiteral("1h")});
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("download-started"), kFindMs));
    // Some records are read before the stop (the probe has answered for them;
    // they reach the archive at the end of their phase).
    QDeadlineTimer deadline(kFindMs);
    int answered = 0;
    while (answered < 40 && !deadline.hasExpired()) {
        QThread::msleep(50);
        QString counts;
        sim.control(QStringLiteral("counts"), &counts);
        answered = QRegularExpression(QStringLiteral("answered=(\\d+)")).match(counts).captured(1).toInt();
    }
    ASSERT_GE(answered, 40);
    // Two seconds is what a service manager is told to allow; the test
    // leaves room for a loaded machine.
    EXPECT_TRUE(monitor.terminate(5000));
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("downloaded"), 0));
    const QJsonObject event = monitor.events().at(monitor.events().size() - 2);
    EXPECT_FALSE(event.value(QStringLiteral("completed")).toBool());
    const int added = event.value(QStringLiteral("records_added")).toInt();
    EXPECT_GE(added, 20);
    EXPECT_LT(added, 2000);
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(data.path()))));
    EXPECT_EQ(archive.Records(QStringLiteral("MONTERM6"), {}).size(), added);
}

// Another probe behind the same open port is noticed on the next tick: its
// readings go under its own serial, and the log says so.
TEST(Monitor, AProbeSwappedBehindTheOpenPortIsReadUnderItsOwnSerial)
{
    SimProcess sim(Sim("zimov", "MONSWAP7"));
    ASSERT_TRUE(sim.started());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--download-every"),
                                         QStringLiteral("0")});
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-found"), kFindMs, WithSerial(QStringLiteral("MONSWAP7"))));
    ASSERT_TRUE(WaitForReadings(data.path(), QStringLiteral("MONSWAP7"), 2, kFindMs));
    ASSERT_TRUE(sim.control(QStringLiteral("swap MONSWAP8")));
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("probe-changed"), kFindMs, [](const QJsonObject& o) {
        return Serial(o) == QStringLiteral("MONSWAP8")
            && o.value(QStringLiteral("previous_serial")).toString() == QStringLiteral("MONSWAP7");
    }));
    ASSERT_TRUE(WaitForReadings(data.path(), QStringLiteral("MONSWAP8"), 2, kFindMs));
    const qint64 before = ReadingsOf(data.path(), QStringLiteral("MONSWAP7"));
    ASSERT_TRUE(WaitForReadings(data.path(), QStringLiteral("MONSWAP8"), 4, kFindMs));
    EXPECT_EQ(ReadingsOf(data.path(), QStringLiteral("MONSWAP7")), before);
    EXPECT_TRUE(monitor.terminate(5000));
    EXPECT_EQ(monitor.count(QStringLiteral("probe-lost")), 0);
}
