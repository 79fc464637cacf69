#include "support/mosquitto_broker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTimer>

#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrel::test {

namespace {

const QString kBroker = QStringLiteral("/usr/sbin/mosquitto");
const QString kPasswordTool = QStringLiteral("/usr/bin/mosquitto_passwd");

// Brokers of tests running side by side must never share a port: a broker
// stopped on purpose leaves its port free, and a client reconnecting to it
// would reach another test's broker. Ports come from below the system's
// range for throwaway sockets, and a lock file held while the broker lives
// keeps every other test process off the port.
constexpr int kFirstPort = 20000;
constexpr int kPortCount = 12000;

bool Bindable(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

int ReservePort(int* lock)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("kestrel-test-ports"));
    QDir().mkpath(folder);
    const int start = int(QRandomGenerator::global()->bounded(kPortCount));
    for (int i = 0; i < kPortCount; ++i) {
        const int port = kFirstPort + (start + i) % kPortCount;
        const QByteArray path = QDir(folder).filePath(QString::number(port)).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && Bindable(port)) {
            *lock = fd;
            return port;
        }
        ::close(fd);
    }
    return 0;
}

void WakeWaiters(QObject* context)
{
    QMetaObject::invokeMethod(context, [] {}, Qt::QueuedConnection);
}

}  // namespace

MosquittoBroker::MosquittoBroker(const QString& user, const QString& password) : port_(ReservePort(&portLock_))
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    configured_ = dir_.isValid() && port_ > 0;
    if (configured_ && user.isEmpty()) {
        listenerLines_ << QStringLiteral("allow_anonymous true");
    } else if (configured_) {
        const QString passwords = dir_.filePath(QStringLiteral("passwords"));
        QFile(passwords).open(QIODevice::WriteOnly);
        configured_ = QProcess::execute(kPasswordTool, {QStringLiteral("-b"), passwords, user, password}) == 0;
        listenerLines_ << QStringLiteral("allow_anonymous false") << QStringLiteral("password_file %1").arg(passwords);
    }
    configured_ = configured_ && WriteConfig();
}

MosquittoBroker::~MosquittoBroker()
{
    if (IsRunning()) {
        process_.kill();
        process_.waitForFinished(kDeadlineMs);
    }
    if (portLock_ >= 0)
        ::close(portLock_);
}

bool MosquittoBroker::WriteConfig()
{
    QStringList lines{QStringLiteral("listener %1 127.0.0.1").arg(port_)};
    lines << listenerLines_
          << QStringLiteral("persistence true") << QStringLiteral("persistence_location %1/").arg(dir_.path())
          << QStringLiteral("queue_qos0_messages true")
          << QStringLiteral("log_dest stderr")  // unbuffered, unlike stdout into a pipe
          << QStringLiteral("log_type error") << QStringLiteral("log_type warning")
          << QStringLiteral("log_type notice") << QStringLiteral("log_type information");
    // Started as root it would change to its own user, who cannot write the
    // temporary folder; as anybody else this line changes nothing.
    if (const passwd* me = ::getpwuid(::getuid()))
        lines << QStringLiteral("user %1").arg(QString::fromLocal8Bit(me->pw_name));
    QFile config(dir_.filePath(QStringLiteral("mosquitto.conf")));
    return config.open(QIODevice::WriteOnly)
        && config.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) > 0;
}

bool MosquittoBroker::EnableTls()
{
    const auto file = [this](const char* name) { return dir_.filePath(QLatin1String(name)); };
    QFile extensions(file("server.ext"));
    if (!configured_ || !extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=IP:127.0.0.1\n") <= 0)
        return false;
    extensions.close();
    const QString openssl = QStringLiteral("openssl");
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const QList<QStringList> steps{
        QStringList{"req", "-x509"} + ecKey + QStringList{"-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2", "-subj", "/CN=kestrelGAUGE test CA"},
        QStringList{"req"} + ecKey + QStringList{"-keyout", file("server.key"), "-out", file("server.csr"), "-subj", "/CN=127.0.0.1"},
        QStringList{"x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey", file("ca.key"),
                    "-CAcreateserial", "-out", file("server.pem"), "-days", "2", "-extfile", file("server.ext")},
    };
    for (const QStringList& step : steps) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(openssl, step);
        if (!tool.waitForFinished(kDeadlineMs) || tool.exitCode() != 0)
            return false;
    }
    listenerLines_ << QStringLiteral("cafile %1").arg(file("ca.pem"))
                   << QStringLiteral("certfile %1").arg(file("server.pem"))
                   << QStringLiteral("keyfile %1").arg(file("server.key"));
    return WriteConfig();
}

