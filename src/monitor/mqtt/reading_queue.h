#pragma once
// Messages waiting for their broker, kept on disk in the archive file (table
// mqtt_queue) so that neither a broker away for days nor a restart of the
// monitor loses a reading. A message leaves the queue only when the broker
// acknowledged it; messages older than the bound are dropped, oldest first.
//
// One queue object is one database connection, used from one thread; several
// (one per probe) may share the file with the archive's own connections.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <chrono>

namespace kestrel::monitor {

class ReadingQueue {
public:
    struct Message {
        qint64 id = 0;  // rising in the order of queueing, never reused
        QString topic;
        QByteArray payload;
    };

    ReadingQueue();
    ~ReadingQueue();
    ReadingQueue(const ReadingQueue&) = delete;
    ReadingQueue& operator=(const ReadingQueue&) = delete;

    // Opens (creating when missing) the file and the table. False with ErrorText().
    bool Open(const QString& path);
    bool IsOpen() const;
    QString ErrorText() const { return error_; }

    // Queues a message of a probe taken at `time`; its id, or -1.
    qint64 Add(const QString& serial, const QDateTime& time, const QString& topic, const QByteArray& payload);

    // Up to `limit` messages of the probe queued after message `afterId`, oldest first.
    QVector<Message> After(const QString& serial, qint64 afterId, int limit);

    bool Remove(const QVector<qint64>& ids);

    // Drops the probe's messages taken before `oldest`; how many were dropped, or -1.
    qint64 DropBefore(const QString& serial, const QDateTime& oldest);

    qint64 Count(const QString& serial);
    // When the probe's oldest queued message was taken (with the PC's UTC
    // offset); invalid when none is queued.
    QDateTime Oldest(const QString& serial);

private:
    bool Fail(const QString& what, const QString& detail);

    QString connectionName_;
    QString error_;
};

}  // namespace kestrel::monitor
