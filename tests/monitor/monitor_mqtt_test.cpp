// The monitor publishing to a real broker: readings of simulated probes under
// their own serials, retained discovery messages, availability, and nothing
// lost or repeated across a broker outage.
#include "archive/archive.h"
#include "monitor/mqtt/reading_queue.h"
#include "shell/data_directory.h"
#include "support/former_mqtt_queue.h"
#include "support/monitor_process.h"
#include "support/mosquitto_broker.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrel;
using namespace kestrel::test;

namespace {

constexpr int kFindMs = 30000;
using Messages = QVector<MqttSubscriber::Message>;

QVector<QJsonObject> StatesOf(const Messages& messages, const QString& serial)
{
    QVector<QJsonObject> states;
    for (const auto& m : messages) {
        if (m.topic == QStringLiteral("kestrelgauge/%1/state").arg(serial))
            states.append(QJsonDocument::fromJson(m.payload).object());
    }
    return states;
}

QStringList Broker(const MosquittoBroker& broker)
{
    return {QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.Port())};
}

QStringList Sim(const char* preset, const char* serial)
{
    return {QStringLiteral("--preset"), QString::fromLatin1(preset), QStringLiteral("--serial"),
            QString::fromLatin1(serial), QStringLiteral("--pace")};
}

}  // namespace

TEST(MonitorMqtt, TwoProbesPublishUnderTheirSerialsWithDiscoveryAndAvailability)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    SimProcess kavor(Sim("kavor", "MQTTA1"));
    SimProcess meltika(Sim("meltika-sd", "MQTTB2"));
    ASSERT_TRUE(kavor.started() && meltika.started());
    MqttSubscriber live(broker.Port(), {QStringLiteral("kestrelgauge/#")}, QStringLiteral("live"));
    ASSERT_TRUE(live.WaitConnected());

    QTemporaryDir data;
    MonitorProcess monitor(data.path(), Broker(broker) + QStringList{
        QStringLiteral("--ha-discovery"), QStringLiteral("--download-every"), QStringLiteral("0"),
        QStringLiteral("--port"), kavor.ptyPath(), QStringLiteral("--port"), meltika.ptyPath()});
    ASSERT_TRUE(live.WaitFor([](const Messages& m) {
        return StatesOf(m, QStringLiteral("MQTTA1")).size() >= 2 && StatesOf(m, QStringLiteral("MQTTB2")).size() >= 2;
    }, kFindMs)) << broker.Log().toStdString();

    for (const char* serial : {"MQTTA1", "MQTTB2"}) {
        const QJsonObject state = StatesOf(live.Messages(), QLatin1String(serial)).first();
        EXPECT_EQ(state.value(QStringLiteral("serial")).toString(), QLatin1String(serial));
        EXPECT_TRUE(state.value(QStringLiteral("rn_a_bq_m3")).isDouble());
        EXPECT_TRUE(state.value(QStringLiteral("temperature_c")).isDouble());
        EXPECT_TRUE(state.value(QStringLiteral("time")).toString().contains(u'T'));
    }
    // The slower probe has no AC value live; the faster one has.
    EXPECT_TRUE(StatesOf(live.Messages(), QStringLiteral("MQTTA1")).first().value(QStringLiteral("rn_ac_bq_m3")).isNull());
    EXPECT_TRUE(StatesOf(live.Messages(), QStringLiteral("MQTTB2")).first().value(QStringLiteral("rn_ac_bq_m3")).isDouble());

    // Discovery is retained: a subscriber that comes later still gets it.
    MqttSubscriber late(broker.Port(), {QStringLiteral("homeassistant/#")}, QStringLiteral("late"));
    ASSERT_TRUE(late.WaitFor([](const Messages& m) {
        int configs = 0;
        for (const auto& message : m)
            configs += message.retained && message.topic.startsWith(QLatin1String("homeassistant/device/"));
        return configs >= 2;  // one device a probe
    }, kFindMs));

    ASSERT_TRUE(monitor.terminate(5000));
    ASSERT_TRUE(live.WaitFor([](const Messages& m) {
        int offline = 0;
        for (const auto& message : m)
            offline += message.topic.endsWith(QLatin1String("/availability")) && message.payload == "offline";
        return offline >= 2;
    }));
}

