// Publishing probes to a real broker (mosquitto on a free local port) and
// reading back what a real subscriber receives.
#include "support/damage_file.h"
#include "support/mosquitto_broker.h"
#include "support/qt_printers.h"

#include "archive/archive.h"
#include "monitor/mqtt/mqtt_client.h"
#include "monitor/mqtt/mqtt_messages.h"
#include "monitor/mqtt/mqtt_publisher.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrel::monitor;
using namespace kestrel::test;
using kestrel::archive::LiveReading;
using kestrel::archive::ProbeIdentity;

namespace {

const ProbeIdentity kCellar{QStringLiteral("12345"), QStringLiteral("MELTIKA 2"), QStringLiteral("B14")};
const ProbeIdentity kSchool{QStringLiteral("67890"), QStringLiteral("KAVOR9T"), QStringLiteral("A07")};
const QString kAllTopics = QStringLiteral("#");
constexpr int kLongWaitMs = 60000;

QString StateTopicOf(const ProbeIdentity& probe)
{
    return QStringLiteral("kestrelgauge/%1/state").arg(probe.serial);
}

QString AvailabilityTopicOf(const ProbeIdentity& probe)
{
    return QStringLiteral("kestrelgauge/%1/availability").arg(probe.serial);
}

QJsonObject Json(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

// "time|serial" of every reading received on the probe's state topic, in order of arrival.
QStringList Received(const MqttSubscriber& subscriber, const ProbeIdentity& probe)
{
    QStringList keys;
    for (const MqttSubscriber::Message& m : subscriber.On(StateTopicOf(probe))) {
        const QJsonObject state = Json(m.payload);
        keys << state[u"time"].toString() + QLatin1Char('|') + state[u"serial"].toString();
    }
    return keys;
}

QStringList Payloads(const QVector<MqttSubscriber::Message>& messages)
{
    QStringList payloads;
    for (const MqttSubscriber::Message& m : messages)
        payloads << QString::fromUtf8(m.payload);
    return payloads;
}

class MqttPublishing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.Port();
        settings.reconnectMaxSeconds = 1;
        base = QDateTime::currentDateTime();
        base.setTime(QTime(base.time().hour(), base.time().minute(), base.time().second()));
    }

    std::unique_ptr<MqttPublisher> Publisher(const MqttSettings& s)
    {
        auto publisher = std::make_unique<MqttPublisher>(s, dir.filePath(QStringLiteral("ARCHIVE/mqtt-queue.sqlite")));
        EXPECT_TRUE(publisher->IsReady()) << publisher->LastFailure().Text().toStdString();
        QObject::connect(publisher.get(), &MqttPublisher::event, [this](const QString& line) { events << line; });
        return publisher;
    }
    std::unique_ptr<MqttPublisher> Publisher() { return Publisher(settings); }

    std::unique_ptr<MqttSubscriber> Subscriber(const QString& topic = kAllTopics,
                                               const QString& id = QStringLiteral("test-subscriber"))
    {
        auto subscriber = std::make_unique<MqttSubscriber>(broker.Port(), QStringList{topic}, id);
        EXPECT_TRUE(subscriber->WaitConnected());
        return subscriber;
    }

    // Reading number i: one second after reading i - 1, with values that tell it apart.
    LiveReading ReadingNumber(int i) const
    {
        LiveReading reading;
        reading.time = base.addSecs(i);
        reading.rnA = 100 + i;
        reading.rnAC = 90 + i;
        reading.temperature = 20;
        reading.humidity = 40 + i % 10;
        reading.batteryMillivolts = 3900;
        return reading;
    }

    QString KeyOf(int i, const ProbeIdentity& probe) const
    {
        return ReadingNumber(i).time.toOffsetFromUtc(base.offsetFromUtc()).toString(Qt::ISODate) + QLatin1Char('|')
            + probe.serial;
    }
    QStringList KeysOf(int from, int to, const ProbeIdentity& probe) const
    {
        QStringList keys;
        for (int i = from; i < to; ++i)
            keys << KeyOf(i, probe);
        return keys;
    }

