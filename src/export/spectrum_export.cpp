#include "export/spectrum_export.h"

#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "views/record_history_model.h"
#include "views/spectrum_list.h"

namespace kestrel {
namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString HeaderLine()
{
    QString line = QStringLiteral("record\tRTI\tTime");
    for (int channel = 1; channel <= kSpectrumChannels; ++channel)
        line += QStringLiteral("\tch[%1]").arg(channel);
    return line + kLineEnd;
}

// "yyyymmddhhnn" of the list line as dd.mm.yyyy hh:nn.
QString MinuteText(const QString& item)
{
    return item.mid(6, 2) + u'.' + item.mid(4, 2) + u'.' + item.mid(0, 4) + u' ' + item.mid(8, 2)
        + u':' + item.mid(10, 2);
}

QString SpectrumLine(int position, const QString& item, const QString& spectrumText)
{
    QString line = QString::number(position) + u'\t' + MinuteText(item) + u'\t'
        + WholeNumberText(LeadingNumber(item.mid(13, 5)));
    for (const int count : SpectrumCounts(spectrumText))
        line += u'\t' + QString::number(count);
    return line + kLineEnd;
}

}  // namespace

QString ProposedSpectrumExportPath(const ApplicationState& state, const DataDirectory& dataDirectory)
{
    return ProposedExportPath(dataDirectory.SpectrumExportDirectory(), QStringLiteral("SPC_"), state);
}

QString SpectrumExportText(const QStringList& itemTexts, const QStringList& spectrumTexts)
{
    QString text = HeaderLine();
    for (qsizetype position = itemTexts.size() - 1; position >= 0; --position)
        text += SpectrumLine(int(position), itemTexts[position], spectrumTexts.value(position));
    return text;
}

ExportOutcome ExportSpectra(const ApplicationState& state, Frontend& frontend,
                            const SpectrumListModel& list, const QString& path, bool force)
{
    if (path.isEmpty())
        return ExportOutcome();
    return WriteExportFile(state.LanguageIndex, frontend, path,
                           SpectrumExportText(list.ItemTexts(), state.SpectrumTexts), force);
}

}  // namespace kestrel
