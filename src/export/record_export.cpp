#include "export/record_export.h"

#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "views/record_history.h"

namespace kestrel {
namespace {

constexpr int kTimeColumn = 1;
constexpr int kMethodColumn = 11;

QString ExportField(QString text, int column)
{
    text.replace(u'\r', u' ');
    if (column == kTimeColumn)
        text.replace(u'/', u'.').replace(u'-', u'.');
    if (column == kMethodColumn
        && (text == QLatin1String("-") || text == QLatin1String("0") || text == QLatin1String("1")))
        text = QStringLiteral("2");
    return text;
}

}  // namespace

QString ProposedRecordExportPath(const ApplicationState& state, const DataDirectory& dataDirectory)
{
    return ProposedExportPath(dataDirectory.RecordExportDirectory(), QStringLiteral("RDN_"), state);
}

QString RecordExportText(const QList<QStringList>& lines)
{
    QString text;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        if (row > 0)
            text += QStringLiteral("\r\n");
        for (qsizetype column = 0; column < lines[row].size(); ++column)
            text += ExportField(lines[row][column], int(column)) + u'\t';
    }
    return text;
}

ExportOutcome ExportRecords(const ApplicationState& state, Frontend& frontend,
                            const RecordHistoryModel& model, const QString& path, bool force)
{
    if (path.isEmpty())
        return ExportOutcome();
    return WriteExportFile(state.LanguageIndex, frontend, path, RecordExportText(HistoryAsText(model)), force);
}

}  // namespace kestrel
