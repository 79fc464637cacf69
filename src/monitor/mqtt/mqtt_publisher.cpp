#include "monitor/mqtt/mqtt_publisher.h"

#include "monitor/mqtt/mqtt_messages.h"

#include "monitor/monitor_log.h"

#include "archive/archive.h"

#include <QTimer>

namespace kestrel::monitor {

namespace {

// Messages handed to the client at once: enough to keep the connection busy,
// few enough that the queue, not memory, holds a long backlog.
constexpr int kWindow = 100;

// The names of the log's events, as a reader of the JSON log filters them.
const QString kBrokerConnected = QStringLiteral("broker-connected");
const QString kBrokerLost = QStringLiteral("broker-lost");
const QString kBrokerDown = QStringLiteral("broker-down");
const QString kBrokerError = QStringLiteral("broker-error");
const QString kQueueFull = QStringLiteral("queue-full");
const QString kQueueFailed = QStringLiteral("mqtt-queue");
const QString kQueueDamaged = QStringLiteral("mqtt-queue-damaged");

bool SameIdentity(const archive::ProbeIdentity& a, const archive::ProbeIdentity& b)
{
    return a.serial == b.serial && a.deviceCode == b.deviceCode && a.firmware == b.firmware;
}

}  // namespace

MqttPublisher::MqttPublisher(const MqttSettings& settings, const QString& queuePath, const QString& formerQueuePath,
                             QObject* parent)
    : QObject(parent), settings_(settings), archivePath_(formerQueuePath)
{
    queue_.Open(queuePath, formerQueuePath);
    dropReport_.setSingleShot(true);
    connect(&dropReport_, &QTimer::timeout, this, &MqttPublisher::ReportDropped);
}

MqttPublisher::~MqttPublisher()
{
    // Acknowledged messages whose removal was still waiting must not go out again.
    queue_.Remove(acknowledged_);
}

void MqttPublisher::Online(const archive::ProbeIdentity& probe)
{
    const bool changed = !SameIdentity(probe, probe_);
    if (client_ && (stopping_ || probe.serial != serial_)) {
        client_.reset();
        inFlight_.clear();
        lastSentId_ = 0;
    }
    probe_ = probe;
    serial_ = probe.serial;
    FollowQueueRebuild();
    DropExpired(serial_);
    if (!client_)
        StartClient();
    else if (changed && client_->IsConnected())
        Announce();
}

void MqttPublisher::StartClient()
{
    const QString prefix = settings_.clientId.isEmpty() ? QStringLiteral("kestrelgauge") : settings_.clientId;
    const MqttClient::Will will{AvailabilityTopic(settings_, serial_), kOffline.toUtf8(), true};
    client_ = std::make_unique<MqttClient>(settings_, prefix + QLatin1Char('-') + TopicSerial(serial_), will);
    stopping_ = false;
    stateSince_ = NowWithOffset();
    connect(client_.get(), &MqttClient::connected, this, [this] {
        downBecause_.clear();
        stateSince_ = NowWithOffset();
        Report(kBrokerConnected, QStringLiteral("broker connected"));
        Announce();
        SendQueued();
    });
    connect(client_.get(), &MqttClient::disconnected, this, [this](bool expected, const QString& reason) {
        if (expected)
            emit closed();
        else
            BrokerDown(reason, true);
    });
    connect(client_.get(), &MqttClient::failed, this, [this](const QString& reason) { BrokerDown(reason, false); });
    connect(client_.get(), &MqttClient::published, this, &MqttPublisher::Acknowledge);
    QString error;
    if (!client_->Start(&error))
        Report(kBrokerError, QStringLiteral("broker: %1").arg(error));
}

void MqttPublisher::Announce()
{
    client_->Publish(AvailabilityTopic(settings_, serial_), kOnline.toUtf8(), true);
    if (settings_.discovery)
        for (const MqttMessage& message : DiscoveryMessages(settings_, probe_))
            client_->Publish(message.topic, message.payload, true);
}

void MqttPublisher::Reading(const archive::ProbeIdentity& probe, const archive::LiveReading& reading)
{
    if (!IsReady())
        return;
    if (queue_.Add(probe.serial, reading.time, StateTopic(settings_, probe.serial), StatePayload(probe, reading)) < 0)
        ReportQueueFailure();
    FollowQueueRebuild();
    DropExpired(probe.serial);
    SendQueued();
}

void MqttPublisher::Offline()
{
    if (!client_ || stopping_) {
        QTimer::singleShot(0, this, &MqttPublisher::closed);
        return;
    }
    stopping_ = true;
    if (client_->IsConnected())
        client_->Publish(AvailabilityTopic(settings_, serial_), kOffline.toUtf8(), true);
    client_->Stop();
}

// Messages go out in queue order; those the client holds are not given again,
// even across a reconnection, since the client resends them itself.
void MqttPublisher::SendQueued()
{
    if (!IsConnected() || stopping_)
        return;
    const int room = kWindow - int(inFlight_.size());
    if (room <= 0)
        return;
    for (const ReadingQueue::Message& message : queue_.After(serial_, lastSentId_, room)) {
        const int mid = client_->Publish(message.topic, message.payload, false);
        if (mid < 0)
            break;
        inFlight_.insert(mid, {message.id, message.takenMs});
        lastSentId_ = message.id;
    }
}

void MqttPublisher::Acknowledge(int mid)
{
    const auto it = inFlight_.constFind(mid);
    if (it == inFlight_.constEnd())
        return;  // availability or discovery
    acknowledged_.append(it->id);
    deliveredUpToMs_ = std::max(deliveredUpToMs_, it->takenMs);
    inFlight_.erase(it);
    // Acknowledgements arrive in bursts: one transaction removes a burst.
    if (acknowledged_.size() == 1)
        QTimer::singleShot(0, this, &MqttPublisher::RemoveAcknowledged);
}

void MqttPublisher::RemoveAcknowledged()
{
    if (!queue_.Remove(acknowledged_))
        ReportQueueFailure();
    acknowledged_.clear();
    FollowQueueRebuild();
    SendQueued();
    if (inFlight_.isEmpty() && queue_.Count(serial_) == 0)
        emit drained();
}

// A broker away for longer than the queue keeps drops a reading with every
// reading taken: the log counts them once a while, not once a reading.
void MqttPublisher::DropExpired(const QString& serial)
{
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-settings_.queueMaxAge.count());
    const qint64 dropped = queue_.DropBefore(serial, oldest);
    if (dropped <= 0)
        return;
    droppedUnreported_ += dropped;
    const qint64 waitMs = settings_.dropReportEvery.count() * 1000;
    if (!dropReported_.isValid() || dropReported_.elapsed() >= waitMs)
        ReportDropped();
    else if (!dropReport_.isActive())
        dropReport_.start(int(waitMs - dropReported_.elapsed()));
}

