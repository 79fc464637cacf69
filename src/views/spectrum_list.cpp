#include "views/spectrum_list.h"

#include "shell/code_page.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"
#include "store/probe_columns.h"
#include "store/probe_database.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <cstdio>

namespace kestrel {
namespace {

const QString kSpectraSelect = QStringLiteral("SELECT Cas, T, Spe FROM S_spektrum ORDER BY ID_Z");

struct SpectrumRows {
    QStringList items;
    QStringList texts;
    int rowsFound = 0;  // skipped rows included
    QString errorText;
};

// A BLOB holds the counts as bytes; a text (written by another program)
// holds them as code page 1252 characters.
QString StoredSpe(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray());
    return QString::fromLatin1(EncodeCodePage(value.toString(), CodePage::Windows1252));
}

void AddRow(const QSqlQuery& query, SpectrumRows& rows)
{
    double seconds = 0;
    double measuringTime = 0;
    if (!ReadCas(query.value(0), &seconds) || !ReadNumber(query.value(1), &measuringTime))
        return;
    rows.items << SpectrumItemText(seconds, measuringTime);
    rows.texts << StoredSpe(query.value(2)).leftJustified(kSpectrumChannels, u' ', true);
}

// Reads until one row past the limit; a missing file holds no spectra.
SpectrumRows ReadSpectrumRows(const QString& path)
{
    SpectrumRows rows;
    if (!QFileInfo::exists(path))
        return rows;
    ProbeDatabase database;
    if (!database.Open(path)) {
        rows.errorText = database.LastFailure().Text();
        return rows;
    }
    QSqlQuery query = database.NewQuery();
    if (!query.exec(kSpectraSelect)) {
        database.Fail(DescribeSqlError(query));
        rows.errorText = database.LastFailure().Text();
        return rows;
    }
    while (rows.rowsFound <= kSpectrumListLimit && query.next()) {
        ++rows.rowsFound;
        AddRow(query, rows);
    }
    if (rows.rowsFound <= kSpectrumListLimit && query.lastError().isValid()) {
        database.Fail(DescribeSqlError(query));
        rows.errorText = database.LastFailure().Text();
    }
    return rows;
}

int CountOf(QChar character)
{
    if (character.unicode() <= 0xFF)
        return character.unicode();
    const int byte = CodePageByte(character.unicode(), CodePage::Windows1252);
    return byte < 0 ? '?' : byte;
}

}  // namespace

SpectrumListResult LoadSpectrumList(ApplicationState& state, Frontend& frontend,
                                    const DataDirectory& dataDirectory, SpectrumListModel& model)
{
    model.Clear();
    state.SpectrumTexts.clear();
    SpectrumListResult result;
    const QString serial = StoreSerial(state, 1);
    if (serial.isEmpty())
        return result;
    result.queried = true;
    if (state.SelectedProbe == 0)
        state.SelectedProbe = 1;
    state.ProbeDatabasePath = CurrentProbeDatabasePath(state, dataDirectory);

    SpectrumRows rows = ReadSpectrumRows(state.ProbeDatabasePath);
    const QString probe = LocalText(3, state.LanguageIndex) + serial;
    if (rows.rowsFound > kSpectrumListLimit) {
        frontend.setLinkStatus(probe + LocalText(31, state.LanguageIndex));
        result.tooManySpectra = true;
        return result;
    }
    if (rows.rowsFound == 0 && rows.errorText.isEmpty())
        frontend.setLinkStatus(probe + LocalText(30, state.LanguageIndex));
    if (!rows.errorText.isEmpty())
        frontend.setLinkStatus(rows.errorText);
    result.errorText = rows.errorText;
    result.items = int(rows.items.size());
    state.SpectrumTexts = rows.texts;
    model.SetItems(std::move(rows.items));
    return result;
}

QString SpectrumItemText(double probeSeconds, double storedMeasuringTime)
{
    const QDateTime time = ProbeTimeToDateTime(probeSeconds);
    qint64 measuringTime = std::llround(storedMeasuringTime);
    if (measuringTime < 0)
        measuringTime += 65535;
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d %05lld", time.date().year(),
                  time.date().month(), time.date().day(), time.time().hour(), time.time().minute(),
                  static_cast<long long>(measuringTime));
    return QString::fromLatin1(text);
}

std::array<int, kSpectrumChannels> SpectrumCounts(const QString& spectrumText)
{
    std::array<int, kSpectrumChannels> counts;
    counts.fill(' ');
    for (int channel = 0; channel < kSpectrumChannels && channel < spectrumText.size(); ++channel)
        counts[size_t(channel)] = CountOf(spectrumText[channel]);
    return counts;
}

StoredSpectrum DecodeSpectrumItem(const QString& itemText, const QString& spectrumText)
{
    StoredSpectrum spectrum;
    const QDateTime time = QDateTime::fromString(itemText.left(12), QStringLiteral("yyyyMMddHHmm"));
    if (time.isValid())
        spectrum.time = QDateTime(time.date(), time.time(), Qt::UTC);
    spectrum.measuringTime = int(LeadingNumber(itemText.mid(13, 5)));
    spectrum.counts = SpectrumCounts(spectrumText);
    return spectrum;
}

}  // namespace kestrel
