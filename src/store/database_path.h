#pragma once
// Where a probe's database file lives: DATABASE/SN_<serial>.MDB.

#include <QString>

namespace kestrel {

struct ApplicationState;
class DataDirectory;

// The serial of a probe-list entry as the store and the queries use it:
// trailing NULs dropped, inner NULs turned into spaces. Empty for an entry
// outside the list.
QString StoreSerial(const ApplicationState& state, int entry);

// "SN_" + serial + ".MDB" below the database directory. Path separators in
// the serial (it comes from the probe) become "_", so a serial can never
// name a file outside that directory.
QString ProbeDatabaseFilePath(const QString& databaseDirectory, const QString& serial);

// The file the store writes and the history and the spectrum list read for
// entry 1 of the probe list.
QString CurrentProbeDatabasePath(const ApplicationState& state, const DataDirectory& dataDirectory);

}  // namespace kestrel
