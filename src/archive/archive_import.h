#pragma once
// Reading a probe's working copy (DATABASE/SN_<serial>.MDB) for the archive.

#include <QString>

#include <functional>

namespace kestrel {
struct ProbeRecord;
struct ProbeSpectrum;
}

namespace kestrel::archive {

// The serial of a working copy's file name; empty when it is no SN_*.MDB.
QString SerialOfWorkingCopy(const QString& path);

// Reads the file (read-only) and hands each row on; a row whose time cannot
// be read is skipped. False when the file cannot be read or a handler
// returned false; `error` says why when the file was at fault.
bool ReadWorkingCopy(const QString& path, const std::function<bool(const ProbeRecord&)>& onRecord,
                     const std::function<bool(const ProbeSpectrum&)>& onSpectrum, QString* error);

}  // namespace kestrel::archive