    static bool WaitDrained(MqttPublisher& publisher, int timeoutMs = MosquittoBroker::kDeadlineMs)
    {
        return WaitUntil([&] { return publisher.Pending() == 0; }, timeoutMs);
    }

    QTemporaryDir dir;
    MosquittoBroker broker;
    MqttSettings settings;
    QDateTime base;
    QStringList events;
};

TEST_F(MqttPublishing, TwoProbesPublishTheirReadingsUnderTheirOwnSerials)
{
    const auto subscriber = Subscriber();
    const auto cellar = Publisher();
    const auto school = Publisher();
    cellar->Online(kCellar);
    school->Online(kSchool);
    cellar->Reading(kCellar, ReadingNumber(0));
    school->Reading(kSchool, ReadingNumber(1));
    cellar->Reading(kCellar, ReadingNumber(2));

    ASSERT_TRUE(subscriber->WaitFor([&](const auto&) {
        return Received(*subscriber, kCellar).size() == 2 && Received(*subscriber, kSchool).size() == 1;
    })) << events.join(u'\n').toStdString();
    EXPECT_EQ(Received(*subscriber, kCellar), (QStringList{KeyOf(0, kCellar), KeyOf(2, kCellar)}));
    EXPECT_EQ(Received(*subscriber, kSchool), (QStringList{KeyOf(1, kSchool)}));
    const QJsonObject state = Json(subscriber->On(StateTopicOf(kCellar)).last().payload);
    EXPECT_DOUBLE_EQ(state[u"rn_a_bq_m3"].toDouble(), 102);
    EXPECT_DOUBLE_EQ(state[u"rn_ac_bq_m3"].toDouble(), 92);
    EXPECT_EQ(state[u"temperature_c"].toInt(), 20);
    EXPECT_EQ(state[u"humidity_pct"].toInt(), 42);
    EXPECT_EQ(state[u"battery_mv"].toInt(), 3900);
    EXPECT_FALSE(subscriber->On(StateTopicOf(kCellar)).last().retained);
    for (const ProbeIdentity& probe : {kCellar, kSchool})
        EXPECT_EQ(Payloads(subscriber->On(AvailabilityTopicOf(probe))), QStringList{QStringLiteral("online")});
    // Each reading leaves the queue once the broker has it.
    EXPECT_TRUE(WaitDrained(*cellar));
    EXPECT_TRUE(WaitDrained(*school));
    EXPECT_TRUE(events.contains(QStringLiteral("broker connected")));
    // Discovery is off unless asked for.
    EXPECT_TRUE(subscriber->On(QStringLiteral("homeassistant/sensor/kestrelgauge_12345/rn_a/config")).isEmpty());
}

