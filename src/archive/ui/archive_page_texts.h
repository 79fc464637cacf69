#pragma once
// The archive tab's own words in the four languages of the program.

#include <QString>

namespace kestrel {

enum class ArchivePageText {
    Tab, From, To, Method, Reference, Unit, Csv, Delete, Import, Empty, Saved, DeleteQuestion, Deleted,
    NoProbe, Imported, FirstRecord, LastRecord, Spectra, NoRecordsOfMethod, NotAWorkingCopy, CannotRead,
    ArchiveCannotStore, ExportNeedsProbe, ImportedFile, MeasurementsUseRange, Count
};

QString ArchivePageWords(ArchivePageText id, int language);

}  // namespace kestrel
