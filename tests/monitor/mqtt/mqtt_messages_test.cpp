// What goes to the broker for a probe: the reading's JSON, the topics, and
// the Home Assistant discovery messages.
#include "support/qt_printers.h"

#include "monitor/mqtt/mqtt_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

#include <vector>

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

const ProbeIdentity kPadded{QStringLiteral("12345"), QStringLiteral("MELTIKA   B14"), QStringLiteral("B14"), 115200};
const ProbeIdentity kSlow{QStringLiteral("SK777"), QStringLiteral("KAVOR"), QStringLiteral("B03"), 19200};

QJsonObject DeviceConfig(const MqttSettings& settings, const ProbeIdentity& probe)
{
    const QVector<MqttMessage> messages = DiscoveryMessages(settings, probe);
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().topic, QStringLiteral("homeassistant/device/kestrelgauge_%1/config").arg(probe.serial));
    return Json(messages.last().payload);
}

TEST(MqttMessages, OneDeviceConfigurationHoldsTheQuantitiesTheProbeMeasures)
{
    MqttSettings settings;
    settings.baseTopic = QStringLiteral("home/radon");
    struct Expected {
        const char* key;
        const char* unit;
        const char* deviceClass;
        const char* valueTemplate;
    };
    const Expected climate[] = {{"temperature", "°C", "temperature", "{{ value_json.temperature_c }}"},
                                {"humidity", "%", "humidity", "{{ value_json.humidity_pct }}"},
                                {"battery", "mV", "voltage", "{{ value_json.battery_mv }}"}};
    const Expected bothMethods[] = {{"rn_a", "Bq/m³", nullptr, "{{ value_json.rn_a_bq_m3 }}"},
                                    {"rn_ac", "Bq/m³", nullptr, "{{ value_json.rn_ac_bq_m3 }}"}};
    const Expected oneMethod[] = {{"rn", "Bq/m³", nullptr,
                                   "{{ value_json.rn_a_bq_m3 if value_json.rn_a_bq_m3 is not none else "
                                   "value_json.rn_ac_bq_m3 }}"}};
    struct Case {
        ProbeIdentity probe;
        std::vector<Expected> radon;
        const char* model;
    };
    const Case cases[] = {{kPadded, {std::begin(bothMethods), std::end(bothMethods)}, "MELTIKA"},
                          {kSlow, {std::begin(oneMethod), std::end(oneMethod)}, "KAVOR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probe.serial.toStdString());
        const QJsonObject config = DeviceConfig(settings, c.probe);
        EXPECT_EQ(config[u"state_topic"].toString(), QStringLiteral("home/radon/%1/state").arg(c.probe.serial));
        EXPECT_EQ(config[u"availability_topic"].toString(),
                  QStringLiteral("home/radon/%1/availability").arg(c.probe.serial));
        const QJsonObject device = config[u"device"].toObject();
        EXPECT_EQ(device[u"identifiers"].toArray().first().toString(), QStringLiteral("kestrelgauge_") + c.probe.serial);
        EXPECT_EQ(device[u"model"].toString(), QLatin1String(c.model));
        EXPECT_EQ(device[u"sw_version"].toString(), c.probe.firmware);
        EXPECT_EQ(device[u"manufacturer"].toString(), QStringLiteral("kestrelGAUGE"));
        EXPECT_EQ(config[u"origin"].toObject()[u"name"].toString(), QStringLiteral("kestrelGAUGE"));

        std::vector<Expected> expected = c.radon;
        expected.insert(expected.end(), std::begin(climate), std::end(climate));
        const QJsonObject components = config[u"components"].toObject();
        EXPECT_EQ(components.size(), qsizetype(expected.size()));
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.key);
            const QJsonObject sensor = components[QLatin1String(e.key)].toObject();
            const QString uniqueId = QStringLiteral("kestrelgauge_%1_%2").arg(c.probe.serial, QLatin1String(e.key));
            EXPECT_EQ(sensor[u"platform"].toString(), QStringLiteral("sensor"));
            EXPECT_EQ(sensor[u"unique_id"].toString(), uniqueId);
            EXPECT_EQ(sensor[u"default_entity_id"].toString(), (QStringLiteral("sensor.") + uniqueId).toLower());
            EXPECT_EQ(sensor[u"unit_of_measurement"].toString(), QString::fromUtf8(e.unit));
            EXPECT_EQ(sensor[u"device_class"].toString(), QString::fromLatin1(e.deviceClass));
            EXPECT_EQ(sensor[u"value_template"].toString(), QLatin1String(e.valueTemplate));
            EXPECT_EQ(sensor[u"state_class"].toString(), QStringLiteral("measurement"));
            EXPECT_EQ(sensor[u"expire_after"].toInt(), settings.expireAfterSeconds);
        }
    }
}

