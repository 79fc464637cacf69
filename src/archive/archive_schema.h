#pragma once
// The archive file's own schema and the connection settings every
// connection to it uses.

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class QSqlError;

namespace kestrel::archive {

// The schema version this program writes (PRAGMA user_version).
constexpr int kSchemaVersion = 4;

// WAL, synchronous=NORMAL, a busy timeout for the other connections; the
// keys the schema declares are kept by the archive's own writes. Empty on success, else the engine's words.
QString ApplyConnectionSettings(QSqlDatabase& db);
// Creates the tables in an empty file, or checks that the file is an archive
// of a version this program reads. Empty on success, else why not.
QString EnsureSchema(QSqlDatabase& db);

// The engine's own words for a failure when it has them, else Qt's.
QString DescribeSqlError(const QSqlError& error);
// A connection name no other connection of this process has.
QString NewConnectionName(const char* purpose);
// Opens the file read-only on a connection of its own, on the calling
// thread, runs read on it and removes the connection again. False, with
// *openError set, when the file cannot be opened; else what read returned.
bool ReadOnly(const QString& path, const char* purpose, const std::function<bool(QSqlDatabase&)>& read,
              std::optional<QSqlError>* openError);

}  // namespace kestrel::archive
