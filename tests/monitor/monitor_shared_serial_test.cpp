// Two ports whose probes report one serial (a cloned or mis-set probe): both
// are read, stored and published, each under a key of its own, and the log
// warns of it at once and again while it lasts.
#include "archive/archive.h"
#include "monitor/monitor_service.h"
#include "monitor/mqtt_sink.h"
#include "support/mosquitto_broker.h"
#include "support/sim_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace kestrel;
using namespace kestrel::monitor;
using namespace kestrel::test;

namespace {

constexpr int kFindMs = 30000;

QList<QJsonObject> EventsIn(const QString& path, const QString& name)
{
    QFile file(path);
    QList<QJsonObject> events;
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("event")).toString() == name)
            events.append(o);
    }
    return events;
}

qint64 ReadingsOf(const QString& archivePath, const QString& key)
{
    archive::Archive archive;
    if (!archive.Open(archivePath))
        return -1;
    qint64 n = 0;
    archive.ForEachReading(key, {}, [&](const archive::LiveReading&) { return ++n, true; });
    return n;
}

}  // namespace

TEST(MonitorSharedSerial, BothProbesAreReadStoredAndPublishedApartWithARepeatedWarning)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    QTemporaryDir links;
    const QString portA = links.filePath(QStringLiteral("ttyUSB0"));
    const QString portB = links.filePath(QStringLiteral("ttyUSB1"));
    SimProcess first({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--serial"),
                      QStringLiteral("TWIN01"), QStringLiteral("--link"), portA});
    SimProcess second({QStringLiteral("--preset"), QStringLiteral("meltika-sd"), QStringLiteral("--serial"),
                       QStringLiteral("TWIN01"), QStringLiteral("--link"), portB});
    ASSERT_TRUE(first.started() && second.started());
    MqttSubscriber live(broker.Port(), {QStringLiteral("kestrelgauge/+/state")}, QStringLiteral("twins"));
    ASSERT_TRUE(live.WaitConnected());

    QTemporaryDir data;
    const QString archivePath = data.filePath(QStringLiteral("archive.sqlite"));
    const QString logPath = data.filePath(QStringLiteral("monitor.log"));
    std::FILE* logFile = std::fopen(logPath.toLocal8Bit().constData(), "w");
    ASSERT_NE(logFile, nullptr);
    MonitorLog log(true, logFile);
    MonitorConfig config;
    config.ports = {portA, portB};
    config.downloadEverySeconds = 0;
    config.sharedSerialWarningEveryMs = 1000;
    MqttSettings mqtt;
    mqtt.host = QStringLiteral("127.0.0.1");
    mqtt.port = broker.Port();
    {
        MonitorService service(config, archivePath, log, MqttSinks(mqtt, archivePath, log));
        service.Start();
        ASSERT_TRUE(WaitUntil([&] { return EventsIn(logPath, QStringLiteral("serial-shared")).size() >= 2; }, kFindMs));
        const QJsonObject warning = EventsIn(logPath, QStringLiteral("serial-shared")).first();
        QStringList ports, keys;
        for (const QJsonValue& v : warning.value(QStringLiteral("ports")).toArray())
            ports.append(v.toString());
        for (const QJsonValue& v : warning.value(QStringLiteral("keys")).toArray())
            keys.append(v.toString());
        ports.sort();
        EXPECT_EQ(ports, (QStringList{portA, portB}));
        ASSERT_EQ(keys.size(), 2);
        EXPECT_TRUE(keys.contains(QStringLiteral("TWIN01")));
        EXPECT_NE(keys.at(0), keys.at(1));
        EXPECT_TRUE(warning.value(QStringLiteral("message")).toString().contains(portA));

        // Each probe's readings under its own key, in the archive and on the broker.
        const auto topicOf = [](const QString& key) {
            return QStringLiteral("kestrelgauge/%1/state").arg(QString(key).replace(u'@', u'_'));
        };
        EXPECT_TRUE(WaitUntil([&] {
            return ReadingsOf(archivePath, keys.at(0)) >= 3 && ReadingsOf(archivePath, keys.at(1)) >= 3
                && live.On(topicOf(keys.at(0))).size() >= 2 && live.On(topicOf(keys.at(1))).size() >= 2;
        }, kFindMs)) << broker.Log().toStdString();
        // The slower probe has no AC value live, the faster one has: the two never mix under one key.
        for (const QString& key : keys) {
            QSet<bool> hasAc;
            for (const auto& m : live.On(topicOf(key)))
                hasAc.insert(QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("rn_ac_bq_m3")).isDouble());
            EXPECT_EQ(hasAc.size(), 1) << key.toStdString();
        }
        service.Stop();
    }
    std::fclose(logFile);
    EXPECT_TRUE(EventsIn(logPath, QStringLiteral("probe-lost")).isEmpty());
}
