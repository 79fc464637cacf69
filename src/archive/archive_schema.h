#pragma once
// The archive file's own schema and the connection settings every
// connection to it uses.

#include <QSqlDatabase>
#include <QString>

namespace kestrel::archive {

// The schema version this program writes (PRAGMA user_version).
constexpr int kSchemaVersion = 3;

// WAL, synchronous=NORMAL, a busy timeout for the other connections; the
// keys the schema declares are kept by the archive's own writes. Empty on success, else the engine's words.
QString ApplyConnectionSettings(QSqlDatabase& db);
// Creates the tables in an empty file, or checks that the file is an archive
// of a version this program reads. Empty on success, else why not.
QString EnsureSchema(QSqlDatabase& db);

}  // namespace kestrel::archive
