#pragma once
// A thin Qt wrapper of one libmosquitto connection. A network thread of its
// own connects, reconnects with a delay that doubles up to the longest set
// (TLS or not), and says in plain words why each attempt failed; the library
// resends unacknowledged QoS 1 messages after a reconnect. What the network
// thread learns is passed to the thread that owns this object as queued
// calls, so everything a caller sees happens in its own thread.
//
// A connection has exactly one last will, so the monitor opens one
// connection per probe: the will is that probe's "offline".

#include "monitor/mqtt/mqtt_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    // An attempt to connect failed; reason says why in plain words ("nothing
    // listens on broker.lan:1883", "not authorised: ...", ...). Another
    // attempt follows after the back-off delay.
    void failed(const QString& reason);
    // The broker acknowledged the message with this id.
    void published(int mid);

private:
    static void OnConnect(struct mosquitto*, void* self, int rc);
    static void OnPublish(struct mosquitto*, void* self, int mid);
    bool Configure(QString* error);
    void NetworkLoop();
    // One attempt: connects and serves the connection until it ends. The
    // library's result code, and whether the broker accepted the connection.
    int Attempt(bool first, bool* accepted);
    QString Why(int rc, int savedErrno, bool accepted);
    bool Pause(int seconds);
    void HandleConnected();
    void HandleEnded(bool accepted, const QString& reason);

    MqttSettings settings_;
    QString clientId_;
    Will will_;
    struct mosquitto* mosq_ = nullptr;
    std::thread network_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> quit_{false};     // end the network thread, without a goodbye
    std::atomic<bool> goodbye_{false};  // Stop() was asked: end after the goodbye
    std::atomic<int> connack_{-1};      // the broker's answer to the attempt under way
    bool connected_ = false;
    bool closed_ = false;  // disconnected(true) was emitted
};

}  // namespace kestrel::monitor
