#pragma once
// A real MQTT broker (Debian's mosquitto) for tests and benchmarks, on
// 127.0.0.1 and a free port, and a real subscriber that collects what it
// receives. Every wait is woken by an event (the broker's output, a message
// arriving) with a deadline as the only timer.

#include "support/wait_until.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>

struct mosquitto;
struct mosquitto_message;

namespace kestrel::test {


class MosquittoBroker {
public:
    static constexpr int kDeadlineMs = 10000;

    // With a user, anonymous clients are refused and only that user's password is taken.
    explicit MosquittoBroker(const QString& user = QString(), const QString& password = QString());
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Makes the listener TLS only, with a certificate for 127.0.0.1 signed by
    // a CA of its own, whose file CaFile() names. Before Start().
    bool EnableTls();
    QString CaFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }

    // Starts the broker and waits until it listens; again on the same port
    // after Stop(), with the sessions and retained messages it saved.
    bool Start();
    // Ends it as a service manager would (SIGTERM) and waits for its exit.
    bool Stop();

    bool IsRunning() const { return process_.state() == QProcess::Running; }
    int Port() const { return port_; }
    QString Log() const { return log_; }

private:
    bool WriteConfig();

    QTemporaryDir dir_;
    QProcess process_;
    int portLock_ = -1;  // held while this broker may listen on port_
    int port_ = 0;
    QString log_;
    QStringList listenerLines_;  // settings of the listener beside its address
    bool configured_ = false;
};

// A subscriber with a session the broker keeps across its own restart
// (clean session off), so a broker stop loses nothing on this side either.
// It receives at QoS 0 so the broker never redelivers to it: whatever arrives
// twice was published twice.
class MqttSubscriber : public QObject {
    Q_OBJECT
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    MqttSubscriber(int port, const QStringList& topics, const QString& clientId = QStringLiteral("test-subscriber"));
    ~MqttSubscriber() override;

    bool WaitConnected(int timeoutMs = MosquittoBroker::kDeadlineMs);
    bool WaitFor(const std::function<bool(const QVector<Message>&)>& done,
                 int timeoutMs = MosquittoBroker::kDeadlineMs);
    QVector<Message> Messages() const;
    QVector<Message> On(const QString& topic) const;

private:
    static void OnConnect(struct mosquitto*, void* self, int rc);
    static void OnSubscribe(struct mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnMessage(struct mosquitto*, void* self, const mosquitto_message* message);

    QStringList topics_;
    struct mosquitto* mosq_ = nullptr;
    mutable QMutex mutex_;
    QVector<Message> messages_;
    int subscriptions_ = 0;
};

}  // namespace kestrel::test
