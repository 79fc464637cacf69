#include "views/record_history.h"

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

namespace kestrel {
namespace {

// The grid's column order; the bounds are bound, never written into the text.
const QString kHistorySelect = QStringLiteral(
    "SELECT ID_Z, Cas, ARn, ACRn, N1, N2, N3, N4, T, H, VN, Alg FROM S_zaznam "
    "WHERE ID_Z >= ? AND ID_Z <= ? ORDER BY ID_Z");

struct HistoryQuery {
    std::vector<HistoryRow> rows;
    bool overLimit = false;
    QString errorText;
};

HistoryRow ReadHistoryRow(const QSqlQuery& query)
{
    HistoryRow row;
    double number = 0;
    for (int column = 0; column < RecordHistoryModel::kColumnCount; ++column) {
        const QVariant value = query.value(column);
        const bool read = column == 1 ? ReadCas(value, &number) : ReadNumber(value, &number);
        if (read)
            row.Set(column, number);
    }
    return row;
}

bool RunBoundedSelect(QSqlQuery& query, double from, double to)
{
    if (!query.prepare(kHistorySelect))
        return false;
    query.addBindValue(from);
    query.addBindValue(to);
    return query.exec();
}

// Reads at most HistoryRowLimit + 1 rows: one more tells that the range is too
// long. A missing file holds no records; it is not created by looking. The
// rows load in a few tens of milliseconds, so no window events are let in
// while a query is open.
HistoryQuery QueryHistoryRows(const QString& path, double from, double to)
{
    HistoryQuery result;
    if (!QFileInfo::exists(path))
        return result;
    ProbeDatabase database;
    if (!database.Open(path)) {
        result.errorText = database.LastFailure().Text();
        return result;
    }
    QSqlQuery query = database.NewQuery();
    if (!RunBoundedSelect(query, from, to)) {
        database.Fail(DescribeSqlError(query));
        result.errorText = database.LastFailure().Text();
        return result;
    }
    while (query.next()) {
        if (result.rows.size() == size_t(kHistoryRowLimit)) {
            result.overLimit = true;
            break;
        }
        result.rows.push_back(ReadHistoryRow(query));
    }
    if (!result.overLimit && query.lastError().isValid()) {
        database.Fail(DescribeSqlError(query));
        result.errorText = database.LastFailure().Text();
    }
    return result;
}

void FillHistoryPoints(ApplicationState& state, const RecordHistoryModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row)
        state.HistoryPoints[row] = model.Point(row);
}

void SetFields(ApplicationState& state, const QString& from, const QString& to)
{
    state.HistoryFromText = from;
    state.HistoryToText = to;
}

}  // namespace

HistoryResult ShowRecordHistory(ApplicationState& state, Frontend& frontend,
                                const DataDirectory& dataDirectory, RecordHistoryModel& model)
{
    state.HistoryFrom = LeadingNumber(state.HistoryFromText);
    state.HistoryTo = LeadingNumber(state.HistoryToText);
    model.Clear();
    // The header speaks the window's language even before a probe has answered.
    model.SetLanguage(state.LanguageIndex);
    state.HistoryPoints = QVector<std::array<double, 2>>(kHistoryRowLimit, {0.0, 0.0});

    HistoryResult result;
    const QString serial = StoreSerial(state, 1);
    if (serial.isEmpty())
        return result;
    result.queried = true;
    if (state.SelectedProbe == 0)
        state.SelectedProbe = 1;
    state.ProbeDatabasePath = CurrentProbeDatabasePath(state, dataDirectory);

    HistoryQuery query = QueryHistoryRows(state.ProbeDatabasePath, state.HistoryFrom, state.HistoryTo);
    result.errorText = query.errorText;
    if (!query.errorText.isEmpty())
        frontend.setLinkStatus(query.errorText);
    const QString probe = LocalText(3, state.LanguageIndex) + serial;
    if (query.overLimit) {
        frontend.setLinkStatus(probe + QStringLiteral(" too many records, select a shorter time interval"));
        SetFields(state, QStringLiteral("1"), QString::number(kHistoryRowLimit));
        result.tooManyRecords = true;
        return result;
    }
    if (query.rows.empty()) {
        if (query.errorText.isEmpty())
            frontend.setLinkStatus(probe + QStringLiteral(" no records in selected time interval."));
        SetFields(state, QStringLiteral("0"), QStringLiteral("0"));
        return result;
    }
    result.rowsShown = int(query.rows.size());
    SetFields(state, QStringLiteral("1"), QString::number(result.rowsShown));
    model.SetRows(std::move(query.rows), state.BaudRate);
    FillHistoryPoints(state, model);
    return result;
}

QList<QStringList> HistoryAsText(const RecordHistoryModel& model)
{
    QList<QStringList> lines;
    lines.reserve(model.rowCount() + 1);
    QStringList header;
    for (int column = 0; column < model.columnCount(); ++column)
        header << model.HeaderText(column);
    lines << header;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        cells.reserve(model.columnCount());
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.CellText(row, column);
        lines << cells;
    }
    return lines;
}

}  // namespace kestrel