// A later subscriber (Home Assistant restarting) finds the probe's one
// device configuration retained, and in place of the per-sensor
// configurations an earlier version left retained, their migration mark.
TEST_F(MqttPublishing, TheDeviceConfigurationIsRetainedAndFormerSensorConfigurationsMigrated)
{
    const QString former = QStringLiteral("homeassistant/sensor/kestrelgauge_12345/rn_a/config");
    {
        MqttClient earlier(settings, QStringLiteral("earlier"), {QStringLiteral("earlier/will"), "x", false});
        QString error;
        ASSERT_TRUE(earlier.Start(&error)) << error.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return earlier.IsConnected(); }, MosquittoBroker::kDeadlineMs));
        bool acknowledged = false;
        QObject::connect(&earlier, &MqttClient::published, [&](int) { acknowledged = true; });
        earlier.Publish(former, R"j({"name":"Radon (A)","object_id":"kestrelgauge_12345_rn_a"})j", true);
        ASSERT_TRUE(WaitUntil([&] { return acknowledged; }, MosquittoBroker::kDeadlineMs));
    }
    const auto before = Subscriber(QStringLiteral("homeassistant/#"), QStringLiteral("before"));
    ASSERT_TRUE(before->WaitFor([&](const auto&) { return !before->On(former).isEmpty(); }));

    settings.discovery = true;
    const auto publisher = Publisher();
    publisher->Online(kCellar);
    const QString device = QStringLiteral("homeassistant/device/kestrelgauge_12345/config");
    ASSERT_TRUE(before->WaitFor([&](const auto&) { return !before->On(device).isEmpty(); }));

    const auto later = Subscriber(QStringLiteral("homeassistant/#"), QStringLiteral("later"));
    ASSERT_TRUE(later->WaitFor([&](const auto&) { return !later->On(device).isEmpty(); }));
    EXPECT_TRUE(later->On(device).first().retained);
    EXPECT_EQ(Json(later->On(device).first().payload)[u"device"].toObject()[u"model"].toString(),
              QStringLiteral("MELTIKA 2"));
    // The former configuration is replaced by Home Assistant's migration mark.
    ASSERT_TRUE(later->WaitFor([&](const auto&) { return !later->On(former).isEmpty(); }));
    for (const MqttSubscriber::Message& m : later->Messages()) {
        if (m.topic != device)
            EXPECT_EQ(Json(m.payload), QJsonObject({{"migrate_discovery", true}})) << m.topic.toStdString();
    }
}

TEST_F(MqttPublishing, AvailabilityTurnsOfflineAfterACrashAndAfterAGoodbye)
{
    const auto subscriber = Subscriber(QStringLiteral("kestrelgauge/+/availability"));
    // Online once, then offline. Under load a goodbye may be followed by the
    // broker's last will as well: a second "offline" says nothing new.
    const auto turnedOffline = [](const QStringList& seen) {
        return seen.size() >= 2 && seen.first() == QLatin1String("online")
            && seen.count(QStringLiteral("offline")) == seen.size() - 1;
    };
    const auto offline = [&](const ProbeIdentity& probe) {
        const bool seen = subscriber->WaitFor(
            [&](const auto&) { return turnedOffline(Payloads(subscriber->On(AvailabilityTopicOf(probe)))); });
        if (!seen)
            ADD_FAILURE() << "seen: " << Payloads(subscriber->On(AvailabilityTopicOf(probe))).join(QLatin1Char(' ')).toStdString()
                          << "; events: " << events.join(QStringLiteral(" | ")).toStdString();
        return seen;
    };
    // Gone without a word, as when the monitor is killed: the broker sends the last will.
    auto crashing = Publisher();
    crashing->Online(kCellar);
    ASSERT_TRUE(subscriber->WaitFor([&](const auto& m) { return m.size() == 1; }));
    crashing.reset();
    EXPECT_TRUE(offline(kCellar));

    // Ended as asked: says "offline" itself, then closes.
    const auto leaving = Publisher();
    bool closed = false;
    QObject::connect(leaving.get(), &MqttPublisher::closed, [&] { closed = true; });
    leaving->Online(kSchool);
    ASSERT_TRUE(subscriber->WaitFor([&](const auto&) { return !subscriber->On(AvailabilityTopicOf(kSchool)).isEmpty(); }));
    leaving->Offline();
    EXPECT_TRUE(offline(kSchool));
    EXPECT_TRUE(WaitUntil([&] { return closed; }, MosquittoBroker::kDeadlineMs));
    EXPECT_TRUE(events.filter(QStringLiteral("broker lost")).isEmpty());
}

