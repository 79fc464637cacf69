#pragma once
// The topics and payloads the monitor publishes for a probe:
//   <base>/<serial>/state         one JSON object a reading
//   <base>/<serial>/availability  "online" / "offline", retained
//   <prefix>/device/kestrelgauge_<serial>/config
//                                 Home Assistant device discovery, retained
// A serial goes into a topic with every character other than letters, digits,
// '-' and '_' replaced by '_', so no serial can reach into another topic.

#include "archive/archive_types.h"
#include "monitor/mqtt/mqtt_settings.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace kestrel::monitor {

struct MqttMessage {
    QString topic;
    QByteArray payload;
};

inline const QString kOnline = QStringLiteral("online");
inline const QString kOffline = QStringLiteral("offline");

QString TopicSerial(const QString& serial);
QString StateTopic(const MqttSettings& settings, const QString& serial);
QString AvailabilityTopic(const MqttSettings& settings, const QString& serial);

// {"time": ISO 8601 with offset, "serial", "rn_a_bq_m3", "rn_ac_bq_m3",
//  "temperature_c", "humidity_pct", "battery_mv", "units": {field: unit}};
// a value the reading lacks is null.
QByteArray StatePayload(const archive::ProbeIdentity& probe, const archive::LiveReading& reading);

// One retained configuration for the probe, its sensors as the components
// of one device (only what the probe measures), preceded by empty payloads
// that clear the configurations once published sensor by sensor
// (<prefix>/sensor/kestrelgauge_<serial>/<quantity>/config), so no
// duplicate entities remain.
QVector<MqttMessage> DiscoveryMessages(const MqttSettings& settings, const archive::ProbeIdentity& probe);
QString DeviceDiscoveryTopic(const MqttSettings& settings, const QString& serial);

}  // namespace kestrel::monitor
