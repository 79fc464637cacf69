#include "monitor/mqtt/reading_queue.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace kestrel::monitor {

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString NextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("kestrel-mqtt-queue-%1").arg(counter.fetchAndAddRelaxed(1));
}

QSqlDatabase Database(const QString& name)
{
    return QSqlDatabase::database(name, false);
}

// AUTOINCREMENT: an id is never handed out twice, even after the queue ran
// empty, so "queued after message n" stays true across the whole life of a file.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS mqtt_queue ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " serial TEXT NOT NULL,"
    " taken_ms INTEGER NOT NULL,"
    " topic TEXT NOT NULL,"
    " payload BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS mqtt_queue_by_probe ON mqtt_queue (serial, id)",
    "CREATE INDEX IF NOT EXISTS mqtt_queue_by_age ON mqtt_queue (serial, taken_ms)",
};

QString Fault(const QSqlQuery& query)
{
    return query.lastError().text();
}

}  // namespace

QString QueuePathBeside(const QString& archivePath)
{
    return QFileInfo(archivePath).dir().filePath(QStringLiteral("mqtt-queue.sqlite"));
}

ReadingQueue::ReadingQueue() : connectionName_(NextConnectionName()) {}

ReadingQueue::~ReadingQueue()
{
    {
        QSqlDatabase db = Database(connectionName_);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

bool ReadingQueue::Fail(const QString& what, const QString& detail)
{
    error_ = {FailureSource::Queue, 0, what, QStringLiteral("MQTT queue: %1: %2").arg(what, detail)};
    return false;
}

bool ReadingQueue::Open(const QString& path, const QString& formerPath)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Fail(QStringLiteral("cannot create the folder of"), path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        return Fail(path, db.lastError().text());
    QSqlQuery query(db);
    // The probes' queues share the file: WAL lets readers and one writer work
    // side by side. NORMAL keeps every committed message through a crash of
    // the program; only a power cut may take the latest few.
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
        if (!query.exec(QLatin1String(statement)))
            return Fail(path, Fault(query));
    const QString schemaError = EnsureSchema();
    if (!schemaError.isEmpty()) {
        db.close();
        return Fail(path, schemaError);
    }
    if (!MoveFormerQueue(formerPath)) {
        db.close();
        return false;
    }
    error_ = {};
    return true;
}

// Inside the write lock, so that queues opening a new file at once create
// its table once.
QString ReadingQueue::EnsureSchema()
{
    QSqlDatabase db = Database(connectionName_);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Fault(query);
    QString error;
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        error = Fault(query);
    const int version = error.isEmpty() ? query.value(0).toInt() : 0;
    query.finish();
    if (error.isEmpty() && version > kQueueSchemaVersion)
        error = QStringLiteral("the queue was written by a newer version (schema %1)").arg(version);
    for (const char* statement : kSchema)
        if (error.isEmpty() && version < kQueueSchemaVersion && !query.exec(QLatin1String(statement)))
            error = Fault(query);
    if (error.isEmpty() && version < kQueueSchemaVersion
        && !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kQueueSchemaVersion)))
        error = Fault(query);
    if (!error.isEmpty()) {
        query.exec(QStringLiteral("ROLLBACK"));
        return error;
    }
    return query.exec(QStringLiteral("COMMIT")) ? QString() : Fault(query);
}

