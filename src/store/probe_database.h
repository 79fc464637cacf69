#pragma once
// One connection to a probe database file (SQLite through Qt SQL). Every
// object owns a connection of its own; DeleteProbeDatabase releases all of
// them before the file goes, and each opens again on its next use.

#include "shell/failure.h"
#include <QSqlQuery>
#include <QString>

#include <map>
#include <memory>

namespace kestrel {

struct ApplicationState;
class DataDirectory;

class ProbeDatabase {
public:
    ProbeDatabase();
    ~ProbeDatabase();
    ProbeDatabase(const ProbeDatabase&) = delete;
    ProbeDatabase& operator=(const ProbeDatabase&) = delete;

    // Opens an existing file; a missing file is an error here, never created.
    // A file that is not a database fails with the engine's own words.
    bool Open(const QString& path);
    // Creates a new file with the two tables. Fails when the file exists.
    bool Create(const QString& path);
    // Commits an open transaction, drops the prepared statements and removes
    // the connection, so that nothing holds the file any longer.
    void Release();

    bool IsOpen() const { return !path_.isEmpty(); }
    QString Path() const { return path_; }
    QString ConnectionName() const { return name_; }
    // "Error in file <path> (<description>)" of the last failure.
    const Failure& LastFailure() const { return failure_; }

    // A forward-only query on this connection; the caller drops it before Release.
    QSqlQuery NewQuery() const;
    // A statement prepared once per connection; nullptr when preparing failed.
    QSqlQuery* Prepared(const QString& sql);
    bool Execute(const QString& sql);

    bool Begin();
    bool Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // Records the failure of a query of this connection.
    bool Fail(const QString& description);

private:
    bool Connect(const QString& path);
    bool ApplySettings();
    bool CreateTables();

    QString name_;
    QString path_;
    Failure failure_;
    bool inTransaction_ = false;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

// The engine's words for a failed statement.
QString DescribeSqlError(const QSqlQuery& query);
QString DatabaseErrorText(const QString& path, const QString& description);

// Creates the file with the two tables; on failure no file is left behind and
// errorText says why.
bool CreateProbeDatabase(const QString& path, QString* errorText);

// Releases every connection to the file, then removes it with its journal
// files. True when no file of that name is left.
bool DeleteProbeDatabase(const QString& path);

// Empties the spectrum table of an existing file and leaves the records as
// they are, so that the spectra can be read again on their own. True when
// there is no file; otherwise errorText says why it failed.
bool DeleteStoredSpectra(const QString& path, QString* errorText);

// Deletes the database of entry 1 of the probe list and leaves its path in
// ProbeDatabasePath: the deletion before a download and on a change or loss
// of probe.
bool DeleteCurrentProbeDatabase(ApplicationState& state, const DataDirectory& dataDirectory);

}  // namespace kestrel
