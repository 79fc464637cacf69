#include "views/ui/history_grid.h"

#include "widgets/twips.h"
#include "views/record_history_model.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace kestrel {

namespace {

constexpr int kRowPadding = 4;

}  // namespace

HistoryGrid::HistoryGrid(RecordHistoryModel& model, QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("Grid1"));
    setModel(&model);
    // Rows of one height: the view never measures 20000 rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
    verticalHeader()->hide();
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    ApplyColumnWidths();
}

void HistoryGrid::ApplyColumnWidths()
{
    const TwipScale scale = TwipScale::Of(this);
    for (int column = 0; column < RecordHistoryModel::kColumnCount; ++column) {
        const int twips = HistoryColumnWidthTwips(column);
        if (twips > 0)
            setColumnWidth(column, scale.X(twips));
    }
}

int HistoryGrid::GridRowCount() const
{
    return model()->rowCount() + 1;
}

int HistoryGrid::TopRow() const
{
    const int row = rowAt(0);
    return row < 0 ? 1 : row + 1;
}

int HistoryGrid::RowsPerPage() const
{
    const int rowHeight = verticalHeader()->defaultSectionSize();
    return rowHeight > 0 ? height() / rowHeight : 0;
}

// At least partly inside the viewport.
bool HistoryGrid::GridRowVisible(int gridRow) const
{
    const int row = gridRow - 1;
    if (row < 0 || row >= model()->rowCount())
        return false;
    const int top = rowViewportPosition(row);
    return top >= 0 && top < viewport()->height();
}

void HistoryGrid::ScrollByWheel(int rotation)
{
    int n = RowsPerPage();
    if (n > GridRowCount())
        return;
    const int top = TopRow();
    while (n > 0 && !GridRowVisible(top + n))
        --n;
    const int lastRow = GridRowCount() - 1;
    const int newTop = rotation > 0 ? std::max(1, top - n) : std::min(lastRow, top + n);
    verticalScrollBar()->setValue(newTop - 1);
}

void HistoryGrid::wheelEvent(QWheelEvent* event)
{
    const int notches = notches_.Take(event->angleDelta().y());
    for (int i = 0; i < std::abs(notches); ++i)
        ScrollByWheel(notches);
    event->accept();
}

}  // namespace kestrel