// Earlier versions kept the queue in the archive file. Its messages move
// here with their ids, in one transaction over both files that also drops
// the old table. Each file commits through its own log, so a crash may part
// the two commits; the ids make the next opening find the moved messages
// already here and drop the old table without adding any twice.
bool ReadingQueue::MoveFormerQueue(const QString& formerPath)
{
    if (formerPath.isEmpty() || !QFileInfo::exists(formerPath))
        return true;  // attaching would create it
    if (QFileInfo(formerPath).canonicalFilePath() == QFileInfo(Database(connectionName_).databaseName()).canonicalFilePath())
        return true;
    QSqlDatabase db = Database(connectionName_);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("ATTACH DATABASE ? AS former"));
    query.addBindValue(formerPath);
    if (!query.exec())
        return Fail(QStringLiteral("cannot read the former queue in %1").arg(formerPath), Fault(query));
    QString error;
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        error = Fault(query);
    bool present = false;
    if (error.isEmpty()) {
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM former.sqlite_master WHERE type = 'table' AND name = 'mqtt_queue'"))
            && query.next())
            present = query.value(0).toInt() > 0;
        else
            error = Fault(query);
        query.finish();
    }
    const char* const move[] = {
        "INSERT OR IGNORE INTO main.mqtt_queue (id, serial, taken_ms, topic, payload)"
        " SELECT id, serial, taken_ms, topic, payload FROM former.mqtt_queue",
        "DROP TABLE former.mqtt_queue",
    };
    for (const char* statement : move)
        if (error.isEmpty() && present && !query.exec(QLatin1String(statement)))
            error = Fault(query);
    if (error.isEmpty() && !query.exec(QStringLiteral("COMMIT")))
        error = Fault(query);
    if (!error.isEmpty())
        query.exec(QStringLiteral("ROLLBACK"));
    query.exec(QStringLiteral("DETACH DATABASE former"));
    return error.isEmpty() || Fail(QStringLiteral("cannot move the former queue from %1").arg(formerPath), error);
}

bool ReadingQueue::IsOpen() const
{
    return Database(connectionName_).isOpen();
}

qint64 ReadingQueue::Add(const QString& serial, const QDateTime& time, const QString& topic, const QByteArray& payload)
{
    QSqlQuery query(Database(connectionName_));
    query.prepare(QStringLiteral("INSERT INTO mqtt_queue (serial, taken_ms, topic, payload) VALUES (?, ?, ?, ?)"));
    query.addBindValue(serial);
    query.addBindValue(time.toMSecsSinceEpoch());
    query.addBindValue(topic);
    query.addBindValue(payload);
    if (!query.exec()) {
        Fail(QStringLiteral("cannot queue"), query.lastError().text());
        return -1;
    }
    return query.lastInsertId().toLongLong();
}

QVector<ReadingQueue::Message> ReadingQueue::After(const QString& serial, qint64 afterId, int limit)
{
    QVector<Message> messages;
    QSqlQuery query(Database(connectionName_));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, topic, payload FROM mqtt_queue WHERE serial = ? AND id > ? "
                                 "ORDER BY id LIMIT ?"));
    query.addBindValue(serial);
    query.addBindValue(afterId);
    query.addBindValue(limit);
    if (!query.exec()) {
        Fail(QStringLiteral("cannot read"), query.lastError().text());
        return messages;
    }
    while (query.next())
        messages.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toByteArray()});
    return messages;
}

bool ReadingQueue::Remove(const QVector<qint64>& ids)
{
    QSqlDatabase db = Database(connectionName_);
    if (ids.isEmpty())
        return true;
    if (!db.transaction())
        return Fail(QStringLiteral("cannot remove"), db.lastError().text());
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM mqtt_queue WHERE id = ?"));
    for (const qint64 id : ids) {
        query.addBindValue(id);
        if (!query.exec()) {
            db.rollback();
            return Fail(QStringLiteral("cannot remove"), query.lastError().text());
        }
    }
    return db.commit() || Fail(QStringLiteral("cannot remove"), db.lastError().text());
}

qint64 ReadingQueue::DropBefore(const QString& serial, const QDateTime& oldest)
{
    QSqlQuery query(Database(connectionName_));
    query.prepare(QStringLiteral("DELETE FROM mqtt_queue WHERE serial = ? AND taken_ms < ?"));
    query.addBindValue(serial);
    query.addBindValue(oldest.toMSecsSinceEpoch());
    if (!query.exec()) {
        Fail(QStringLiteral("cannot drop old messages"), query.lastError().text());
        return -1;
    }
    return query.numRowsAffected();
}

qint64 ReadingQueue::Count(const QString& serial)
{
    QSqlQuery query(Database(connectionName_));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM mqtt_queue WHERE serial = ?"));
    query.addBindValue(serial);
    return query.exec() && query.next() ? query.value(0).toLongLong() : -1;
}

QDateTime ReadingQueue::Oldest(const QString& serial)
{
    QSqlQuery query(Database(connectionName_));
    query.prepare(QStringLiteral("SELECT MIN(taken_ms) FROM mqtt_queue WHERE serial = ?"));
    query.addBindValue(serial);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(query.value(0).toLongLong());
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

}  // namespace kestrel::monitor
