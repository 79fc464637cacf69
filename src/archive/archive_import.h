#pragma once
// Reading a probe's working copy (DATABASE/SN_<serial>.MDB) for the archive.

#include <QString>
#include <QStringList>

#include <functional>

namespace kestrel {
struct ProbeRecord;
struct ProbeSpectrum;
}

namespace kestrel::archive {

// The serial of a working copy's file name; empty when it is no SN_*.MDB.
QString SerialOfWorkingCopy(const QString& path);

// Rows of a working copy that could not be read as an item.
struct WorkingCopyRefusals {
    qint64 records = 0, spectra = 0;
    QStringList reasons;  // the first few, each naming its table and row
};

// Reads the file (read-only) and hands each row on; a row whose time cannot
// be read is skipped and counted. False when the file cannot be read or a
// handler returned false; `error` says why when the file was at fault.
bool ReadWorkingCopy(const QString& path, const std::function<bool(const ProbeRecord&)>& onRecord,
                     const std::function<bool(const ProbeSpectrum&)>& onSpectrum, QString* error,
                     WorkingCopyRefusals* refused = nullptr);

}  // namespace kestrel::archive
