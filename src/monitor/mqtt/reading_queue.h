#pragma once
// Messages waiting for their broker, kept on disk in a file of their own
// (ARCHIVE/mqtt-queue.sqlite beside the archive, table mqtt_queue) so that
// neither a broker away for days nor a restart of the monitor loses a
// reading, and the archive's writers never wait on the queue's. A message
// leaves the queue only when the broker acknowledged it; messages older than
// the bound are dropped, oldest first.
//
// One queue object is one database connection, used from one thread; several
// (one per probe) share the file.

#include "shell/failure.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <chrono>

namespace kestrel::monitor {

// The schema version of the queue's file (PRAGMA user_version).
constexpr int kQueueSchemaVersion = 1;

// The queue's file in the folder of the archive file at archivePath.
QString QueuePathBeside(const QString& archivePath);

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

    // Opens (creating when missing) the file and the table. False with LastFailure().
    // formerPath: a file that may still hold queued messages in a table of
    // the same name (the archive file, where earlier versions kept the
    // queue); they are moved here on opening.
    bool Open(const QString& path, const QString& formerPath = QString());
    bool IsOpen() const;
    const Failure& LastFailure() const { return error_; }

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
    QString EnsureSchema();
    bool MoveFormerQueue(const QString& formerPath);

    QString connectionName_;
    Failure error_;
};

}  // namespace kestrel::monitor