bool MosquittoBroker::Start()
{
    if (!configured_)
        return false;
    if (IsRunning())
        return true;
    log_.clear();
    process_.start(kBroker, {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    // It says "running" once its listener is open.
    return WaitUntil(
               [this] {
                   log_ += QString::fromLocal8Bit(process_.readAll());
                   return log_.contains(QLatin1String(" running")) || process_.state() == QProcess::NotRunning;
               },
               kDeadlineMs)
        && IsRunning();
}

bool MosquittoBroker::Stop()
{
    // A SIGTERM that comes while the broker is still entering its main loop
    // is forgotten by it, so the signal is repeated until it ends.
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, &process_, &QProcess::terminate);
    repeat.start(500);
    process_.terminate();
    return WaitUntil([this] { return process_.state() == QProcess::NotRunning; }, kDeadlineMs);
}

MqttSubscriber::MqttSubscriber(int port, const QStringList& topics, const QString& clientId) : topics_(topics)
{
    mosquitto_lib_init();
    mosq_ = mosquitto_new(clientId.toUtf8().constData(), false, this);
    mosquitto_connect_callback_set(mosq_, &MqttSubscriber::OnConnect);
    mosquitto_subscribe_callback_set(mosq_, &MqttSubscriber::OnSubscribe);
    mosquitto_message_callback_set(mosq_, &MqttSubscriber::OnMessage);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 60);
    mosquitto_loop_start(mosq_);
}

MqttSubscriber::~MqttSubscriber()
{
    // The goodbye ends the library's loop, which is then joined. Cancelling
    // its thread instead (force) could stop it inside a message callback,
    // after the library allocated the message and before it freed it.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

// Callbacks run in the library's thread; each wakes the test's event loop.
void MqttSubscriber::OnConnect(struct mosquitto* mosq, void* self, int rc)
{
    if (rc != 0)
        return;
    for (const QString& topic : static_cast<MqttSubscriber*>(self)->topics_)
        mosquitto_subscribe(mosq, nullptr, topic.toUtf8().constData(), 0);
}

void MqttSubscriber::OnSubscribe(struct mosquitto*, void* self, int, int, const int*)
{
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    {
        QMutexLocker lock(&subscriber->mutex_);
        ++subscriber->subscriptions_;
    }
    WakeWaiters(subscriber);
}

void MqttSubscriber::OnMessage(struct mosquitto*, void* self, const mosquitto_message* message)
{
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    {
        QMutexLocker lock(&subscriber->mutex_);
        subscriber->messages_.append({QString::fromUtf8(message->topic),
                                      QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                                      message->retain});
    }
    WakeWaiters(subscriber);
}

bool MqttSubscriber::WaitConnected(int timeoutMs)
{
    return WaitUntil(
        [this] {
            QMutexLocker lock(&mutex_);
            return subscriptions_ >= topics_.size();
        },
        timeoutMs);
}

bool MqttSubscriber::WaitFor(const std::function<bool(const QVector<Message>&)>& done, int timeoutMs)
{
    return WaitUntil([&] { return done(Messages()); }, timeoutMs);
}

QVector<MqttSubscriber::Message> MqttSubscriber::Messages() const
{
    QMutexLocker lock(&mutex_);
    return messages_;
}

QVector<MqttSubscriber::Message> MqttSubscriber::On(const QString& topic) const
{
    QVector<Message> found;
    for (const Message& message : Messages())
        if (message.topic == topic)
            found.append(message);
    return found;
}

}  // namespace kestrel::test
