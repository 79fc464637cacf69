#pragma once
// The rows of the record history as its grid shows them. A row keeps its
// values as numbers; texts are made only when a cell is asked for, so that
// 20000 rows load quickly and take little memory.

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace kestrel {

// One record in grid column order: ID_Z, Cas (as probe seconds), ARn, ACRn,
// N1..N4, T, H, VN, Alg.
struct HistoryRow {
    std::array<double, 12> value{};
    uint16_t present = 0;  // bit c: column c holds a value (not Null, not faulty)

    bool Has(int column) const { return (present >> column) & 1u; }
    void Set(int column, double number)
    {
        value[size_t(column)] = number;
        present |= uint16_t(1u << column);
    }
};

class RecordHistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 12;

    explicit RecordHistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void SetLanguage(int16_t languageIndex);
    // At 115200 Bd the method column shows "-" in every row.
    void SetRows(std::vector<HistoryRow> rows, int32_t baudRate);
    void Clear();

    QString HeaderText(int column) const;
    QString CellText(int row, int column) const;
    // What the chart gets for a row: ARn and ACRn; both 0 when the record's
    // time is not a date or its ARn is Null, ACRn alone 0 when only it is Null.
    std::array<double, 2> Point(int row) const;
    const std::vector<HistoryRow>& Rows() const { return rows_; }

private:
    QStringList headers_;
    std::vector<HistoryRow> rows_;
    int32_t baudRate_ = 19200;
};

// Header texts of the twelve columns in a language.
QStringList HistoryHeaderTexts(int16_t languageIndex);
// Column widths in twips as the grid sets them; 0 keeps the view's own width.
int HistoryColumnWidthTwips(int column);
// A number with the pattern "#0": whole, halves rounded away from zero.
QString WholeNumberText(double value);

}  // namespace kestrel
