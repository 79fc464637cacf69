#include "archive/archive_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace kestrel::archive {
namespace {

// 'KGAR': marks the file as ours, so a foreign SQLite file is never written.
constexpr int kApplicationId = 0x4B474152;

// Probe times are kept as the probe gave them (seconds since 2000-01-01,
// local) and as UTC seconds; their difference is the UTC offset of the PC
// when the item was downloaded. A probe's item is known by its probe time.
const char* const kCreate[] = {
    "CREATE TABLE probes (id INTEGER PRIMARY KEY, serial TEXT NOT NULL UNIQUE, "
    "device_code TEXT NOT NULL DEFAULT '', firmware TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY, probe_id INTEGER NOT NULL REFERENCES probes(id), "
    "downloaded_at_utc INTEGER NOT NULL, utc_offset_s INTEGER NOT NULL, "
    "device_code TEXT NOT NULL DEFAULT '', firmware TEXT NOT NULL DEFAULT '', source TEXT NOT NULL DEFAULT 'probe')",
    "CREATE TABLE records (probe_id INTEGER NOT NULL REFERENCES probes(id), probe_time INTEGER NOT NULL, "
    "download_id INTEGER NOT NULL REFERENCES downloads(id), utc_s INTEGER NOT NULL, "
    "rn_a REAL, rn_ac REAL, temperature INTEGER, humidity INTEGER, "
    "n1 INTEGER, n2 INTEGER, n3 INTEGER, n4 INTEGER, hv INTEGER, algorithm INTEGER, "
    "PRIMARY KEY (probe_id, probe_time)) WITHOUT ROWID",
    // Covers the chart's extremes: a range is read from the index alone.
    "CREATE INDEX records_by_utc ON records (probe_id, utc_s, rn_a, rn_ac, temperature, humidity)",
    "CREATE TABLE spectra (probe_id INTEGER NOT NULL REFERENCES probes(id), probe_time INTEGER NOT NULL, "
    "download_id INTEGER NOT NULL REFERENCES downloads(id), utc_s INTEGER NOT NULL, "
    "measuring_time INTEGER NOT NULL, channels BLOB NOT NULL, "
    "PRIMARY KEY (probe_id, probe_time)) WITHOUT ROWID",
    "CREATE INDEX spectra_by_utc ON spectra (probe_id, utc_s)",
    "CREATE TABLE readings (probe_id INTEGER NOT NULL REFERENCES probes(id), utc_s INTEGER NOT NULL, "
    "utc_offset_s INTEGER NOT NULL, rn_a REAL, rn_ac REAL, t INTEGER, h INTEGER, battery_mv INTEGER, "
    "PRIMARY KEY (probe_id, utc_s)) WITHOUT ROWID",
};

QString Run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return {};
    const QString text = query.lastError().databaseText().trimmed();
    return text.isEmpty() ? query.lastError().text() : text;
}

// The first column of the first row; false when the statement failed.
bool ReadInt(QSqlDatabase& db, const QString& sql, qint64* value, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        *error = query.lastError().databaseText().trimmed();
        if (error->isEmpty())
            *error = query.lastError().text();
        return false;
    }
    *value = query.value(0).toLongLong();
    return true;
}

QString CreateTables(QSqlDatabase& db)
{
    for (const char* statement : kCreate) {
        const QString error = Run(db, QString::fromLatin1(statement));
        if (!error.isEmpty())
            return error;
    }
    QString error = Run(db, QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    if (error.isEmpty())
        error = Run(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    return error;
}

// Inside the write lock, so that two programs opening a new file at once
// create its tables once.
QString CheckOrCreate(QSqlDatabase& db)
{
    QString error;
    qint64 version = 0, applicationId = 0, tables = 0;
    if (!ReadInt(db, QStringLiteral("PRAGMA user_version"), &version, &error)
        || !ReadInt(db, QStringLiteral("PRAGMA application_id"), &applicationId, &error)
        || !ReadInt(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), &tables, &error))
        return error;
    if (applicationId == 0 && version == 0 && tables == 0)
        return CreateTables(db);
    if (applicationId != kApplicationId)
        return QStringLiteral("the file is not an archive of kestrelGAUGE");
    if (version > kSchemaVersion)
        return QStringLiteral("the archive was written by a newer version (schema %1)").arg(version);
    return {};
}

}  // namespace

QString ApplyConnectionSettings(QSqlDatabase& db)
{
    for (const char* pragma : {"PRAGMA busy_timeout = 15000", "PRAGMA journal_mode = WAL",
                               "PRAGMA synchronous = NORMAL", "PRAGMA cache_size = -16384"}) {
        const QString error = Run(db, QString::fromLatin1(pragma));
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString EnsureSchema(QSqlDatabase& db)
{
    QString error = Run(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!error.isEmpty())
        return error;
    error = CheckOrCreate(db);
    const QString end = Run(db, error.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    return error.isEmpty() ? end : error;
}

}  // namespace kestrel::archive