// A probe at 19200 set to method AC gives its one value pair as AC: nothing
// is published or kept as method A.
TEST(MonitorMqtt, AtLowSpeedOnlyTheMethodTheProbeMeasuresIsPublishedAndKept)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    SimProcess kavor(Sim("kavor", "MQTTAC4"));
    ASSERT_TRUE(kavor.started());
    const CliRun set = RunCli({QStringLiteral("--port"), kavor.ptyPath(), QStringLiteral("settings"), QStringLiteral("--set"),
                               QStringLiteral("method=AC"), QStringLiteral("--yes"), QStringLiteral("--allow-unarchived")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    MqttSubscriber live(broker.Port(), {QStringLiteral("kestrelgauge/+/state")}, QStringLiteral("method"));
    ASSERT_TRUE(live.WaitConnected());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), Broker(broker) + QStringList{QStringLiteral("--download-every"),
                                                                     QStringLiteral("0"), QStringLiteral("--port"),
                                                                     kavor.ptyPath()});
    ASSERT_TRUE(live.WaitFor([](const Messages& m) { return StatesOf(m, QStringLiteral("MQTTAC4")).size() >= 2; }, kFindMs));
    ASSERT_TRUE(monitor.terminate(5000));

    for (const QJsonObject& state : StatesOf(live.Messages(), QStringLiteral("MQTTAC4"))) {
        EXPECT_TRUE(state.value(QStringLiteral("rn_a_bq_m3")).isNull());
        EXPECT_TRUE(state.value(QStringLiteral("rn_ac_bq_m3")).isDouble());
    }
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(data.path()))));
    qint64 readings = 0;
    archive.ForEachReading(QStringLiteral("MQTTAC4"), {}, [&](const archive::LiveReading& r) {
        ++readings;
        EXPECT_FALSE(r.rnA.has_value());
        EXPECT_TRUE(r.rnAC.has_value());
        return true;
    });
    EXPECT_GE(readings, 2);
}

TEST(MonitorMqtt, ABrokerOutageLosesNoReadingAndRepeatsNone)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    SimProcess sim(Sim("zimov", "MQTTC3"));
    ASSERT_TRUE(sim.started());
    MqttSubscriber live(broker.Port(), {QStringLiteral("kestrelgauge/+/state")}, QStringLiteral("outage"));
    ASSERT_TRUE(live.WaitConnected());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), Broker(broker) + QStringList{QStringLiteral("--download-every"),
                                                                     QStringLiteral("0"), QStringLiteral("--port"),
                                                                     sim.ptyPath()});
    const auto readings = [&] { return StatesOf(live.Messages(), QStringLiteral("MQTTC3")).size(); };
    ASSERT_TRUE(live.WaitFor([&](const Messages&) { return readings() >= 2; }, kFindMs));

    ASSERT_TRUE(broker.Stop());
    // The probe goes on being read while the broker is away.
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("broker-lost"), kFindMs));
    const qint64 before = readings();
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(data.path()))));
    const auto archived = [&] {
        qint64 n = 0;
        archive.ForEachReading(QStringLiteral("MQTTC3"), {}, [&](const archive::LiveReading&) { return ++n, true; });
        return n;
    };
    const qint64 atStop = archived();
    ASSERT_TRUE(WaitUntil([&] { return archived() >= atStop + 4; }, kFindMs));
    ASSERT_TRUE(broker.Start());

    // Everything read meanwhile arrives after the broker is back, once each.
    const qint64 target = archived();
    ASSERT_TRUE(live.WaitFor([&](const Messages&) { return readings() >= target; }, kFindMs))
        << before << " " << readings() << " of " << target;
    ASSERT_TRUE(monitor.terminate(5000));
    // Readings are told apart by their instant (to the second: they are 1.5 s apart).
    QSet<qint64> published;
    for (const QJsonObject& state : StatesOf(live.Messages(), QStringLiteral("MQTTC3"))) {
        const QString time = state.value(QStringLiteral("time")).toString();
        const qint64 instant = QDateTime::fromString(time, Qt::ISODate).toSecsSinceEpoch();
        EXPECT_FALSE(published.contains(instant)) << "published twice: " << time.toStdString();
        published.insert(instant);
    }
    qint64 checked = 0;
    archive.ForEachReading(QStringLiteral("MQTTC3"), {}, [&](const archive::LiveReading& r) {
        if (++checked <= target) {
            EXPECT_TRUE(published.contains(r.time.toSecsSinceEpoch()))
                << "never published: " << r.time.toString(Qt::ISODate).toStdString();
        }
        return true;
    });
    EXPECT_GE(checked, target);
}

