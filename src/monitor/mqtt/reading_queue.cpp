#include "monitor/mqtt/reading_queue.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <set>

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
    // Since schema 2: when the newest acknowledged reading of each probe was
    // taken, so that a damaged file's lost messages can be queued again.
    "CREATE TABLE IF NOT EXISTS mqtt_delivered (serial TEXT PRIMARY KEY, up_to_ms INTEGER NOT NULL)",
};

QString Fault(const QSqlQuery& query)
{
    return query.lastError().text();
}

// SQLITE_CORRUPT and SQLITE_NOTADB, extended codes included.
bool IsDamage(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return error.isValid() && (code == 11 || code == 26);
}

// What the queues of one file in this process share: the lock each
// operation holds, and the rebuilds made of the file.
struct SharedFile {
    QMutex mutex;
    int generation = 0;
    qint64 highestId = 0;  // handed out by any queue of the file
    QString asidePath;
    qint64 saved = 0;
    QHash<QString, qint64> delivered;  // serial -> ms, read back at the last rebuild
};

SharedFile& SharedFileOf(const QString& path)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<SharedFile>> files;
    QMutexLocker lock(&mutex);
    std::unique_ptr<SharedFile>& file = files[QFileInfo(path).absoluteFilePath()];
    if (!file)
        file = std::make_unique<SharedFile>();
    return *file;
}

struct Salvage {
    QVector<std::tuple<qint64, QString, qint64, QString, QByteArray>> messages;  // id, serial, taken_ms, topic, payload
    QHash<QString, qint64> delivered;
    qint64 sequence = 0;
};

// Reads what a damaged file still gives: the messages from either end of
// the table up to the damage, the acknowledged times and the id sequence.
Salvage SalvageFile(const QString& path)
{
    Salvage salvage;
    const QString name = NextConnectionName() + QStringLiteral("-salvage");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            std::set<qint64> seen;
            QSqlQuery query(db);
            query.setForwardOnly(true);
            for (const char* order : {"ASC", "DESC"}) {
                if (!query.exec(QStringLiteral("SELECT id, serial, taken_ms, topic, payload FROM mqtt_queue ORDER BY id %1")
                                    .arg(QLatin1String(order))))
                    continue;
                while (query.next() && seen.insert(query.value(0).toLongLong()).second)
                    salvage.messages.append({query.value(0).toLongLong(), query.value(1).toString(),
                                             query.value(2).toLongLong(), query.value(3).toString(),
                                             query.value(4).toByteArray()});
            }
            if (query.exec(QStringLiteral("SELECT serial, up_to_ms FROM mqtt_delivered")))
                while (query.next())
                    salvage.delivered.insert(query.value(0).toString(), query.value(1).toLongLong());
            if (query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'mqtt_queue'")) && query.next())
                salvage.sequence = query.value(0).toLongLong();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return salvage;
}

// mqtt-queue.damaged-20261214T190512Z.sqlite beside the queue, never over another.
QString AsidePath(const QString& path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside;
    for (int n = 1; aside.isEmpty() || QFileInfo::exists(aside); ++n)
        aside = info.dir().filePath(QStringLiteral("%1.damaged-%2%3.%4")
                                        .arg(info.completeBaseName(), stamp,
                                             n == 1 ? QString() : QStringLiteral("-%1").arg(n), info.suffix()));
    return aside;
}

}  // namespace

QString QueuePathBeside(const QString& archivePath)
{
    return QFileInfo(archivePath).dir().filePath(QStringLiteral("mqtt-queue.sqlite"));
}

ReadingQueue::ReadingQueue() : connectionName_(NextConnectionName()) {}

ReadingQueue::~ReadingQueue()
{
    CloseConnection();
}

void ReadingQueue::CloseConnection()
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

bool ReadingQueue::Fail(const QString& what, const QSqlError& error)
{
    damaged_ = damaged_ || IsDamage(error);
    return Fail(what, error.text());
}

// Runs an operation on the file as it is now. When SQLite finds the file
// damaged, it is rebuilt and the operation runs once more in the new one,
// so a reading being queued is not lost to the damage.
template <typename Result, typename Operation>
Result ReadingQueue::OnCurrentFile(Result failed, Operation operation)
{
    QMutexLocker lock(&SharedFileOf(path_).mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Current())
            return failed;
        damaged_ = false;
        Result result = operation();
        if (!damaged_)
            return result;
        if (!RebuildDamaged())
            return failed;
    }
    return failed;
}

bool ReadingQueue::OpenConnection(QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        damaged_ = IsDamage(db.lastError());
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    // The probes' queues share the file: WAL lets readers and one writer work
    // side by side. NORMAL keeps every committed message through a crash of
    // the program; only a power cut may take the latest few.
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (!query.exec(QLatin1String(statement))) {
            damaged_ = IsDamage(query.lastError());
            *error = Fault(query);
            return false;
        }
    }
    // A quick check reads every page once: the file holds no more than the
    // queue's bound of small messages.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()
        || query.value(0).toString() != QLatin1String("ok")) {
        damaged_ = true;
        *error = query.lastError().isValid() ? Fault(query) : query.value(0).toString();
        return false;
    }
    query.finish();
    *error = EnsureSchema();
    return error->isEmpty();
}

