#pragma once
// Publishes one probe to the broker: its availability (with a last will), its
// discovery messages when enabled, and every reading in the order taken.
//
// A reading is first written to the on-disk queue and leaves it only when
// the broker acknowledged it, so a broker that is away, or a monitor that
// restarts, loses nothing; a reading goes out twice only when its
// acknowledgement never came. A damaged queue file is set aside by the
// queue; what it lost of the probe's readings since the newest acknowledged
// one is queued again from the archive, which holds every reading. Used from
// one thread (the one it lives in).

#include "archive/archive_types.h"
#include "monitor/mqtt/mqtt_client.h"
#include "monitor/mqtt/mqtt_settings.h"
#include "monitor/mqtt/reading_queue.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>

namespace kestrel::monitor {

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    // queuePath: the database file holding the queue; formerQueuePath: the
    // archive file, whose queued messages (of earlier versions) move there and
    // whose readings refill a queue rebuilt after damage.
    MqttPublisher(const MqttSettings& settings, const QString& queuePath, const QString& formerQueuePath = QString(),
                  QObject* parent = nullptr);
    // Without Offline() first the broker publishes the will ("offline").
    ~MqttPublisher() override;

    // False when the queue could not be opened (the reason went to event()).
    bool IsReady() const { return queue_.IsOpen(); }
    const Failure& LastFailure() const { return queue_.LastFailure(); }

    // The probe is there: connect (once) as that probe and, on every
    // (re)connection, announce it and send what is queued.
    void Online(const archive::ProbeIdentity& probe);
    void Reading(const archive::ProbeIdentity& probe, const archive::LiveReading& reading);
    // Publishes "offline" and closes the connection; closed() follows.
    void Offline();

    bool IsConnected() const { return client_ && client_->IsConnected(); }
    // Readings of the current probe not yet acknowledged by the broker.
    qint64 Pending() { return queue_.Count(serial_); }
    // When the oldest of them was taken; invalid when none waits.
    QDateTime OldestPending() { return queue_.Oldest(serial_); }
    // Since when the broker is connected, or down (first failed attempt or loss).
    QDateTime StateSince() const { return stateSince_; }
    // Why the broker is down, as last logged; empty while connected.
    QString DownBecause() const { return downBecause_; }

signals:
    // One line for the monitor's log: "broker connected", "broker lost: ...",
    // "broker down: ...", "queue full: dropped N oldest readings", ...; fields
    // carry its values for a JSON log, and name says what happened.
    void event(const QString& line, const QVariantMap& fields, const QString& name);
    // Every queued reading of the probe was acknowledged.
    void drained();
    // After Offline(): the connection is closed.
    void closed();

private:
    void StartClient();
    void Announce();
    void SendQueued();
    void Acknowledge(int mid);
    void RemoveAcknowledged();
    void DropExpired(const QString& serial);
    void ReportDropped();
    void FollowQueueRebuild();
    qint64 RequeueFromArchive(const QDateTime& deliveredUpTo);
    void ReportQueueFailure();
    void BrokerDown(const QString& reason, bool lost);
    void Report(const QString& name, const QString& line, const QVariantMap& fields = {});

    MqttSettings settings_;
    ReadingQueue queue_;
    archive::ProbeIdentity probe_;
    QString serial_;
    std::unique_ptr<MqttClient> client_;
    struct Sent {
        qint64 id = 0;       // in the queue
        qint64 takenMs = 0;  // when the reading was taken
    };
    QHash<int, Sent> inFlight_;    // message id -> what it carries
    qint64 deliveredUpToMs_ = -1;  // the newest reading acknowledged in this run
    qint64 lastSentId_ = 0;        // queue id of the latest message given to the client
    QVector<qint64> acknowledged_;
    QString downBecause_;          // the failure last logged
    QElapsedTimer downLogged_;     // when it was logged
    QString queueFailure_;         // the queue's failure last logged
    QElapsedTimer queueFailureLogged_;
    QString archivePath_;
    QDateTime stateSince_;
    qint64 droppedUnreported_ = 0;
    QElapsedTimer dropReported_;
    QTimer dropReport_;
    bool stopping_ = false;  // Offline() was called: the client is closing or closed
};

}  // namespace kestrel::monitor
