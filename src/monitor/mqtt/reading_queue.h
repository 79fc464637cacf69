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
//
// A damaged file (a power cut, a failing card) is found when the queue opens
// (a quick check) and whenever SQLite says so. The queue that finds it saves
// what can still be read, moves the file aside (mqtt-queue.damaged-<UTC
// time>.sqlite) and starts a new one holding the saved messages; every queue
// of the file continues in the new one. Each queue then tells its publisher
// once (TakeRebuild), with the time up to which the broker had acknowledged
// its probe's readings, so that what was lost can be queued again from the
// archive.

#include "shell/failure.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <QHash>
#include <QSqlError>

#include <chrono>
#include <optional>

namespace kestrel::monitor {

// The schema version of the queue's file (PRAGMA user_version).
// 2: mqtt_delivered, the newest acknowledged reading of each probe.
constexpr int kQueueSchemaVersion = 2;

// The queue's file in the folder of the archive file at archivePath.
QString QueuePathBeside(const QString& archivePath);

class ReadingQueue {
public:
    struct Message {
        qint64 id = 0;  // rising in the order of queueing, never reused
        qint64 takenMs = 0;
        QString topic;
        QByteArray payload;
    };

    // What a queue learns once after its file was found damaged and rebuilt.
    struct Rebuild {
        bool byThisQueue = false;  // it found the damage; others only follow
        QString asidePath;         // where the damaged file went
        qint64 saved = 0;          // messages of every probe read back from it
        // When the newest reading of this queue's probe that the broker
        // acknowledged was taken; invalid when the damage took that too.
        QDateTime deliveredUpTo;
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

    // Readings waiting; -1 when the queue cannot be read.
    qint64 Count(const QString& serial);
    // Whether a message of the probe taken at `time` is queued.
    bool Holds(const QString& serial, const QDateTime& time);
    // When the probe's oldest queued message was taken (with the PC's UTC
    // offset); invalid when none is queued.
    QDateTime Oldest(const QString& serial);

    // Set once after the file was rebuilt (by this queue or another of the
    // file): the probe whose readings are asked about goes with it.
    std::optional<Rebuild> TakeRebuild(const QString& serial);

    // Every message waiting in the file at `path`, read without opening it
    // for writing (a stopped monitor's status); -1 when it cannot be read.
    static qint64 CountInFile(const QString& path);

private:
    bool Fail(const QString& what, const QString& detail);
    bool Fail(const QString& what, const QSqlError& error);
    QString EnsureSchema();
    bool MoveFormerQueue(const QString& formerPath);
    bool OpenConnection(QString* error);
    void CloseConnection();
    // Under the file's lock: follows a rebuild made by another queue, and
    // rebuilds a file found damaged.
    bool Current();
    bool RebuildDamaged();
    template <typename Result, typename Operation>
    Result OnCurrentFile(Result failed, Operation operation);

    QString connectionName_;
    QString path_;
    int generation_ = 0;  // of the file's rebuilds when this queue last opened it
    bool damaged_ = false;
    std::optional<Rebuild> rebuild_;
    Failure error_;
};

}  // namespace kestrel::monitor