bool ReadingQueue::Open(const QString& path, const QString& formerPath)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Fail(QStringLiteral("cannot create the folder of"), path);
    path_ = path;
    QMutexLocker lock(&SharedFileOf(path_).mutex);
    generation_ = SharedFileOf(path_).generation;
    damaged_ = false;
    QString error;
    if (!OpenConnection(&error)) {
        CloseConnection();
        if (!damaged_)
            return Fail(path, error);
        if (!RebuildDamaged())
            return false;
    }
    if (!MoveFormerQueue(formerPath)) {
        CloseConnection();
        return false;
    }
    error_ = {};
    return true;
}

// Another queue of the file rebuilt it: this one continues in the new file.
bool ReadingQueue::Current()
{
    SharedFile& shared = SharedFileOf(path_);
    if (shared.generation == generation_)
        return IsOpen() || Fail(path_, QStringLiteral("not open"));
    CloseConnection();
    generation_ = shared.generation;
    rebuild_ = Rebuild{false, shared.asidePath, shared.saved, {}};
    QString error;
    if (!OpenConnection(&error)) {
        CloseConnection();
        return Fail(path_, error);
    }
    return true;
}

// Saves what the damaged file still gives, moves it aside with its log, and
// starts a new file with the saved messages under their own ids; ids go on
// above every id handed out before, so no publisher skips a new message.
bool ReadingQueue::RebuildDamaged()
{
    SharedFile& shared = SharedFileOf(path_);
    if (shared.generation != generation_)
        return Current();
    CloseConnection();
    const Salvage salvage = SalvageFile(path_);
    const QString aside = AsidePath(path_);
    if (!QFile::rename(path_, aside))
        return Fail(QStringLiteral("cannot move the damaged queue aside to"), aside);
    for (const char* log : {"-wal", "-shm"})
        QFile::rename(path_ + QLatin1String(log), aside + QLatin1String(log));
    generation_ = ++shared.generation;
    shared.asidePath = aside;
    shared.saved = salvage.messages.size();
    shared.delivered = salvage.delivered;
    rebuild_ = Rebuild{true, aside, shared.saved, {}};
    damaged_ = false;
    QString error;
    if (!OpenConnection(&error)) {
        CloseConnection();
        return Fail(path_, error);
    }
    QSqlDatabase db = Database(connectionName_);
    QSqlQuery query(db);
    bool written = db.transaction();
    for (const auto& [id, serial, takenMs, topic, payload] : salvage.messages) {
        query.prepare(QStringLiteral("INSERT INTO mqtt_queue (id, serial, taken_ms, topic, payload) VALUES (?, ?, ?, ?, ?)"));
        for (const QVariant& value : {QVariant(id), QVariant(serial), QVariant(takenMs), QVariant(topic), QVariant(payload)})
            query.addBindValue(value);
        written = written && query.exec();
    }
    for (auto it = salvage.delivered.constBegin(); written && it != salvage.delivered.constEnd(); ++it) {
        query.prepare(QStringLiteral("INSERT INTO mqtt_delivered (serial, up_to_ms) VALUES (?, ?)"));
        query.addBindValue(it.key());
        query.addBindValue(it.value());
        written = query.exec();
    }
    written = written && query.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'mqtt_queue'"));
    query.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('mqtt_queue', ?)"));
    qint64 sequence = std::max(salvage.sequence, shared.highestId);
    for (const auto& message : salvage.messages)
        sequence = std::max(sequence, std::get<0>(message));
    query.addBindValue(sequence);
    written = written && query.exec() && db.commit();
    if (!written) {
        const QSqlError failure = query.lastError().isValid() ? query.lastError() : db.lastError();
        db.rollback();
        return Fail(QStringLiteral("cannot write the rebuilt queue"), failure);
    }
    return true;
}

std::optional<ReadingQueue::Rebuild> ReadingQueue::TakeRebuild(const QString& serial)
{
    std::optional<Rebuild> taken;
    std::swap(taken, rebuild_);
    if (taken) {
        QMutexLocker lock(&SharedFileOf(path_).mutex);
        const auto it = SharedFileOf(path_).delivered.constFind(serial);
        if (it != SharedFileOf(path_).delivered.constEnd())
            taken->deliveredUpTo = QDateTime::fromMSecsSinceEpoch(it.value(), Qt::UTC);
    }
    return taken;
}

// Inside the write lock, so that queues opening a new file at once create
// its tables once.
QString ReadingQueue::EnsureSchema()
{
    QSqlDatabase db = Database(connectionName_);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        damaged_ = IsDamage(query.lastError());
        return Fault(query);
    }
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
        damaged_ = damaged_ || IsDamage(query.lastError());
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
    return OnCurrentFile(qint64(-1), [&]() -> qint64 {
        QSqlQuery query(Database(connectionName_));
        query.prepare(QStringLiteral("INSERT INTO mqtt_queue (serial, taken_ms, topic, payload) VALUES (?, ?, ?, ?)"));
        query.addBindValue(serial);
        query.addBindValue(time.toMSecsSinceEpoch());
        query.addBindValue(topic);
        query.addBindValue(payload);
        if (!query.exec()) {
            Fail(QStringLiteral("cannot queue"), query.lastError());
            return -1;
        }
        const qint64 id = query.lastInsertId().toLongLong();
        SharedFile& shared = SharedFileOf(path_);
        shared.highestId = std::max(shared.highestId, id);
        return id;
    });
}

