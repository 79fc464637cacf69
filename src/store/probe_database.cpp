/*
 * Wraps one uniquely named Qt SQL connection to an SQLite file per ProbeDatabase object, and keeps
 * the last failure as text. Open and Create first release any earlier connection, then connect,
 * test the file with a first read and set the journal mode. Create also makes both tables in one
 * transaction and removes the file again if any step fails. Each object is listed in a static
 * registry for its whole lifetime, so DeleteProbeDatabase can release every connection to a file
 * before removing it.
 */
#include "store/probe_database.h"

#include "shell/application_state.h"
#include "store/database_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include <algorithm>
#include <vector>

namespace kestrel {
namespace {

// SQLite maps these type names to affinities: LONG becomes integer, while DATE and SINGLE become
// numeric. Text that is no number, such as Cas, stays text, and a value bound as a BLOB stays a
// BLOB even in the TEXT column.
const QString kCreateRecords = QStringLiteral(
    "CREATE TABLE S_zaznam (ID_Z LONG, Cas DATE, ARn SINGLE, ACRn SINGLE, T SHORT, H BYTE, "
    "N1 SINGLE, N2 SINGLE, N3 SINGLE, N4 SINGLE, VN BYTE, Alg BYTE);");
const QString kCreateSpectra = QStringLiteral(
    "CREATE TABLE S_spektrum (ID_Z LONG, Cas DATE, T SHORT, Spe TEXT(96));");

// Every live object, so that a deletion can release all connections to a file.
std::vector<ProbeDatabase*>& LiveDatabases()
{
    static std::vector<ProbeDatabase*> databases;
    return databases;
}

QString NewConnectionName()
{
    static quint64 counter = 0;
    // Qt identifies connections globally by name, so each object takes a new number to avoid
    // sharing another object's connection.
    return QStringLiteral("kestrel-probe-db-%1").arg(++counter);
}

QString Describe(const QSqlError& error)
{
    const QString own = error.databaseText().trimmed();
    // The driver's own message is preferred, and Qt's combined text is used only when the driver
    // gives none.
    return own.isEmpty() ? error.text().trimmed() : own;
}

bool SameFile(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The journal files go only once the database itself is gone: a write-ahead
// log still holds committed rows of a file that stays.
bool RemoveDatabaseFiles(const QString& path)
{
    // A missing main file counts as removed. Only a main file that exists and cannot be removed
    // fails, and the results of removing the journal files are ignored.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    return true;
}

}  // namespace

QString DescribeSqlError(const QSqlQuery& query)
{
    return Describe(query.lastError());
}

QString DatabaseErrorText(const QString& path, const QString& description)
{
    return QStringLiteral("Error in file ") + QDir::toNativeSeparators(path) + QStringLiteral(" (")
        + description + u')';
}

ProbeDatabase::ProbeDatabase()
    : name_(NewConnectionName())
{
    // The raw pointer stays in the registry until the destructor removes it.
    LiveDatabases().push_back(this);
}

ProbeDatabase::~ProbeDatabase()
{
    Release();
    auto& databases = LiveDatabases();
    databases.erase(std::remove(databases.begin(), databases.end(), this), databases.end());
}

bool ProbeDatabase::Open(const QString& path)
{
    Release();
    // SQLite would create a missing file on open, so the existence check comes first.
    if (!QFileInfo(path).isFile()) {
        failure_ = Failure::Of(FailureSource::Store, DatabaseErrorText(path, QStringLiteral("file not found")));
        return false;
    }
    if (Connect(path) && ApplySettings())
        return true;
    Release();
    return false;
}

bool ProbeDatabase::Create(const QString& path)
{
    Release();
    // Refusing an existing file also means the cleanup below only ever removes files that this
    // call made.
    if (QFileInfo::exists(path)) {
        failure_ = Failure::Of(FailureSource::Store, DatabaseErrorText(path, QStringLiteral("the file exists already")));
        return false;
    }
    if (Connect(path) && ApplySettings() && CreateTables())
        return true;
    Release();
    RemoveDatabaseFiles(path);
    return false;
}

bool ProbeDatabase::Connect(const QString& path)
{
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        opened = db.open();
        if (!opened)
            failure_ = Failure::Of(FailureSource::Store, DatabaseErrorText(path, Describe(db.lastError())));
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name_);
        return false;
    }
    // path_ is set only after a successful open, so IsOpen stays false after any failure.
    path_ = path;
    return true;
}