void MqttPublisher::ReportDropped()
{
    if (droppedUnreported_ == 0)
        return;
    Report(kQueueFull, QStringLiteral("queue full: dropped %1 oldest readings").arg(droppedUnreported_),
           {{QStringLiteral("dropped"), droppedUnreported_}});
    droppedUnreported_ = 0;
    dropReported_.start();
}

// Each failure is logged when it happens; the same one again only after a
// while, with what waits for the broker meanwhile.
void MqttPublisher::BrokerDown(const QString& reason, bool lost)
{
    if (downBecause_.isEmpty())
        stateSince_ = NowWithOffset();
    const bool repeated = reason == downBecause_ && downLogged_.isValid()
        && downLogged_.elapsed() < settings_.failureRepeatEvery.count() * 1000;
    if (repeated)
        return;
    downBecause_ = reason;
    downLogged_.start();
    const qint64 queued = queue_.Count(serial_);
    const QDateTime oldest = queue_.Oldest(serial_);
    QString line = QStringLiteral("broker %1: %2; %3 readings queued")
                       .arg(lost ? QStringLiteral("lost") : QStringLiteral("down"), reason)
                       .arg(queued);
    QVariantMap fields{{QStringLiteral("reason"), reason},
                       {QStringLiteral("queued"), queued},
                       {QStringLiteral("down_since"), stateSince_.toString(Qt::ISODate)}};
    if (oldest.isValid()) {
        line += QStringLiteral(", the oldest taken %1").arg(oldest.toString(Qt::ISODate));
        fields.insert(QStringLiteral("oldest_queued"), oldest.toString(Qt::ISODate));
    }
    Report(lost ? kBrokerLost : kBrokerDown, line, fields);
}

