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
    const char* key;    // component id within the device, end of the unique id
    const char* field;  // field of the state payload
    const char* name;
    QString unit;
    const char* deviceClass;  // nullptr: Home Assistant has none for it
    bool diagnostic;
};

const Quantity kRnA{"rn_a", "rn_a_bq_m3", "Radon (A)", kBecquerel, nullptr, false};
const Quantity kRnAC{"rn_ac", "rn_ac_bq_m3", "Radon (AC)", kBecquerel, nullptr, false};
const Quantity kClimate[] = {
    {"temperature", "temperature_c", "Temperature", QStringLiteral("°C"), "temperature", false},
    {"humidity", "humidity_pct", "Humidity", QStringLiteral("%"), "humidity", false},
    {"battery", "battery_mv", "Battery", QStringLiteral("mV"), "voltage", true},
};
// The keys of the sensors published one by one before, whose retained
// configurations are cleared.
const char* const kFormerSensorKeys[] = {"rn_a", "rn_ac", "temperature", "humidity", "battery"};

template <typename T>
QJsonValue Value(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString DeviceId(const QString& serial)
{
    return QStringLiteral("kestrelgauge_") + TopicSerial(serial);
}

// The device code as the probe pads it, sometimes followed by the firmware:
// the model is the code alone.
QString ModelOf(const archive::ProbeIdentity& probe)
{
    QString model = probe.deviceCode;
    model.remove(QChar(0));
    model = model.simplified();
    const QString firmware = probe.firmware.simplified();
    if (!firmware.isEmpty() && model.endsWith(QLatin1Char(' ') + firmware))
        model.chop(firmware.size() + 1);
    return model.trimmed();
}

QJsonObject Device(const archive::ProbeIdentity& probe)
{
    QJsonObject device{{"identifiers", QJsonArray{DeviceId(probe.serial)}},
                       {"name", QStringLiteral("%1 %2").arg(kProduct, probe.serial)},
                       {"manufacturer", kProduct},
                       {"serial_number", probe.serial}};
    const QString model = ModelOf(probe);
    if (!model.isEmpty())
        device.insert(QStringLiteral("model"), model);
    if (!probe.firmware.trimmed().isEmpty())
        device.insert(QStringLiteral("sw_version"), probe.firmware.trimmed());
    return device;
}

QJsonObject Origin()
{
    return {{"name", kProduct}, {"sw_version", QStringLiteral(KESTREL_VERSION)}};
}

QJsonObject Component(const MqttSettings& settings, const archive::ProbeIdentity& probe, const Quantity& q,
                      const QString& valueTemplate)
{
    const QString uniqueId = DeviceId(probe.serial) + QLatin1Char('_') + QLatin1String(q.key);
    QJsonObject config{{"platform", "sensor"},
                       {"name", QLatin1String(q.name)},
                       {"unique_id", uniqueId},
                       // Entity ids are lower case; a serial need not be.
                       {"default_entity_id", (QStringLiteral("sensor.") + uniqueId).toLower()},
                       {"value_template", valueTemplate},
                       {"unit_of_measurement", q.unit},
                       {"state_class", "measurement"},
                       {"expire_after", settings.expireAfterSeconds}};
    if (q.deviceClass)
        config.insert(QStringLiteral("device_class"), QLatin1String(q.deviceClass));
    if (q.diagnostic)
        config.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    return config;
}

QString FieldTemplate(const char* field)
{
    return QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(field));
}

// Only what the probe measures: at 19200 Bd a probe measures by the one
// method its settings select, so it has one radon sensor showing whichever
// of the two fields carries the value.
QJsonObject Components(const MqttSettings& settings, const archive::ProbeIdentity& probe)
{
    QJsonObject components;
    if (probe.linkBaud == 19200) {
        const Quantity radon{"rn", "rn_a_bq_m3", "Radon", kBecquerel, nullptr, false};
        components.insert(QLatin1String(radon.key),
                          Component(settings, probe, radon,
                                    QStringLiteral("{{ value_json.rn_a_bq_m3 if value_json.rn_a_bq_m3 is not none "
                                                   "else value_json.rn_ac_bq_m3 }}")));
    } else {
        for (const Quantity* q : {&kRnA, &kRnAC})
            components.insert(QLatin1String(q->key), Component(settings, probe, *q, FieldTemplate(q->field)));
    }
    for (const Quantity& q : kClimate)
        components.insert(QLatin1String(q.key), Component(settings, probe, q, FieldTemplate(q.field)));
    return components;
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
    for (const Quantity* q : {&kRnA, &kRnAC})
        units.insert(QLatin1String(q->field), q->unit);
    for (const Quantity& q : kClimate)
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
    // Home Assistant's migration from per-sensor to device discovery: the
    // former topics say "migrate", so the entities keep their ids, names and
    // areas when the device's configuration takes them over. An empty
    // payload would delete them.
    for (const char* key : kFormerSensorKeys)
        messages.append({QStringLiteral("%1/sensor/%2/%3/config")
                             .arg(settings.discoveryPrefix, DeviceId(probe.serial), QLatin1String(key)),
                         QByteArrayLiteral(R"({"migrate_discovery":true})")});
    const QJsonObject config{{"device", Device(probe)},
                             {"origin", Origin()},
                             {"state_topic", StateTopic(settings, probe.serial)},
                             {"availability_topic", AvailabilityTopic(settings, probe.serial)},
                             {"qos", 1},
                             {"components", Components(settings, probe)}};
    messages.append({DeviceDiscoveryTopic(settings, probe.serial), QJsonDocument(config).toJson(QJsonDocument::Compact)});
    return messages;
}

QString DeviceDiscoveryTopic(const MqttSettings& settings, const QString& serial)
{
    return QStringLiteral("%1/device/%2/config").arg(settings.discoveryPrefix, DeviceId(serial));
}

}  // namespace kestrel::monitor
