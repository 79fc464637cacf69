#pragma once
// The archive file as earlier versions left it: the MQTT queue's table beside
// the archive's own, holding messages the broker had not acknowledged yet.

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kestrel::test {

struct FormerQueuedMessage {
    qint64 id;
    QString serial;
    qint64 takenMs;
    QString topic;
    QByteArray payload;
};

// Adds the table with these messages to the (existing) archive file; empty, or why not.
inline QString AddFormerQueue(const QString& archivePath, const QVector<FormerQueuedMessage>& messages)
{
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("former-queue"));
        db.setDatabaseName(archivePath);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery query(db);
        for (const char* statement :
             {"CREATE TABLE mqtt_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, serial TEXT NOT NULL,"
              " taken_ms INTEGER NOT NULL, topic TEXT NOT NULL, payload BLOB NOT NULL)",
              "CREATE INDEX mqtt_queue_by_probe ON mqtt_queue (serial, id)",
              "CREATE INDEX mqtt_queue_by_age ON mqtt_queue (serial, taken_ms)"})
            if (error.isEmpty() && !query.exec(QLatin1String(statement)))
                error = query.lastError().text();
        query.prepare(QStringLiteral("INSERT INTO mqtt_queue VALUES (?, ?, ?, ?, ?)"));
        for (const FormerQueuedMessage& m : messages) {
            for (const QVariant& value : {QVariant(m.id), QVariant(m.serial), QVariant(m.takenMs), QVariant(m.topic),
                                          QVariant(m.payload)})
                query.addBindValue(value);
            if (error.isEmpty() && !query.exec())
                error = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("former-queue"));
    return error;
}

// Whether the file still has the queue's table.
inline bool HasQueueTable(const QString& path)
{
    bool has = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue-look"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'mqtt_queue'"), db);
            has = query.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("queue-look"));
    return has;
}

}  // namespace kestrel::test