// The configurations once published sensor by sensor are migrated (sent
// retained) before the device's own, so no entity is doubled and none loses
// the name or area its user gave it.
TEST(MqttMessages, FormerPerSensorConfigurationsAreMigratedFirst)
{
    const QVector<MqttMessage> messages = DiscoveryMessages(MqttSettings{}, kPadded);
    QStringList cleared;
    for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
        EXPECT_EQ(Json(messages[i].payload), QJsonObject({{"migrate_discovery", true}})) << messages[i].topic.toStdString();
        cleared << messages[i].topic;
    }
    QStringList expected;
    for (const char* key : {"rn_a", "rn_ac", "temperature", "humidity", "battery"})
        expected << QStringLiteral("homeassistant/sensor/kestrelgauge_12345/%1/config").arg(QLatin1String(key));
    EXPECT_EQ(cleared, expected);
}

// Every key is one Home Assistant documents for a device discovery payload:
// the shared options at its root, the device and origin mappings, and the
// options of an MQTT sensor in each component; and what it requires is there.
TEST(MqttMessages, EveryDiscoveryKeyIsOneHomeAssistantDocuments)
{
    const QSet<QString> root{"device", "origin", "components", "state_topic", "command_topic", "qos", "encoding",
                             "availability", "availability_topic", "availability_mode", "availability_template",
                             "payload_available", "payload_not_available"};
    const QSet<QString> device{"identifiers", "connections", "name", "manufacturer", "model", "model_id",
                               "serial_number", "sw_version", "hw_version", "suggested_area", "via_device",
                               "configuration_url"};
    const QSet<QString> origin{"name", "sw_version", "support_url"};
    const QSet<QString> sensor{"platform", "availability", "availability_mode", "availability_template",
                               "availability_topic", "device_class", "default_entity_id", "enabled_by_default",
                               "encoding", "entity_category", "entity_picture", "expire_after", "force_update", "icon",
                               "json_attributes_template", "json_attributes_topic", "last_reset_value_template", "name",
                               "options", "payload_available", "payload_not_available",
                               "suggested_display_precision", "qos", "state_class", "state_topic", "unique_id",
                               "unit_of_measurement", "value_template"};
    const auto unknown = [](const QJsonObject& o, const QSet<QString>& documented) {
        QStringList keys;
        for (const QString& key : o.keys())
            if (!documented.contains(key))
                keys << key;
        return keys;
    };
    for (const ProbeIdentity& probe : {kPadded, kSlow, ProbeIdentity{QStringLiteral("9"), {}, {}}}) {
        SCOPED_TRACE(probe.serial.toStdString());
        const QJsonObject config = DeviceConfig(MqttSettings{}, probe);
        EXPECT_EQ(unknown(config, root), QStringList());
        EXPECT_EQ(unknown(config[u"device"].toObject(), device), QStringList());
        EXPECT_EQ(unknown(config[u"origin"].toObject(), origin), QStringList());
        EXPECT_FALSE(config[u"device"].toObject()[u"identifiers"].toArray().isEmpty());
        EXPECT_FALSE(config[u"origin"].toObject()[u"name"].toString().isEmpty());
        const QJsonObject components = config[u"components"].toObject();
        EXPECT_FALSE(components.isEmpty());
        for (const QString& id : components.keys()) {
            const QJsonObject component = components[id].toObject();
            EXPECT_EQ(unknown(component, sensor), QStringList()) << id.toStdString();
            EXPECT_EQ(component[u"platform"].toString(), QStringLiteral("sensor"));
            EXPECT_FALSE(component[u"unique_id"].toString().isEmpty());
        }
    }
}

TEST(MqttMessages, DiscoveryLeavesOutAnUnknownModelAndFirmware)
{
    const QJsonObject device = DeviceConfig(MqttSettings{}, ProbeIdentity{QStringLiteral("9"), {}, {}})[u"device"].toObject();
    EXPECT_FALSE(device.contains(u"model"));
    EXPECT_FALSE(device.contains(u"sw_version"));
    EXPECT_EQ(device[u"name"].toString(), QStringLiteral("kestrelGAUGE 9"));
}

}  // namespace
