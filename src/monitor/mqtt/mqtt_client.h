#pragma once
// A thin Qt wrapper of one libmosquitto connection. The library runs its own
// network thread (connecting, reconnecting with a growing delay, resending
// unacknowledged QoS 1 messages after a reconnect); its callbacks are passed
// to the thread that owns this object as queued calls, so everything a
// caller sees happens in its own thread.
//
// A connection has exactly one last will, so the monitor opens one
// connection per probe: the will is that probe's "offline".

#include "monitor/mqtt/mqtt_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

struct mosquitto;

namespace kestrel::monitor {

class MqttClient : public QObject {
    Q_OBJECT
public:
    struct Will {
        QString topic;
        QByteArray payload;
        bool retain = true;
    };

    MqttClient(const MqttSettings& settings, const QString& clientId, const Will& will, QObject* parent = nullptr);
    // Without Stop() first, the socket is closed without a goodbye, so the
    // broker publishes the will, as it would for a crash.
    ~MqttClient() override;
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Starts connecting in the background; false (with the reason) only for
    // settings the library refuses. An unreachable broker is retried.
    bool Start(QString* error);

    // A QoS 1 publish. Returns its message id, or -1 when the library refused
    // it. While the connection is down a message is kept by the library and
    // sent once it is back, so its id stays valid.
    int Publish(const QString& topic, const QByteArray& payload, bool retain);

    // Says goodbye to the broker (the will is not published); disconnected()
    // with expected = true follows once the connection is closed, or at once
    // when there was none.
    void Stop();

    bool IsConnected() const { return connected_; }

signals:
    void connected();
    // expected: after Stop(); otherwise the connection was lost or refused.
    void disconnected(bool expected, const QString& reason);
    // The broker refused the connection (wrong password, unknown client...).
    void refused(const QString& reason);
    // The broker acknowledged the message with this id.
    void published(int mid);

private:
    static void OnConnect(struct mosquitto*, void* self, int rc);
    static void OnDisconnect(struct mosquitto*, void* self, int rc);
    static void OnPublish(struct mosquitto*, void* self, int mid);
    bool Configure(QString* error);
    void HandleConnect(int rc);
    void HandleDisconnect(int rc);

    MqttSettings settings_;
    QString clientId_;
    Will will_;
    struct mosquitto* mosq_ = nullptr;
    bool looping_ = false;
    bool connected_ = false;
};

}  // namespace kestrel::monitor
