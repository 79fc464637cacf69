#include "archive/archive_schema.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace kestrel::archive {
namespace {

// 'KGAR': marks the file as ours, so a foreign SQLite file is never written.
constexpr int kApplicationId = 0x4B474152;

// Probe times are kept as the probe gave them (seconds since 2000-01-01 on
// the probe's clock) and as UTC seconds; their difference is the probe
// clock's UTC offset measured at the download that brought the item. A
// probe's item is known by its probe time and content: an item whose time
// repeats with other values (a clock set back) is kept beside the first
// with the next `seq`. An item whose time field held no time has no UTC
// time, so no range finds it.
//
// records.flags and spectra.flags hold ItemFlag bits. A method the probe did
// not measure is NULL, never 0.
// Covers the charts and the report's figures: a range is read from the
// index alone, in the order of time and seq without a sort.
constexpr const char* kCreateRecordsByUtc =
    "CREATE INDEX records_by_utc ON records (probe_id, utc_s, seq, rn_a, rn_ac, temperature, humidity, flags)";

// Measurements and calibrations name their probe by serial; both are
// entered only for a probe the archive knows (a download or import made it).
// AUTOINCREMENT: an issued report names its measurements by id, so an id
// once given is never given again, not even after the newest is deleted.
constexpr const char* kCreateMeasurements =
    "CREATE TABLE measurements (id INTEGER PRIMARY KEY AUTOINCREMENT, serial TEXT NOT NULL, "
    "from_utc_s INTEGER NOT NULL, from_offset_s INTEGER NOT NULL, to_utc_s INTEGER NOT NULL, "
    "to_offset_s INTEGER NOT NULL, purpose TEXT NOT NULL DEFAULT '', closed_since_utc_s INTEGER, "
    "closed_since_offset_s INTEGER, discard_hours INTEGER NOT NULL DEFAULT 4, created_utc_s INTEGER NOT NULL, "
    "created_offset_s INTEGER NOT NULL, site TEXT NOT NULL DEFAULT '', building TEXT NOT NULL DEFAULT '', "
    "floor TEXT NOT NULL DEFAULT '', room TEXT NOT NULL DEFAULT '', position TEXT NOT NULL DEFAULT '', "
    "client TEXT NOT NULL DEFAULT '', operator TEXT NOT NULL DEFAULT '', company TEXT NOT NULL DEFAULT '', "
    "licence TEXT NOT NULL DEFAULT '', conditions TEXT NOT NULL DEFAULT '', deviations TEXT NOT NULL DEFAULT '', "
    "notes TEXT NOT NULL DEFAULT '', recommendation TEXT NOT NULL DEFAULT '', mitigation TEXT NOT NULL DEFAULT '')";
constexpr const char* kCreateCalibrations =
    "CREATE TABLE calibrations (id INTEGER PRIMARY KEY, serial TEXT NOT NULL, calibrated_on TEXT NOT NULL, "
    "laboratory TEXT NOT NULL DEFAULT '', certificate TEXT NOT NULL DEFAULT '', uncertainty_pct REAL, "
    "due_on TEXT, entered_utc_s INTEGER NOT NULL)";
// Every report issued from the archive: its identifier (unique, so two
// reports of one second differ), when, of what, and the SHA-256 of the file
// as written, so a PDF shown later can be checked against it.
constexpr const char* kCreateIssuedReports =
    "CREATE TABLE issued_reports (id INTEGER PRIMARY KEY AUTOINCREMENT, report_id TEXT NOT NULL UNIQUE, "
    "issued_utc_s INTEGER NOT NULL, issued_offset_s INTEGER NOT NULL, measurements TEXT NOT NULL DEFAULT '', "
    "serials TEXT NOT NULL DEFAULT '', sha256 TEXT NOT NULL DEFAULT '')";

const char* const kCreate[] = {
    "CREATE TABLE probes (id INTEGER PRIMARY KEY, serial TEXT NOT NULL UNIQUE, "
    "device_code TEXT NOT NULL DEFAULT '', firmware TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY, probe_id INTEGER NOT NULL REFERENCES probes(id), "
    "downloaded_at_utc INTEGER NOT NULL, utc_offset_s INTEGER NOT NULL, "
    "device_code TEXT NOT NULL DEFAULT '', firmware TEXT NOT NULL DEFAULT '', source TEXT NOT NULL DEFAULT 'probe', "
    "pc_offset_s INTEGER, clock_drift_s REAL, link_baud INTEGER, offset_source TEXT NOT NULL DEFAULT 'pc')",
    "CREATE TABLE records (probe_id INTEGER NOT NULL REFERENCES probes(id), probe_time INTEGER NOT NULL, "
    "seq INTEGER NOT NULL DEFAULT 0, "
    "download_id INTEGER NOT NULL REFERENCES downloads(id), utc_s INTEGER, "
    "rn_a REAL, rn_ac REAL, temperature INTEGER, humidity INTEGER, "
    "n1 INTEGER, n2 INTEGER, n3 INTEGER, n4 INTEGER, hv INTEGER, algorithm INTEGER, flags INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (probe_id, probe_time, seq)) WITHOUT ROWID",
    kCreateRecordsByUtc,
    "CREATE TABLE spectra (probe_id INTEGER NOT NULL REFERENCES probes(id), probe_time INTEGER NOT NULL, "
    "seq INTEGER NOT NULL DEFAULT 0, "
    "download_id INTEGER NOT NULL REFERENCES downloads(id), utc_s INTEGER, "
    "measuring_time INTEGER NOT NULL, channels BLOB NOT NULL, flags INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (probe_id, probe_time, seq)) WITHOUT ROWID",
    "CREATE INDEX spectra_by_utc ON spectra (probe_id, utc_s)",
    "CREATE TABLE readings (probe_id INTEGER NOT NULL REFERENCES probes(id), utc_s INTEGER NOT NULL, "
    "utc_offset_s INTEGER NOT NULL, rn_a REAL, rn_ac REAL, t INTEGER, h INTEGER, battery_mv INTEGER, "
    "PRIMARY KEY (probe_id, utc_s)) WITHOUT ROWID",
    kCreateMeasurements,
    kCreateCalibrations,
    kCreateIssuedReports,
};

// Archives of schema 1 kept both methods of every record, the one a 19200
// probe did not measure as 0, and one item per probe time. Which records
// carried one method is told by their download: a record of method AC (only
// a 19200 probe stores a method byte of 1), a download holding one, or a
// probe of the older family whose code says it is linked at 19200.
const char* const kMigrateFrom1[] = {
    "ALTER TABLE downloads ADD COLUMN pc_offset_s INTEGER",
    "ALTER TABLE downloads ADD COLUMN clock_drift_s REAL",
    "ALTER TABLE downloads ADD COLUMN link_baud INTEGER",
    "ALTER TABLE downloads ADD COLUMN offset_source TEXT NOT NULL DEFAULT 'pc'",
    "UPDATE downloads SET pc_offset_s = utc_offset_s WHERE source = 'probe'",
    "UPDATE downloads SET link_baud = 19200 WHERE EXISTS (SELECT 1 FROM records r WHERE r.download_id = downloads.id "
    "AND r.algorithm = 1) OR (device_code LIKE '%KAVOR%' AND device_code NOT LIKE '%KAVOR9T%')",
    "ALTER TABLE records RENAME TO records_1",
    "DROP INDEX records_by_utc",
    "ALTER TABLE spectra RENAME TO spectra_1",
    "DROP INDEX spectra_by_utc",
    nullptr,  // the new tables and indexes
    "INSERT INTO records (probe_id, probe_time, seq, download_id, utc_s, rn_a, rn_ac, temperature, humidity, "
    "n1, n2, n3, n4, hv, algorithm, flags) SELECT r.probe_id, r.probe_time, 0, r.download_id, r.utc_s, "
    "CASE WHEN r.algorithm = 1 AND d.link_baud = 19200 THEN NULL ELSE r.rn_a END, "
    "CASE WHEN r.algorithm <> 1 AND d.link_baud = 19200 THEN NULL ELSE r.rn_ac END, "
    "r.temperature, r.humidity, r.n1, r.n2, r.n3, r.n4, r.hv, r.algorithm, 0 "
    "FROM records_1 r JOIN downloads d ON d.id = r.download_id",
    "INSERT INTO spectra (probe_id, probe_time, seq, download_id, utc_s, measuring_time, channels, flags) "
    "SELECT probe_id, probe_time, 0, download_id, utc_s, measuring_time, channels, 0 FROM spectra_1",
    "DROP TABLE records_1",
    "DROP TABLE spectra_1",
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

bool IsItemTable(const char* statement)
{
    const QString text = QString::fromLatin1(statement);
    return text.contains(QLatin1String(" records ")) || text.contains(QLatin1String(" spectra "))
        || text.contains(QLatin1String("records_by_utc")) || text.contains(QLatin1String("spectra_by_utc"));
}

QString CreateItemTables(QSqlDatabase& db)
{
    for (const char* statement : kCreate) {
        if (!IsItemTable(statement))
            continue;
        const QString error = Run(db, QString::fromLatin1(statement));
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString SetVersion(QSqlDatabase& db)
{
    return Run(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

QString CreateTables(QSqlDatabase& db)
{
    for (const char* statement : kCreate) {
        const QString error = Run(db, QString::fromLatin1(statement));
        if (!error.isEmpty())
            return error;
    }
    QString error = Run(db, QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    return error.isEmpty() ? SetVersion(db) : error;
}

QString MigrateFrom1(QSqlDatabase& db)
{
    for (const char* statement : kMigrateFrom1) {
        const QString error = statement ? Run(db, QString::fromLatin1(statement)) : CreateItemTables(db);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString RunAll(QSqlDatabase& db, std::initializer_list<const char*> statements)
{
    for (const char* statement : statements) {
        const QString error = Run(db, QString::fromLatin1(statement));
        if (!error.isEmpty())
            return error;
    }
    return {};
}

// Schema 3 added measurements and calibrations, and seq to the index of
// times so that a range is read in order without sorting.
QString MigrateFrom2(QSqlDatabase& db)
{
    return RunAll(db, {"DROP INDEX records_by_utc", kCreateRecordsByUtc, kCreateMeasurements, kCreateCalibrations});
}

// Schema 4: measurement ids that are never given twice, the mitigation
// system observed, and the register of issued reports. SQLite adds
// AUTOINCREMENT only to a new table: the rows are copied with their ids (the
// highest of them starts the sequence) and an empty mitigation field.
QString MigrateFrom3(QSqlDatabase& db)
{
    return RunAll(db, {"ALTER TABLE measurements RENAME TO measurements_3",
                       kCreateMeasurements,
                       "INSERT INTO measurements SELECT *, '' FROM measurements_3", "DROP TABLE measurements_3"});
}

QString Migrate(QSqlDatabase& db, qint64 version)
{
    // Schema 1's migration makes the item tables (and their index) anew.
    QString error = version == 1 ? MigrateFrom1(db) : QString();
    if (error.isEmpty() && version < 3)
        error = version == 1 ? RunAll(db, {kCreateMeasurements, kCreateCalibrations}) : MigrateFrom2(db);
    else if (error.isEmpty())
        error = MigrateFrom3(db);
    if (error.isEmpty())
        error = RunAll(db, {kCreateIssuedReports});
    if (!error.isEmpty())
        return QStringLiteral("the archive could not be brought to schema %1: %2").arg(kSchemaVersion).arg(error);
    return SetVersion(db);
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
    if (version < kSchemaVersion)
        return Migrate(db, version);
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

QString DescribeSqlError(const QSqlError& error)
{
    const QString own = error.databaseText().trimmed();
    return own.isEmpty() ? error.text().trimmed() : own;
}

QString NewConnectionName(const char* purpose)
{
    static QAtomicInteger<quint64> counter = 0;
    return QStringLiteral("kestrel-archive-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

bool ReadOnly(const QString& path, const char* purpose, const std::function<bool(QSqlDatabase&)>& read,
              std::optional<QSqlError>* openError)
{
    const QString name = NewConnectionName(purpose);
    bool result = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            *openError = db.lastError();
        else
            result = read(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace kestrel::archive
