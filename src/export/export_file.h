#pragma once
// What the two exports share: the overwrite question, writing the file in the
// interface language's code page, and telling the user how it went.

#include <QString>

#include <cstdint>

namespace kestrel {

struct ApplicationState;
class Frontend;

// The name the save dialog proposes: prefix + the probe's serial + ".tab" in
// the given directory. Separators in the serial (it comes from the probe)
// become "_".
QString ProposedExportPath(const QString& directory, const QString& prefix,
                           const ApplicationState& state);

enum class ExportStatus {
    Written,
    NoFileChosen,  // empty path: the save dialog was cancelled
    Declined,      // the file exists and the user kept it
    Failed,        // the file could not be created or written
};

struct ExportOutcome {
    ExportStatus status = ExportStatus::NoFileChosen;
    QString path;     // the full path written, or meant to be
    QString message;  // the done or failure message shown
};

// An existing file is replaced only after a Yes to the overwrite question,
// or without asking when force is set. A failed write leaves an existing
// file as it was.
ExportOutcome WriteExportFile(int16_t languageIndex, Frontend& frontend, const QString& path,
                              const QString& text, bool force);

}  // namespace kestrel