namespace {

QJsonObject StatusJson(const QString& dataDir, int* exitCode = nullptr)
{
    const CliRun run = RunCli({QStringLiteral("--data-dir"), dataDir, QStringLiteral("monitor"), QStringLiteral("--status"),
                               QStringLiteral("--json")});
    if (exitCode)
        *exitCode = run.exitCode;
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

}  // namespace

// Beside a running monitor (the service, say), `monitor --status` tells each
// port with its probe and the broker with why it is down and what waits.
TEST(MonitorMqtt, StatusShowsPortsProbesAndABrokerThatIsDown)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(broker.Stop());
    SimProcess sim(Sim("zimov", "MQTTST6"));
    ASSERT_TRUE(sim.started());
    QTemporaryDir data;
    MonitorProcess monitor(data.path(), Broker(broker) + QStringList{QStringLiteral("--download-every"),
                                                                     QStringLiteral("0"), QStringLiteral("--port"),
                                                                     sim.ptyPath()});
    ASSERT_TRUE(monitor.waitForEvent(QStringLiteral("broker-down"), kFindMs));
    QJsonObject down;
    for (const QJsonObject& o : monitor.events())
        if (down.isEmpty() && o.value(QStringLiteral("event")).toString() == QLatin1String("broker-down"))
            down = o;
    EXPECT_TRUE(down.value(QStringLiteral("reason")).toString().contains(QLatin1String("nothing listens")))
        << down.value(QStringLiteral("message")).toString().toStdString();
    EXPECT_TRUE(down.value(QStringLiteral("queued")).isDouble());

    QJsonObject status;
    ASSERT_TRUE(WaitUntil([&] {
        status = StatusJson(data.path());
        return status.value(QStringLiteral("broker")).toObject().value(QStringLiteral("queued")).toInt() >= 2;
    }, kFindMs)) << QJsonDocument(status).toJson().toStdString();
    EXPECT_TRUE(status.value(QStringLiteral("running")).toBool());
    const QJsonObject port = status.value(QStringLiteral("ports")).toArray().first().toObject();
    EXPECT_EQ(port.value(QStringLiteral("port")).toString(), sim.ptyPath());
    EXPECT_EQ(port.value(QStringLiteral("serial")).toString(), QStringLiteral("MQTTST6"));
    EXPECT_EQ(port.value(QStringLiteral("state")).toString(), QStringLiteral("reading"));
    EXPECT_TRUE(port.value(QStringLiteral("last_reading")).toString().contains(u'T'));
    EXPECT_EQ(port.value(QStringLiteral("downloads")).toInt(), 0);
    const QJsonObject brokerStatus = status.value(QStringLiteral("broker")).toObject();
    EXPECT_FALSE(brokerStatus.value(QStringLiteral("connected")).toBool());
    EXPECT_TRUE(brokerStatus.value(QStringLiteral("since")).toString().contains(u'T'));
    EXPECT_TRUE(brokerStatus.value(QStringLiteral("down_because")).toString().contains(QLatin1String("nothing listens")));
    EXPECT_TRUE(brokerStatus.value(QStringLiteral("oldest_queued")).toString().contains(u'T'));
    EXPECT_TRUE(brokerStatus.value(QStringLiteral("address")).toString().contains(QString::number(broker.Port())));

