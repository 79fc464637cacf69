#pragma once
// The texts of the export dialogs and messages, by interface language
// (0 Czech, 1 English, 2 German, 3 Italian).

#include <QString>

#include <cstdint>

namespace kestrel {

// The save dialog's filter, in the dialog's "name|pattern|name|pattern" form.
QString ExportFileFilter();
QString RecordSaveDialogTitle(int16_t languageIndex);
// Empty for German and Italian: the dialog keeps the title it has.
QString SpectrumSaveDialogTitle(int16_t languageIndex);

QString OverwriteQuestionText(int16_t languageIndex);
QString OverwriteQuestionTitle(int16_t languageIndex);
// First line, CR LF, second line and the file's full path.
QString ExportDoneText(int16_t languageIndex, const QString& fullPath);
// What went wrong when the file could not be created or written.
QString ExportFailedText(int16_t languageIndex, const QString& fullPath, const QString& reason);

}  // namespace kestrel
