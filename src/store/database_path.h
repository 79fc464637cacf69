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

// The serial as part of a file name. It comes from the probe: path
// separators and control characters become "_", so a serial can neither
// name a file outside its directory nor put terminal controls into a name.
QString SerialForFileName(const QString& serial);

// "SN_" + serial + ".MDB" below the database directory, the serial passed
// through SerialForFileName.
QString ProbeDatabaseFilePath(const QString& databaseDirectory, const QString& serial);

// The file the store writes and the history and the spectrum list read for
// entry 1 of the probe list.
QString CurrentProbeDatabasePath(const ApplicationState& state, const DataDirectory& dataDirectory);

}  // namespace kestrel