// The broker goes away for 20 s while a reading comes every quarter second,
// and comes back on the same port: every reading arrives once, in order.
TEST_F(MqttPublishing, BrokerAwayTwentySecondsLosesAndRepeatsNothing)
{
    const auto subscriber = Subscriber(StateTopicOf(kCellar));
    const auto publisher = Publisher();
    publisher->Online(kCellar);
    int taken = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { publisher->Reading(kCellar, ReadingNumber(taken++)); });
    probe.start(250);

    ASSERT_TRUE(subscriber->WaitFor([&](const auto& m) { return m.size() >= 4; }));
    ASSERT_TRUE(broker.Stop());
    const int takenAtStop = taken;
    QElapsedTimer away;
    away.start();
    ASSERT_TRUE(WaitUntil([&] { return away.elapsed() >= 20000; }, 25000));
    EXPECT_EQ(events.filter(QRegularExpression(QStringLiteral("^broker lost: the connection to 127.0.0.1:\\d+ was lost"))).size(), 1)
        << events.join(u'\n').toStdString();
    EXPECT_GE(publisher->Pending(), taken - takenAtStop - 1);
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    const int takenAtStart = taken;
    ASSERT_TRUE(WaitUntil([&] { return taken >= takenAtStart + 8; }, kLongWaitMs));
    probe.stop();

    ASSERT_TRUE(WaitDrained(*publisher, kLongWaitMs)) << events.join(u'\n').toStdString();
    ASSERT_TRUE(subscriber->WaitFor([&](const auto& m) { return m.size() >= taken; }, kLongWaitMs));
    EXPECT_EQ(Received(*subscriber, kCellar), KeysOf(0, taken, kCellar));
    EXPECT_EQ(events.count(QStringLiteral("broker connected")), 2);
}

TEST_F(MqttPublishing, ReadingsQueuedBeforeARestartArePublishedAfterIt)
{
    const auto subscriber = Subscriber(StateTopicOf(kCellar));
    ASSERT_TRUE(broker.Stop());
    {
        const auto before = Publisher();
        before->Online(kCellar);
        for (int i = 0; i < 5; ++i)
            before->Reading(kCellar, ReadingNumber(i));
        EXPECT_EQ(before->Pending(), 5);
    }
    const auto after = Publisher();
    after->Online(kCellar);
    after->Reading(kCellar, ReadingNumber(5));
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitDrained(*after, kLongWaitMs));
    ASSERT_TRUE(subscriber->WaitFor([&](const auto& m) { return m.size() >= 6; }));
    EXPECT_EQ(Received(*subscriber, kCellar), KeysOf(0, 6, kCellar));
}

// A queue file damaged while the monitor was away: what it lost since the
// newest reading the broker acknowledged comes again from the archive, and
// every later reading reaches the broker once.
TEST_F(MqttPublishing, ADamagedQueueIsSetAsideAndRefilledFromTheArchive)
{
    const QString queuePath = dir.filePath(QStringLiteral("ARCHIVE/mqtt-queue.sqlite"));
    const QString archivePath = dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite"));
    constexpr int kReadings = 400, kDelivered = 20;
    {
        kestrel::archive::Archive archive;
        ASSERT_TRUE(archive.Open(archivePath)) << archive.LastFailure().Text().toStdString();
        ReadingQueue queue;
        ASSERT_TRUE(queue.Open(queuePath)) << queue.LastFailure().Text().toStdString();
        QVector<qint64> delivered;
        for (int i = 0; i < kReadings; ++i) {
            ASSERT_TRUE(archive.AddReading(kCellar, ReadingNumber(i))) << archive.LastFailure().Text().toStdString();
            const qint64 id = queue.Add(kCellar.serial, ReadingNumber(i).time, StateTopicOf(kCellar),
                                        StatePayload(kCellar, ReadingNumber(i)));
            if (i < kDelivered)
                delivered.append(id);
        }
        ASSERT_TRUE(queue.Remove(delivered));
    }
    DamageMiddle(queuePath);

    const auto subscriber = Subscriber(StateTopicOf(kCellar));
    auto publisher = std::make_unique<MqttPublisher>(settings, queuePath, archivePath);
    QObject::connect(publisher.get(), &MqttPublisher::event, [this](const QString& line) { events << line; });
    ASSERT_TRUE(publisher->IsReady()) << publisher->LastFailure().Text().toStdString();
    publisher->Online(kCellar);
    ASSERT_TRUE(WaitDrained(*publisher, kLongWaitMs)) << events.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(subscriber->WaitFor([&](const auto& m) { return m.size() >= kReadings - kDelivered; }));
    QStringList received = Received(*subscriber, kCellar);
    received.sort();
    EXPECT_EQ(received, KeysOf(kDelivered, kReadings, kCellar));
    EXPECT_EQ(events.filter(QStringLiteral("MQTT queue damaged: set aside as")).size(), 1)
        << events.join(QStringLiteral(" | ")).toStdString();
    // The damage took readings the archive then gave back.
    EXPECT_EQ(events.filter(QRegularExpression(QStringLiteral("^[1-9][0-9]* readings taken after .* queued again from the archive$"))).size(), 1)
        << events.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(publisher->Pending(), 0);
}

