// What goes to the broker for a probe: the reading's JSON, the topics, and
// the Home Assistant discovery messages.
#include "support/qt_printers.h"

#include "monitor/mqtt/mqtt_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestrel::monitor;
using kestrel::archive::LiveReading;
using kestrel::archive::ProbeIdentity;

namespace {

const ProbeIdentity kProbe{QStringLiteral("12345"), QStringLiteral("MELTIKA 2"), QStringLiteral("B14")};

QJsonObject Json(const QByteArray& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    return document.object();
}

TEST(MqttMessages, ReadingCarriesItsValuesUnitsAndOffset)
{
    LiveReading reading;
    reading.time = QDateTime(QDate(2026, 12, 13), QTime(11, 20, 5), QTimeZone(3600));
    reading.rnA = 123.5;
    reading.rnAC = 110;
    reading.temperature = -3;
    reading.humidity = 45;
    reading.batteryMillivolts = 3900;
    const QJsonObject state = Json(StatePayload(kProbe, reading));
    EXPECT_EQ(state[u"time"].toString(), QStringLiteral("2026-12-13T11:20:05+01:00"));
    EXPECT_EQ(state[u"serial"].toString(), QStringLiteral("12345"));
    EXPECT_DOUBLE_EQ(state[u"rn_a_bq_m3"].toDouble(), 123.5);
    EXPECT_DOUBLE_EQ(state[u"rn_ac_bq_m3"].toDouble(), 110);
    EXPECT_EQ(state[u"temperature_c"].toInt(), -3);
    EXPECT_EQ(state[u"humidity_pct"].toInt(), 45);
    EXPECT_EQ(state[u"battery_mv"].toInt(), 3900);
    const QJsonObject units = state[u"units"].toObject();
    EXPECT_EQ(units[u"rn_a_bq_m3"].toString(), QStringLiteral("Bq/m³"));
    EXPECT_EQ(units[u"temperature_c"].toString(), QStringLiteral("°C"));
    EXPECT_EQ(units[u"humidity_pct"].toString(), QStringLiteral("%"));
    EXPECT_EQ(units[u"battery_mv"].toString(), QStringLiteral("mV"));
}

TEST(MqttMessages, MissingValuesAreNull)
{
    LiveReading reading;
    reading.time = QDateTime(QDate(2026, 6, 1), QTime(0, 0), QTimeZone::utc());
    reading.rnA = 80;
    const QJsonObject state = Json(StatePayload(kProbe, reading));
    EXPECT_EQ(state[u"time"].toString(), QStringLiteral("2026-06-01T00:00:00Z"));
    EXPECT_TRUE(state[u"rn_ac_bq_m3"].isNull());
    EXPECT_TRUE(state[u"temperature_c"].isNull());
    EXPECT_TRUE(state[u"battery_mv"].isNull());
}

TEST(MqttMessages, TopicsKeepASerialInsideItsOwnLevel)
{
    MqttSettings settings;
    EXPECT_EQ(StateTopic(settings, QStringLiteral("12345")), QStringLiteral("kestrelgauge/12345/state"));
    EXPECT_EQ(AvailabilityTopic(settings, QStringLiteral("12345")), QStringLiteral("kestrelgauge/12345/availability"));
    EXPECT_EQ(StateTopic(settings, QStringLiteral("a/b#+ c")), QStringLiteral("kestrelgauge/a_b___c/state"));
}

TEST(MqttMessages, DiscoveryHasOneSensorAQuantityOnOneDevice)
{
    MqttSettings settings;
    settings.baseTopic = QStringLiteral("home/radon");
    const QVector<MqttMessage> messages = DiscoveryMessages(settings, kProbe);
    struct Expected {
        const char* key;
        const char* unit;
        const char* deviceClass;
        const char* field;
    };
    const Expected expected[] = {{"rn_a", "Bq/m³", nullptr, "rn_a_bq_m3"},
                                 {"rn_ac", "Bq/m³", nullptr, "rn_ac_bq_m3"},
                                 {"temperature", "°C", "temperature", "temperature_c"},
                                 {"humidity", "%", "humidity", "humidity_pct"},
                                 {"battery", "mV", "voltage", "battery_mv"}};
    ASSERT_EQ(messages.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(messages[i].topic,
                  QStringLiteral("homeassistant/sensor/kestrelgauge_12345/%1/config").arg(QLatin1String(e.key)));
        const QJsonObject config = Json(messages[i].payload);
        EXPECT_EQ(config[u"unit_of_measurement"].toString(), QString::fromUtf8(e.unit));
        EXPECT_EQ(config[u"state_class"].toString(), QStringLiteral("measurement"));
        EXPECT_EQ(config[u"device_class"].toString(), QString::fromLatin1(e.deviceClass));
        EXPECT_EQ(config[u"value_template"].toString(), QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(e.field)));
        EXPECT_EQ(config[u"state_topic"].toString(), QStringLiteral("home/radon/12345/state"));
        EXPECT_EQ(config[u"availability_topic"].toString(), QStringLiteral("home/radon/12345/availability"));
        EXPECT_EQ(config[u"unique_id"].toString(), QStringLiteral("kestrelgauge_12345_%1").arg(QLatin1String(e.key)));
        const QJsonObject device = config[u"device"].toObject();
        EXPECT_EQ(device[u"identifiers"].toArray().first().toString(), QStringLiteral("kestrelgauge_12345"));
        EXPECT_EQ(device[u"model"].toString(), QStringLiteral("MELTIKA 2"));
        EXPECT_EQ(device[u"sw_version"].toString(), QStringLiteral("B14"));
        EXPECT_EQ(device[u"manufacturer"].toString(), QStringLiteral("kestrelGAUGE"));
    }
}

TEST(MqttMessages, DiscoveryLeavesOutAnUnknownModelAndFirmware)
{
    const QVector<MqttMessage> messages = DiscoveryMessages(MqttSettings{}, ProbeIdentity{QStringLiteral("9"), {}, {}});
    const QJsonObject device = Json(messages.first().payload)[u"device"].toObject();
    EXPECT_FALSE(device.contains(u"model"));
    EXPECT_FALSE(device.contains(u"sw_version"));
    EXPECT_EQ(device[u"name"].toString(), QStringLiteral("kestrelGAUGE 9"));
}

}  // namespace
