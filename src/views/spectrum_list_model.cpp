#include "views/spectrum_list_model.h"

namespace kestrel {

SpectrumListModel::SpectrumListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int SpectrumListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant SpectrumListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return items_[index.row()];
    if (role == Qt::CheckStateRole)
        return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool SpectrumListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= items_.size())
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SpectrumListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void SpectrumListModel::SetItems(QStringList items)
{
    beginResetModel();
    items_ = std::move(items);
    checked_.assign(size_t(items_.size()), false);
    endResetModel();
}

void SpectrumListModel::Clear()
{
    SetItems({});
}

QString SpectrumListModel::ItemText(int row) const
{
    return row >= 0 && row < items_.size() ? items_[row] : QString();
}

bool SpectrumListModel::IsChecked(int row) const
{
    return row >= 0 && size_t(row) < checked_.size() && checked_[size_t(row)];
}

void SpectrumListModel::SetChecked(int row, bool checked)
{
    if (row < 0 || size_t(row) >= checked_.size() || checked_[size_t(row)] == checked)
        return;
    checked_[size_t(row)] = checked;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

void SpectrumListModel::SetAllChecked(bool checked)
{
    if (items_.isEmpty())
        return;
    checked_.assign(checked_.size(), checked);
    emit dataChanged(index(0), index(int(items_.size()) - 1), {Qt::CheckStateRole});
}

QList<int> SpectrumListModel::CheckedRows() const
{
    QList<int> rows;
    for (size_t row = 0; row < checked_.size(); ++row) {
        if (checked_[row])
            rows << int(row);
    }
    return rows;
}

}  // namespace kestrel
