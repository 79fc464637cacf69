#pragma once
// The lines of the spectrum list with their tick boxes. Line k owns text k of
// SpectrumTexts; the list itself keeps only the line texts and the ticks.

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

namespace kestrel {

class SpectrumListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit SpectrumListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // New lines, none ticked.
    void SetItems(QStringList items);
    void Clear();

    QStringList ItemTexts() const { return items_; }
    QString ItemText(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    // Ticked lines from top to bottom.
    QList<int> CheckedRows() const;

private:
    QStringList items_;
    std::vector<bool> checked_;
};

}  // namespace kestrel
