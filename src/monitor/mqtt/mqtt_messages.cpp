#include "monitor/mqtt/mqtt_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace kestrel::monitor {

namespace {

const QString kProduct = QStringLiteral("kestrelGAUGE");
const QString kBecquerel = QStringLiteral("Bq/m³");

// A field of the state payload and the sensor that shows it.
struct Quantity {
    const char* key;    // last level of the discovery topic, end of the unique id
    const char* field;  // field of the state payload
    const char* name;
    QString unit;
    const char* deviceClass;  // nullptr: Home Assistant has none for it
    bool diagnostic;
};

const Quantity kQuantities[] = {
    {"rn_a", "rn_a_bq_m3", "Radon (A)", kBecquerel, nullptr, false},
    {"rn_ac", "rn_ac_bq_m3", "Radon (AC)", kBecquerel, nullptr, false},
    {"temperature", "temperature_c", "Temperature", QStringLiteral("°C"), "temperature", false},
    {"humidity", "humidity_pct", "Humidity", QStringLiteral("%"), "humidity", false},
    {"battery", "battery_mv", "Battery", QStringLiteral("mV"), "voltage", true},
};

template <typename T>
QJsonValue Value(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString DeviceId(const QString& serial)
{
    return QStringLiteral("kestrelgauge_") + TopicSerial(serial);
}

QJsonObject Device(const archive::ProbeIdentity& probe)
{
    QJsonObject device{{"identifiers", QJsonArray{DeviceId(probe.serial)}},
                       {"name", QStringLiteral("%1 %2").arg(kProduct, probe.serial)},
                       {"manufacturer", kProduct},
                       {"serial_number", probe.serial}};
    if (!probe.deviceCode.isEmpty())
        device.insert(QStringLiteral("model"), probe.deviceCode);
    if (!probe.firmware.isEmpty())
        device.insert(QStringLiteral("sw_version"), probe.firmware);
    return device;
}

QJsonObject SensorConfig(const MqttSettings& settings, const archive::ProbeIdentity& probe, const Quantity& q)
{
    const QString uniqueId = DeviceId(probe.serial) + QLatin1Char('_') + QLatin1String(q.key);
    QJsonObject config{{"name", QLatin1String(q.name)},
                       {"unique_id", uniqueId},
                       {"object_id", uniqueId},
                       {"state_topic", StateTopic(settings, probe.serial)},
                       {"availability_topic", AvailabilityTopic(settings, probe.serial)},
                       {"value_template", QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(q.field))},
                       {"unit_of_measurement", q.unit},
                       {"state_class", "measurement"},
                       {"device", Device(probe)}};
    if (q.deviceClass)
        config.insert(QStringLiteral("device_class"), QLatin1String(q.deviceClass));
    if (q.diagnostic)
        config.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    return config;
}

}  // namespace

QString TopicSerial(const QString& serial)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString safe = serial;
    return safe.replace(unsafe, QStringLiteral("_"));
}

QString StateTopic(const MqttSettings& settings, const QString& serial)
{
    return settings.baseTopic + QLatin1Char('/') + TopicSerial(serial) + QStringLiteral("/state");
}

QString AvailabilityTopic(const MqttSettings& settings, const QString& serial)
{
    return settings.baseTopic + QLatin1Char('/') + TopicSerial(serial) + QStringLiteral("/availability");
}

QByteArray StatePayload(const archive::ProbeIdentity& probe, const archive::LiveReading& reading)
{
    QJsonObject units;
    for (const Quantity& q : kQuantities)
        units.insert(QLatin1String(q.field), q.unit);
    const QDateTime time = reading.time.toOffsetFromUtc(reading.time.offsetFromUtc());
    const QJsonObject state{{"time", time.toString(Qt::ISODate)},
                            {"serial", probe.serial},
                            {"rn_a_bq_m3", Value(reading.rnA)},
                            {"rn_ac_bq_m3", Value(reading.rnAC)},
                            {"temperature_c", Value(reading.temperature)},
                            {"humidity_pct", Value(reading.humidity)},
                            {"battery_mv", Value(reading.batteryMillivolts)},
                            {"units", units}};
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

QVector<MqttMessage> DiscoveryMessages(const MqttSettings& settings, const archive::ProbeIdentity& probe)
{
    QVector<MqttMessage> messages;
    for (const Quantity& q : kQuantities) {
        const QString topic = QStringLiteral("%1/sensor/%2/%3/config")
                                  .arg(settings.discoveryPrefix, DeviceId(probe.serial), QLatin1String(q.key));
        messages.append({topic, QJsonDocument(SensorConfig(settings, probe, q)).toJson(QJsonDocument::Compact)});
    }
    return messages;
}

}  // namespace kestrel::monitor