// A failing queue fails at every reading: the log has each failure once a while.
void MqttPublisher::ReportQueueFailure()
{
    const QString text = queue_.LastFailure().Text();
    if (text == queueFailure_ && queueFailureLogged_.isValid()
        && queueFailureLogged_.elapsed() < settings_.failureRepeatEvery.count() * 1000)
        return;
    queueFailure_ = text;
    queueFailureLogged_.start();
    Report(kQueueFailed, text);
}

// Once after the queue's file was found damaged and rebuilt (by this
// probe's queue or another's): what happened, once for the file, and the
// probe's readings lost with it queued again from the archive.
void MqttPublisher::FollowQueueRebuild()
{
    if (serial_.isEmpty())
        return;
    const std::optional<ReadingQueue::Rebuild> rebuild = queue_.TakeRebuild(serial_);
    if (!rebuild)
        return;
    if (rebuild->byThisQueue)
        Report(kQueueDamaged,
               QStringLiteral("MQTT queue damaged: set aside as %1, a new one started; %2 queued readings recovered from it")
                   .arg(rebuild->asidePath)
                   .arg(rebuild->saved),
               {{QStringLiteral("aside"), rebuild->asidePath}, {QStringLiteral("recovered"), rebuild->saved}});
    QDateTime deliveredUpTo = rebuild->deliveredUpTo;
    if (deliveredUpToMs_ >= 0 && (!deliveredUpTo.isValid() || deliveredUpTo.toMSecsSinceEpoch() < deliveredUpToMs_))
        deliveredUpTo = QDateTime::fromMSecsSinceEpoch(deliveredUpToMs_, Qt::UTC);
    if (!deliveredUpTo.isValid()) {
        Report(kQueueDamaged, QStringLiteral("which readings the broker had was lost with the damaged queue: "
                                             "none queued again from the archive"));
        return;
    }
    const qint64 requeued = RequeueFromArchive(deliveredUpTo);
    if (requeued >= 0)
        Report(kQueueDamaged, QStringLiteral("%1 readings taken after %2 queued again from the archive")
                                  .arg(requeued)
                                  .arg(deliveredUpTo.toString(Qt::ISODate)),
               {{QStringLiteral("requeued"), requeued}});
    SendQueued();
}

// The archive's readings of the probe taken after `deliveredUpTo` (and
// within the queue's age bound) that the queue does not hold; how many, or
// -1 when the archive could not be read.
qint64 MqttPublisher::RequeueFromArchive(const QDateTime& deliveredUpTo)
{
    archive::Archive archive;
    if (archivePath_.isEmpty() || !archive.Open(archivePath_)) {
        Report(kQueueDamaged, QStringLiteral("cannot queue again from the archive: %1")
                                  .arg(archivePath_.isEmpty() ? QStringLiteral("no archive") : archive.LastFailure().Text()));
        return -1;
    }
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-settings_.queueMaxAge.count());
    const archive::TimeRange range{std::max(deliveredUpTo.addMSecs(1), oldest), {}};
    qint64 added = 0;
    const bool read = archive.ForEachReading(serial_, range, [&](const archive::LiveReading& reading) {
        if (queue_.Holds(serial_, reading.time))
            return true;
        if (queue_.Add(serial_, reading.time, StateTopic(settings_, serial_), StatePayload(probe_, reading)) < 0)
            return false;
        ++added;
        return true;
    });
    if (!read)
        Report(kQueueDamaged, QStringLiteral("cannot queue again from the archive: %1")
                                  .arg(archive.LastFailure().Text().isEmpty() ? queue_.LastFailure().Text()
                                                                              : archive.LastFailure().Text()));
    return added;
}

void MqttPublisher::Report(const QString& name, const QString& line, const QVariantMap& fields)
{
    emit event(line, fields, name);
}

}  // namespace kestrel::monitor