    const CliRun plain = RunCli({QStringLiteral("--data-dir"), data.path(), QStringLiteral("monitor"), QStringLiteral("--status")});
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_TRUE(plain.out.startsWith(QLatin1String("monitor running"))) << plain.out.toStdString();
    EXPECT_TRUE(plain.out.contains(sim.ptyPath() + QStringLiteral(": reading, probe MQTTST6, last reading 20")))
        << plain.out.toStdString();
    EXPECT_TRUE(plain.out.contains(QRegularExpression(QStringLiteral("broker .*: down since \\S+ \\(nothing listens[^\\n]*; \\d+ readings queued, the oldest taken 20"))))
        << plain.out.toStdString();

    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitUntil([&] {
        status = StatusJson(data.path());
        return status.value(QStringLiteral("broker")).toObject().value(QStringLiteral("connected")).toBool();
    }, kFindMs));

    // Away again: what the monitor queues from now on stays in the file when it ends.
    ASSERT_TRUE(broker.Stop());
    ASSERT_TRUE(WaitUntil([&] {
        status = StatusJson(data.path());
        return status.value(QStringLiteral("broker")).toObject().value(QStringLiteral("queued")).toInt() >= 2;
    }, kFindMs)) << QJsonDocument(status).toJson().toStdString();
    ASSERT_TRUE(monitor.terminate(5000));
    int exitCode = 0;
    status = StatusJson(data.path(), &exitCode);
    EXPECT_FALSE(status.value(QStringLiteral("running")).toBool());
    EXPECT_EQ(exitCode, 1);
    // A stopped monitor's queue is counted in its file, where it waits.
    const qint64 waiting = kestrel::monitor::ReadingQueue::CountInFile(
        QDir(data.path()).filePath(QStringLiteral("ARCHIVE/mqtt-queue.sqlite")));
    EXPECT_GE(waiting, 2);
    EXPECT_EQ(status.value(QStringLiteral("broker")).toObject().value(QStringLiteral("queued")).toInteger(), waiting);
    const CliRun stopped = RunCli({QStringLiteral("--data-dir"), data.path(), QStringLiteral("monitor"), QStringLiteral("--status")});
    EXPECT_TRUE(stopped.out.contains(QStringLiteral("not connected (the monitor is not running); %1 readings queued").arg(waiting)))
        << stopped.out.toStdString();
    QTemporaryDir never;
    EXPECT_EQ(RunCli({QStringLiteral("--data-dir"), never.path(), QStringLiteral("monitor"), QStringLiteral("--status")}).exitCode, 1);
}

// A monitor upgraded from a version that queued in the archive file publishes
// what was still queued there, and keeps its queue in its own file from then on.
TEST(MonitorMqtt, WhatAnEarlierVersionQueuedInTheArchiveFileIsPublished)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    SimProcess sim(Sim("zimov", "MQTTQ6"));
    ASSERT_TRUE(sim.started());
    QTemporaryDir data;
    const QString archivePath = archive::ArchivePath(DataDirectory(data.path()));
    {
        archive::Archive archive;
        ASSERT_TRUE(archive.Open(archivePath)) << archive.LastFailure().Text().toStdString();
    }
    const qint64 takenMs = QDateTime::currentMSecsSinceEpoch() - 60000;
    const QString error = AddFormerQueue(archivePath, {{7, QStringLiteral("MQTTQ6"), takenMs,
                                                        QStringLiteral("kestrelgauge/MQTTQ6/state"),
                                                        R"({"serial":"MQTTQ6","queued_by":"earlier"})"}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    MqttSubscriber live(broker.Port(), {QStringLiteral("kestrelgauge/+/state")}, QStringLiteral("former"));
    ASSERT_TRUE(live.WaitConnected());

    MonitorProcess monitor(data.path(), Broker(broker) + QStringList{QStringLiteral("--download-every"),
                                                                     QStringLiteral("0"), QStringLiteral("--port"),
                                                                     sim.ptyPath()});
    ASSERT_TRUE(live.WaitFor([](const Messages& m) {
        return std::any_of(m.begin(), m.end(), [](const MqttSubscriber::Message& message) {
            return message.payload.contains("\"queued_by\":\"earlier\"");
        });
    }, kFindMs)) << broker.Log().toStdString();
    ASSERT_TRUE(monitor.terminate(5000));
    EXPECT_FALSE(HasQueueTable(archivePath));
    EXPECT_TRUE(HasQueueTable(QFileInfo(archivePath).dir().filePath(QStringLiteral("mqtt-queue.sqlite"))));
}
