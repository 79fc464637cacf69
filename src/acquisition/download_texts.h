#pragma once
// The download's own messages beyond the string table, in the four
// languages of the program (0 Czech, 1 English, 2 German, 3 Italian).

#include <QString>

namespace kestrel {

enum class DownloadText {
    ArchiveNotWritten,       // %1: the archive's words
    WorkingCopyNotArchived,  // %1: the working copy, %2: the archive's words
    ProbeChangedInDownload,  // %1: the serial the download began with, %2: the one answering now
    ProbeChangedNoDeletion,  // %1, %2 as above
};

QString DownloadMessage(DownloadText text, int language);

}  // namespace kestrel
