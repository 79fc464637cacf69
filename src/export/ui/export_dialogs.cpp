#include "export/ui/export_dialogs.h"

#include "export/export_texts.h"
#include "export/record_export.h"
#include "export/spectrum_export.h"
#include "shell/application_state.h"
#include "widgets/user_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kestrel {

QString QtFileFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(u';', u' ');
        filters << (name.contains(u'(') ? name : name + QStringLiteral(" (") + pattern + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

ExportDialogs::ExportDialogs(const ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory,
                             UserDialogs& dialogs)
    : state_(state), frontend_(frontend), dataDirectory_(dataDirectory), dialogs_(dialogs)
{
}

QString ExportDialogs::AskFileName(QWidget* parent, const QString& title, const QString& proposedPath)
{
    // The dialog opens in the export folder even when someone removed it.
    QDir().mkpath(QFileInfo(proposedPath).absolutePath());
    return dialogs_.SaveFileName(parent, title, proposedPath, QtFileFilter(ExportFileFilter()));
}

ExportOutcome ExportDialogs::ExportRecords(const RecordHistoryModel& history, QWidget* parent)
{
    const QString path = AskFileName(parent, RecordSaveDialogTitle(state_.LanguageIndex),
                                     ProposedRecordExportPath(state_, dataDirectory_));
    return kestrel::ExportRecords(state_, frontend_, history, path);
}

ExportOutcome ExportDialogs::ExportSpectra(const SpectrumListModel& spectra, QWidget* parent)
{
    const QString path = AskFileName(parent, SpectrumSaveDialogTitle(state_.LanguageIndex),
                                     ProposedSpectrumExportPath(state_, dataDirectory_));
    return kestrel::ExportSpectra(state_, frontend_, spectra, path);
}

}  // namespace kestrel
