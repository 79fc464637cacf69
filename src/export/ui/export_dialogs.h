#pragma once
// The windows of the two exports ("R-tab" and "S-tab"): the save dialog in
// EXPORT_RDN or EXPORT_SPC with the proposed name and the title of the
// interface language, then the overwrite question, the file and the done
// (or failure) message of the core's export.

#include "export/export_file.h"

#include <QString>

class QWidget;

namespace kestrel {

struct ApplicationState;
class DataDirectory;
class Frontend;
class RecordHistoryModel;
class SpectrumListModel;
class UserDialogs;

// The save dialog's filter as Qt writes it, from the "name|pattern|..." form.
QString QtFileFilter(const QString& pipeFilter);

class ExportDialogs {
public:
    // dialogs shows the save dialog (the tests answer it themselves);
    // questions and messages go through frontend.
    ExportDialogs(const ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory,
                  UserDialogs& dialogs);

    // What the history grid shows, as an RDN file.
    ExportOutcome ExportRecords(const RecordHistoryModel& history, QWidget* parent = nullptr);
    // Every line of the spectrum list, as an SPC file.
    ExportOutcome ExportSpectra(const SpectrumListModel& spectra, QWidget* parent = nullptr);

private:
    QString AskFileName(QWidget* parent, const QString& title, const QString& proposedPath);

    const ApplicationState& state_;
    Frontend& frontend_;
    const DataDirectory& dataDirectory_;
    UserDialogs& dialogs_;
};

}  // namespace kestrel