QVector<ReadingQueue::Message> ReadingQueue::After(const QString& serial, qint64 afterId, int limit)
{
    return OnCurrentFile(QVector<Message>(), [&] {
        QVector<Message> messages;
        QSqlQuery query(Database(connectionName_));
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT id, taken_ms, topic, payload FROM mqtt_queue WHERE serial = ? AND id > ? "
                                     "ORDER BY id LIMIT ?"));
        query.addBindValue(serial);
        query.addBindValue(afterId);
        query.addBindValue(limit);
        if (!query.exec()) {
            Fail(QStringLiteral("cannot read"), query.lastError());
            return messages;
        }
        while (query.next())
            messages.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                             query.value(3).toByteArray()});
        if (query.lastError().isValid())
            Fail(QStringLiteral("cannot read"), query.lastError());
        return messages;
    });
}

// The newest acknowledged time of each probe moves on in the transaction
// that removes its messages.
bool ReadingQueue::Remove(const QVector<qint64>& ids)
{
    if (ids.isEmpty())
        return true;
    return OnCurrentFile(false, [&] {
        QSqlDatabase db = Database(connectionName_);
        if (!db.transaction())
            return Fail(QStringLiteral("cannot remove"), db.lastError());
        QSqlQuery delivered(db), removal(db);
        delivered.prepare(QStringLiteral(
            "INSERT INTO mqtt_delivered (serial, up_to_ms) SELECT serial, taken_ms FROM mqtt_queue WHERE id = ? "
            "ON CONFLICT (serial) DO UPDATE SET up_to_ms = max(up_to_ms, excluded.up_to_ms)"));
        removal.prepare(QStringLiteral("DELETE FROM mqtt_queue WHERE id = ?"));
        for (const qint64 id : ids) {
            delivered.addBindValue(id);
            removal.addBindValue(id);
            if (!delivered.exec() || !removal.exec()) {
                const QSqlError failure = delivered.lastError().isValid() ? delivered.lastError() : removal.lastError();
                db.rollback();
                return Fail(QStringLiteral("cannot remove"), failure);
            }
        }
        return db.commit() || Fail(QStringLiteral("cannot remove"), db.lastError());
    });
}

qint64 ReadingQueue::DropBefore(const QString& serial, const QDateTime& oldest)
{
    return OnCurrentFile(qint64(-1), [&]() -> qint64 {
        QSqlQuery query(Database(connectionName_));
        query.prepare(QStringLiteral("DELETE FROM mqtt_queue WHERE serial = ? AND taken_ms < ?"));
        query.addBindValue(serial);
        query.addBindValue(oldest.toMSecsSinceEpoch());
        if (!query.exec()) {
            Fail(QStringLiteral("cannot drop old messages"), query.lastError());
            return -1;
        }
        return query.numRowsAffected();
    });
}

qint64 ReadingQueue::Count(const QString& serial)
{
    return OnCurrentFile(qint64(-1), [&]() -> qint64 {
        QSqlQuery query(Database(connectionName_));
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM mqtt_queue WHERE serial = ?"));
        query.addBindValue(serial);
        if (query.exec() && query.next())
            return query.value(0).toLongLong();
        Fail(QStringLiteral("cannot count"), query.lastError());
        return -1;
    });
}

bool ReadingQueue::Holds(const QString& serial, const QDateTime& time)
{
    return OnCurrentFile(false, [&] {
        QSqlQuery query(Database(connectionName_));
        query.prepare(QStringLiteral("SELECT 1 FROM mqtt_queue WHERE serial = ? AND taken_ms = ? LIMIT 1"));
        query.addBindValue(serial);
        query.addBindValue(time.toMSecsSinceEpoch());
        if (query.exec())
            return query.next();
        return Fail(QStringLiteral("cannot read"), query.lastError());
    });
}

QDateTime ReadingQueue::Oldest(const QString& serial)
{
    return OnCurrentFile(QDateTime(), [&] {
        QSqlQuery query(Database(connectionName_));
        query.prepare(QStringLiteral("SELECT MIN(taken_ms) FROM mqtt_queue WHERE serial = ?"));
        query.addBindValue(serial);
        if (!query.exec()) {
            Fail(QStringLiteral("cannot read"), query.lastError());
            return QDateTime();
        }
        if (!query.next() || query.value(0).isNull())
            return QDateTime();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(query.value(0).toLongLong());
        return local.toOffsetFromUtc(local.offsetFromUtc());
    });
}

qint64 ReadingQueue::CountInFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return 0;
    qint64 count = -1;
    const QString name = NextConnectionName() + QStringLiteral("-count");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM mqtt_queue")) && query.next())
                count = query.value(0).toLongLong();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

}  // namespace kestrel::monitor