// The first read tells a database from any other file. The write-ahead log
// keeps every commit whole through a crash or a power cut without a sync per
// commit, so batches stay cheap; a commit lost to a power cut is never torn.
// A file that cannot take the log (read-only) keeps its journal and can still
// be read.
bool ProbeDatabase::ApplySettings()
{
    if (!Execute(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return false;
    QSqlQuery settings = NewQuery();
    settings.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    settings.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return true;
}

bool ProbeDatabase::CreateTables()
{
    if (!Begin())
        return false;
    if (Execute(kCreateRecords) && Execute(kCreateSpectra) && Commit())
        return true;
    Rollback();
    return false;
}

void ProbeDatabase::Release()
{
    // The cached statements belong to the connection, so they go before it is closed and removed.
    prepared_.clear();
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            // An open transaction is committed, and rolled back only if that commit fails.
            if (inTransaction_ && !db.commit())
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    inTransaction_ = false;
    path_.clear();
}

QSqlQuery ProbeDatabase::NewQuery() const
{
    // The connection is not opened here. After Release the query has no open connection, and exec
    // fails.
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    return query;
}

QSqlQuery* ProbeDatabase::Prepared(const QString& sql)
{
    // The cache is keyed by SQL text, so the same text returns the same object, with its old
    // bindings until they are bound again.
    auto found = prepared_.find(sql);
    if (found != prepared_.end())
        return found->second.get();
    auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(name_, false));
    if (!query->prepare(sql)) {
        Fail(DescribeSqlError(*query));
        return nullptr;
    }
    return prepared_.emplace(sql, std::move(query)).first->second.get();
}

bool ProbeDatabase::Execute(const QString& sql)
{
    QSqlQuery query = NewQuery();
    if (query.exec(sql))
        return true;
    return Fail(DescribeSqlError(query));
}

bool ProbeDatabase::Begin()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.transaction())
        return Fail(Describe(db.lastError()));
    inTransaction_ = true;
    return true;
}

bool ProbeDatabase::Commit()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    const bool committed = db.commit();
    if (committed)
        inTransaction_ = false;
    // After a failed commit inTransaction_ stays true, so the caller still has to call Rollback.
    return committed || Fail(Describe(db.lastError()));
}

void ProbeDatabase::Rollback()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.rollback();  // fails harmlessly when the engine already rolled back
    inTransaction_ = false;
}

bool ProbeDatabase::Fail(const QString& description)
{
    // path_ is empty when no connection is open, so the message then names no file.
    failure_ = Failure::Of(FailureSource::Store, DatabaseErrorText(path_, description));
    return false;
}

bool CreateProbeDatabase(const QString& path, QString* errorText)
{
    // The temporary object's destructor releases the connection before the caller uses the file.
    ProbeDatabase database;
    if (database.Create(path))
        return true;
    if (errorText)
        *errorText = database.LastFailure().Text();
    return false;
}

bool DeleteProbeDatabase(const QString& path)
{
    for (ProbeDatabase* database : LiveDatabases()) {
        // Release only drops a connection. Each object keeps its entry in the registry and can
        // open again later.
        if (database->IsOpen() && SameFile(database->Path(), path))
            database->Release();
    }
    return RemoveDatabaseFiles(path);
}

bool DeleteStoredSpectra(const QString& path, QString* errorText)
{
    // A missing file has no spectra to delete, so this counts as success.
    if (!QFileInfo::exists(path))
        return true;
    ProbeDatabase database;
    if (database.Open(path) && database.Execute(QStringLiteral("DELETE FROM S_spektrum")))
        return true;
    if (errorText)
        *errorText = database.LastFailure().Text();
    return false;
}

bool DeleteCurrentProbeDatabase(ApplicationState& state, const DataDirectory& dataDirectory)
{
    // The path is recorded before the deletion, so it is kept even when the deletion fails.
    state.ProbeDatabasePath = CurrentProbeDatabasePath(state, dataDirectory);
    return DeleteProbeDatabase(state.ProbeDatabasePath);
}

}  // namespace kestrel
