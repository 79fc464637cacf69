#pragma once
// Where and how the monitor reaches its MQTT broker. Read from the [mqtt]
// group of the monitor's INI file, or from a bare broker address given on the
// command line. The password is kept for the connection alone: Describe(),
// the only text meant for a log, leaves it out.

#include <QString>

#include <chrono>
#include <optional>

class QSettings;

namespace kestrel::monitor {

struct MqttSettings {
    QString host;  // empty: no broker, nothing is published
    int port = 1883;
    bool tls = false;
    QString caFile;  // PEM file of the CA that signed the broker's certificate
    QString username;
    QString password;
    QString clientId;  // each probe connects as "<clientId>-<serial>", by default "kestrelgauge-<serial>"
    QString baseTopic = QStringLiteral("kestrelgauge");
    bool discovery = false;  // Home Assistant MQTT discovery messages
    QString discoveryPrefix = QStringLiteral("homeassistant");
    std::chrono::seconds queueMaxAge{std::chrono::hours(24 * 7)};  // readings older than this are dropped unsent
    int keepaliveSeconds = 60;
    int reconnectMaxSeconds = 30;  // longest wait between two connection attempts
    std::chrono::seconds failureRepeatEvery{600};  // the same broker failure is logged again after this
    std::chrono::seconds dropReportEvery{60};
    // Home Assistant shows a sensor unavailable when no reading came for this
    // long (a monitor that hangs with its connection open); longer than a
    // download of a full probe memory, which pauses the live readings.
    int expireAfterSeconds = 900;      // readings dropped from the queue are counted this long

    bool Enabled() const { return !host.isEmpty(); }

    // "mqtts://broker.lan:8883 as user monitor": host, port and user, never the password.
    QString Describe() const;

    // mqtt://HOST[:PORT] or mqtts://HOST[:PORT], optionally with a user name
    // (mqtt://user@HOST). A password is refused: it belongs in the config file.
    static std::optional<MqttSettings> FromUrl(const QString& url, QString* error = nullptr);

    // The [mqtt] group of the INI file (the function enters the group itself).
    // Keys: url, host, port, tls, ca_file, username, password, client_id,
    // base_topic, ha_discovery, discovery_prefix, queue_days, keepalive.
    // A file without the group gives settings that are not Enabled().
    static std::optional<MqttSettings> FromIni(QSettings& ini, QString* error = nullptr);
};

}  // namespace kestrel::monitor