TEST_F(MqttPublishing, TheQueueBoundDropsTheOldestAndSaysSo)
{
    ASSERT_TRUE(broker.Stop()) << broker.Log().toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    {
        const auto week = Publisher();  // the default bound: 7 days
        week->Online(kCellar);
        for (const int minutesAgo : {180, 120, 1, 0}) {
            LiveReading reading = ReadingNumber(0);
            reading.time = now.addSecs(-60 * minutesAgo);
            week->Reading(kCellar, reading);
        }
        EXPECT_EQ(week->Pending(), 4);
    }
    EXPECT_TRUE(events.filter(QStringLiteral("dropped")).isEmpty());
    settings.queueMaxAge = std::chrono::hours(1);
    const auto hour = Publisher();
    hour->Online(kCellar);
    EXPECT_EQ(events.filter(QStringLiteral("dropped")), QStringList{QStringLiteral("queue full: dropped 2 oldest readings")});
    EXPECT_EQ(hour->Pending(), 2);
}

TEST_F(MqttPublishing, PasswordIsUsedButNeverShown)
{
    const QString password = QStringLiteral("c0rrect-h0rse");
    MosquittoBroker guarded(QStringLiteral("monitor"), password);
    ASSERT_TRUE(guarded.Start()) << guarded.Log().toStdString();
    settings.port = guarded.Port();
    settings.username = QStringLiteral("monitor");

    settings.password = QStringLiteral("wr0ng-h0rse");
    const auto refused = Publisher();
    refused->Online(kCellar);
    EXPECT_TRUE(WaitUntil([&] { return !events.filter(QStringLiteral("refused")).isEmpty(); },
                          MosquittoBroker::kDeadlineMs));
    EXPECT_FALSE(refused->IsConnected());

    settings.password = password;
    const auto accepted = Publisher();
    accepted->Online(kSchool);
    accepted->Reading(kSchool, ReadingNumber(0));
    EXPECT_TRUE(WaitDrained(*accepted));
    EXPECT_TRUE(events.contains(QStringLiteral("broker connected")));
    for (const QString& text : QStringList{events.join(u'\n'), settings.Describe()})
        EXPECT_FALSE(text.contains(QLatin1String("h0rse"))) << text.toStdString();
}

}  // namespace

namespace {

TEST(MqttPublishingTls, PublishesToABrokerItTrustsThroughTheCaFile)
{
    QTemporaryDir dir;
    MosquittoBroker broker;
    ASSERT_TRUE(broker.EnableTls());
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.Port();
    settings.tls = true;
    settings.caFile = broker.CaFile();
    MqttPublisher publisher(settings, dir.filePath(QStringLiteral("mqtt-queue.sqlite")));
    QStringList events;
    QObject::connect(&publisher, &MqttPublisher::event, [&](const QString& line) { events << line; });
    publisher.Online(kCellar);
    LiveReading reading;
    reading.time = QDateTime::currentDateTime();
    reading.rnA = 150;
    publisher.Reading(kCellar, reading);
    EXPECT_TRUE(WaitUntil([&] { return publisher.Pending() == 0; }, MosquittoBroker::kDeadlineMs))
        << events.join(u'\n').toStdString() << broker.Log().toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("broker connected")));
}

}  // namespace
