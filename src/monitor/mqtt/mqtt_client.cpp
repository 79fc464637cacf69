#include "monitor/mqtt/mqtt_client.h"

#include "monitor/mqtt/tls_check.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

namespace kestrel::monitor {

namespace {

constexpr int kQos = 1;
constexpr int kFirstReconnectDelaySeconds = 1;
// How long one turn of the network loop waits for the socket: the longest a
// destructor waits for the network thread to notice.
constexpr int kLoopWaitMs = 100;
// An attempt the broker has not answered (CONNACK) in this long has failed.
constexpr int kAnswerWithinSeconds = 20;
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

// A connection that failed before the broker answered. With TLS the library
// goes on waiting on a socket whose connect() was refused at once (it only
// gives up at the keep-alive), so the socket itself is asked: hung up, with
// the error of its connect.
int SocketFailed(int socket, int connectErrno)
{
    if (socket < 0)
        return 0;
    pollfd p{socket, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & (POLLHUP | POLLERR)) == 0)
        return 0;
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0)
        return error;
    return connectErrno != 0 && connectErrno != EINPROGRESS ? connectErrno : 0;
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
    quit_ = true;
    wake_.notify_all();
    if (network_.joinable())
        network_.join();
    if (mosq_)
        mosquitto_destroy(mosq_);  // closes the socket without a goodbye: the broker sends the will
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
    mosquitto_threaded_set(mosq_, true);
    mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
    mosquitto_publish_callback_set(mosq_, &MqttClient::OnPublish);
    return true;
}

bool MqttClient::Start(QString* error)
{
    if (!mosq_)
        return Check(MOSQ_ERR_NOMEM, "client", error);
    if (network_.joinable())
        return true;
    if (!Configure(error))
        return false;
    // Name lookup and connecting block: they happen in the network thread.
    network_ = std::thread(&MqttClient::NetworkLoop, this);
    return true;
}

// Connects, serves the connection, and after each end waits before the next
// attempt: 1 s, doubling up to the longest delay set, and 1 s again once a
// connection was accepted.
void MqttClient::NetworkLoop()
{
    const int longest = std::max(kFirstReconnectDelaySeconds, settings_.reconnectMaxSeconds);
    int delay = kFirstReconnectDelaySeconds;
    for (bool first = true; !quit_; first = false) {
        bool accepted = false;
        const int rc = Attempt(first, &accepted);
        const int savedErrno = errno;
        if (quit_ || goodbye_)
            break;
        const QString reason = Why(rc, savedErrno, accepted);
        QMetaObject::invokeMethod(this, [this, accepted, reason] { HandleEnded(accepted, reason); },
                                  Qt::QueuedConnection);
        if (accepted)
            delay = kFirstReconnectDelaySeconds;
        if (!Pause(delay))
            break;
        delay = std::min(delay * 2, longest);
    }
    if (goodbye_ && !quit_)
        QMetaObject::invokeMethod(this, [this] { HandleEnded(true, QString()); }, Qt::QueuedConnection);
}

int MqttClient::Attempt(bool first, bool* accepted)
{
    connack_ = -1;
    errno = 0;
    int rc = first ? mosquitto_connect_async(mosq_, settings_.host.toUtf8().constData(), settings_.port,
                                             settings_.keepaliveSeconds)
                   : mosquitto_reconnect_async(mosq_);
    const int connectErrno = errno;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerWithinSeconds);
    while (rc == MOSQ_ERR_SUCCESS && !quit_) {
        rc = mosquitto_loop(mosq_, kLoopWaitMs, 1);
        *accepted = *accepted || connack_ == 0;
        if (rc != MOSQ_ERR_SUCCESS || *accepted)
            continue;
        if (const int error = SocketFailed(mosquitto_socket(mosq_), connectErrno)) {
            errno = error;
            rc = MOSQ_ERR_ERRNO;
        } else if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            rc = MOSQ_ERR_ERRNO;
        }
    }
    if (rc != MOSQ_ERR_SUCCESS && !*accepted)
        mosquitto_disconnect(mosq_);  // closes what is left of the attempt before the next
    return rc;
}

