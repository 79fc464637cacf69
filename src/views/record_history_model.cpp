#include "views/record_history_model.h"

#include "protocol/plain_decimal.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"

#include <cmath>

namespace kestrel {
namespace {

enum Column { Time = 1, Arn = 2, Acrn = 3, Method = 11 };

constexpr int kWidthsTwips[RecordHistoryModel::kColumnCount] = {
    1300, 2500, 1800, 1800, 0, 0, 0, 0, 2700, 2700, 800, 900};

}  // namespace

QStringList HistoryHeaderTexts(int16_t languageIndex)
{
    return {LocalText(33, languageIndex),
            LocalText(34, languageIndex),
            QStringLiteral("ARn(Bq/m3)"),
            QStringLiteral("ACRn(Bq/m3)"),
            QStringLiteral("sum1"),
            QStringLiteral("sum2"),
            QStringLiteral("sum3"),
            QStringLiteral("sum4"),
            LocalText(5, languageIndex) + QStringLiteral("(°C)"),
            LocalText(6, languageIndex) + QStringLiteral("(%)"),
            QStringLiteral("HV"),
            LocalText(32, languageIndex)};
}

int HistoryColumnWidthTwips(int column)
{
    return column >= 0 && column < RecordHistoryModel::kColumnCount ? kWidthsTwips[column] : 0;
}

QString WholeNumberText(double value)
{
    const double whole = std::round(value);  // halves away from zero
    return whole == 0 ? QStringLiteral("0") : QString::number(whole, 'f', 0);
}

RecordHistoryModel::RecordHistoryModel(QObject* parent)
    : QAbstractTableModel(parent), headers_(HistoryHeaderTexts(1))
{
}

int RecordHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant RecordHistoryModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return CellText(index.row(), index.column());
}

QVariant RecordHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return HeaderText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecordHistoryModel::SetLanguage(int16_t languageIndex)
{
    headers_ = HistoryHeaderTexts(languageIndex);
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void RecordHistoryModel::SetRows(std::vector<HistoryRow> rows, int32_t baudRate)
{
    beginResetModel();
    rows_ = std::move(rows);
    baudRate_ = baudRate;
    endResetModel();
}

void RecordHistoryModel::Clear()
{
    SetRows({}, baudRate_);
}

QString RecordHistoryModel::HeaderText(int column) const
{
    return column >= 0 && column < headers_.size() ? headers_[column] : QString();
}

std::array<double, 2> RecordHistoryModel::Point(int row) const
{
    const HistoryRow& r = rows_[size_t(row)];
    if (!r.Has(Time) || !r.Has(Arn))
        return {0, 0};
    return {r.value[Arn], r.Has(Acrn) ? r.value[Acrn] : 0};
}

QString RecordHistoryModel::CellText(int row, int column) const
{
    if (row < 0 || size_t(row) >= rows_.size() || column < 0 || column >= kColumnCount)
        return QString();
    if (column == Arn || column == Acrn)
        return WholeNumberText(Point(row)[column - Arn]);
    if (column == Method && baudRate_ == 115200)
        return QStringLiteral("-");
    const HistoryRow& r = rows_[size_t(row)];
    if (!r.Has(column))
        return QString();
    return column == Time ? FormatProbeTime(r.value[Time]) : PlainDecimal(r.value[size_t(column)]);
}

}  // namespace kestrel
