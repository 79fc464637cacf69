#pragma once
// Grid1, the record history as a table over the history model: the header
// row and the twelve columns with their design widths. The wheel pages
// through the rows a screenful at a time.

#include "views/ui/wheel_notches.h"

#include <QTableView>

namespace kestrel {

class RecordHistoryModel;

class HistoryGrid : public QTableView {
    Q_OBJECT
public:
    explicit HistoryGrid(RecordHistoryModel& model, QWidget* parent = nullptr);

    // Column widths from their twips on this screen; a column without a
    // design width keeps the view's own.
    void ApplyColumnWidths();
    // The grid's own row numbers: 0 is the header, 1 the first record.
    int GridRowCount() const;
    int TopRow() const;

public slots:
    // Pages by the rows that fit: up for a positive rotation (not above
    // row 1), down otherwise (not past the last row). A grid whose rows all
    // fit stays where it is.
    void ScrollByWheel(int rotation);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int RowsPerPage() const;
    bool GridRowVisible(int gridRow) const;

    WheelNotches notches_;
};

}  // namespace kestrel