bool MqttClient::Pause(int seconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return quit_ || goodbye_; });
}

// The cause of an attempt's end in the words of someone setting up a broker.
QString MqttClient::Why(int rc, int savedErrno, bool accepted)
{
    const QString where = QStringLiteral("%1:%2").arg(settings_.host).arg(settings_.port);
    if (connack_ > 0)
        return QStringLiteral("%1 refused the connection: %2")
            .arg(where, QString::fromUtf8(mosquitto_connack_string(connack_)));
    if (accepted)
        return QStringLiteral("the connection to %1 was lost (%2)")
            .arg(where, QString::fromUtf8(rc == MOSQ_ERR_ERRNO ? std::strerror(savedErrno) : mosquitto_strerror(rc)));
    if (rc == MOSQ_ERR_EAI)
        return QStringLiteral("host %1 not found").arg(settings_.host);
    if (rc == MOSQ_ERR_TLS || (rc == MOSQ_ERR_ERRNO && savedErrno == EPROTO) || settings_.tls) {
        const QString tls = DiagnoseTls(settings_.host, settings_.port, settings_.caFile,
                                        settings_.caFile.isEmpty() ? QLatin1String(kSystemCaPath) : QString());
        if (!tls.isEmpty())
            return tls;
    }
    if (rc == MOSQ_ERR_ERRNO) {
        switch (savedErrno) {
        case ECONNREFUSED:
            return QStringLiteral("nothing listens on %1 (connection refused)").arg(where);
        case ETIMEDOUT:
            return QStringLiteral("%1 does not answer (timed out)").arg(where);
        case ECONNRESET:
            if (!settings_.tls)
                return QStringLiteral("%1 closed the connection before answering: does that port expect TLS (mqtts://)?")
                    .arg(where);
            break;
        case EHOSTUNREACH:
        case ENETUNREACH:
            return QStringLiteral("%1 cannot be reached (%2)").arg(where, QString::fromUtf8(std::strerror(savedErrno)));
        default:
            break;
        }
        return QStringLiteral("cannot connect to %1 (%2)").arg(where, QString::fromUtf8(std::strerror(savedErrno)));
    }
    if (rc == MOSQ_ERR_CONN_LOST && !settings_.tls)
        return QStringLiteral("%1 closed the connection before answering: does that port expect TLS (mqtts://)?")
            .arg(where);
    return QStringLiteral("cannot connect to %1 (%2)").arg(where, QString::fromUtf8(mosquitto_strerror(rc)));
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
    if (goodbye_.exchange(true))
        return;
    wake_.notify_all();
    // With a connection, the network thread reports its end after the goodbye.
    if (network_.joinable() && connected_ && mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS)
        return;
    quit_ = true;
    wake_.notify_all();
    QMetaObject::invokeMethod(this, [this] { HandleEnded(true, QString()); }, Qt::QueuedConnection);
}

// The callbacks run in the network thread.
void MqttClient::OnConnect(struct mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    client->connack_ = rc;
    if (rc == 0)
        QMetaObject::invokeMethod(client, [client] { client->HandleConnected(); }, Qt::QueuedConnection);
}

void MqttClient::OnPublish(struct mosquitto*, void* self, int mid)
{
    auto* client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(client, [client, mid] { emit client->published(mid); }, Qt::QueuedConnection);
}

void MqttClient::HandleConnected()
{
    connected_ = true;
    emit connected();
}

// expected: the goodbye was said; otherwise the attempt failed or the
// connection was lost, and reason says why.
void MqttClient::HandleEnded(bool accepted, const QString& reason)
{
    if (goodbye_ && (!reason.isEmpty() || closed_))
        return;
    const bool was = connected_;
    connected_ = false;
    if (goodbye_) {
        closed_ = true;
        emit disconnected(true, QString());
    }
    else if (was || accepted)
        emit disconnected(false, reason);
    else
        emit failed(reason);
}

}  // namespace kestrel::monitor
