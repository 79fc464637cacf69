#pragma once
// Reading the archive's own CSV and JSON Lines back into it: a range
// exported, deleted and imported again exports as the same file. Every row
// is accounted for: new, already archived, conflicting, or refused with its
// line number and why.

#include "archive/archive.h"

#include <QString>
#include <QStringList>

namespace kestrel::archive {

struct FileImportResult {
    AddCounts counts;      // records or spectra, as the file holds
    bool spectra = false;  // the file holds spectra
    QStringList refusals;  // the first few refused rows: "line N: why"
    bool fileRefused = false;  // the failure was the file's: unreadable or not one of our formats
};

// Whether the path names one of our export files rather than a working copy.
bool IsArchiveExportFile(const QString& path);

// Imports the file's rows as items of probe `serial`. False with `error`
// when the file cannot be read or is not one of our formats; a row that
// cannot be read is refused and counted, the others imported.
bool ImportArchiveFile(Archive& archive, const QString& path, const QString& serial, FileImportResult* result,
                       QString* error);

}  // namespace kestrel::archive
