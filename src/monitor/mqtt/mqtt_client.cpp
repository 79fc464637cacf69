#include "monitor/mqtt/mqtt_client.h"

#include <mosquitto.h>

#include <algorithm>
#include <mutex>

namespace kestrel::monitor {

namespace {

constexpr int kQos = 1;
constexpr int kFirstReconnectDelaySeconds = 1;
// The system's CA store, for mqtts:// without a CA file of its own.
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

bool Check(int rc, const char* what, QString* error)
{
    if (rc == MOSQ_ERR_SUCCESS)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(mosquitto_strerror(rc)));
    return false;
}

}  // namespace

MqttClient::MqttClient(const MqttSettings& settings, const QString& clientId, const Will& will, QObject* parent)
    : QObject(parent), settings_(settings), clientId_(clientId), will_(will)
{
    InitLibraryOnce();
    mosq_ = mosquitto_new(clientId_.toUtf8().constData(), true, this);
}

MqttClient::~MqttClient()
{
    if (!mosq_)
        return;
    if (looping_)
        mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

bool MqttClient::Configure(QString* error)
{
    const QByteArray willTopic = will_.topic.toUtf8();
    if (!Check(mosquitto_will_set(mosq_, willTopic.constData(), int(will_.payload.size()), will_.payload.constData(),
                                  kQos, will_.retain),
               "last will", error))
        return false;
    if (!settings_.username.isEmpty()
        && !Check(mosquitto_username_pw_set(mosq_, settings_.username.toUtf8().constData(),
                                            settings_.password.isEmpty() ? nullptr : settings_.password.toUtf8().constData()),
                  "user name", error))
        return false;
    if (settings_.tls) {
        const QByteArray caFile = settings_.caFile.toLocal8Bit();
        if (!Check(mosquitto_tls_set(mosq_, caFile.isEmpty() ? nullptr : caFile.constData(),
                                     caFile.isEmpty() ? kSystemCaPath : nullptr, nullptr, nullptr, nullptr),
                   "TLS", error))
            return false;
    }
    mosquitto_reconnect_delay_set(mosq_, kFirstReconnectDelaySeconds,
                                  std::max(kFirstReconnectDelaySeconds, settings_.reconnectMaxSeconds), true);
    mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttClient::OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttClient::OnPublish);
    return true;
}

bool MqttClient::Start(QString* error)
{
    if (!mosq_)
        return Check(MOSQ_ERR_NOMEM, "client", error);
    if (looping_)
        return true;
    if (!Configure(error))
        return false;
    // With the network thread running first, the library connects in that
    // thread (name lookup included) and keeps trying while the broker is
    // down; connecting first would give up after one refused attempt.
    if (!Check(mosquitto_loop_start(mosq_), "network thread", error))
        return false;
    looping_ = true;
    return Check(mosquitto_connect_async(mosq_, settings_.host.toUtf8().constData(), settings_.port,
                                         settings_.keepaliveSeconds),
                 "connect", error);
}

int MqttClient::Publish(const QString& topic, const QByteArray& payload, bool retain)
{
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.toUtf8().constData(), int(payload.size()),
                                     payload.constData(), kQos, retain);
    return rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN ? mid : -1;
}

void MqttClient::Stop()
{
    // With a connection, the network thread reports its end.
    if (mosq_ && looping_ && mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS)
        return;
    connected_ = false;
    QMetaObject::invokeMethod(this, [this] { emit disconnected(true, QString()); }, Qt::QueuedConnection);
}

// The callbacks run in the library's network thread.
void MqttClient::OnConnect(struct mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(client, [client, rc] { client->HandleConnect(rc); }, Qt::QueuedConnection);
}

void MqttClient::OnDisconnect(struct mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(client, [client, rc] { client->HandleDisconnect(rc); }, Qt::QueuedConnection);
}

void MqttClient::OnPublish(struct mosquitto*, void* self, int mid)
{
    auto* client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(client, [client, mid] { emit client->published(mid); }, Qt::QueuedConnection);
}

void MqttClient::HandleConnect(int rc)
{
    if (rc != 0) {
        emit refused(QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    connected_ = true;
    emit connected();
}

void MqttClient::HandleDisconnect(int rc)
{
    const bool was = connected_;
    connected_ = false;
    if (was || rc == 0)
        emit disconnected(rc == 0, rc == 0 ? QString() : QString::fromUtf8(mosquitto_strerror(rc)));
}

}  // namespace kestrel::monitor
