// The data tab: range fields, the grid over a real database, the wheel.
#include "views/ui/data_views_fixture.h"

#include "widgets/twips.h"
#include "views/ui/history_grid.h"
#include "views/ui/range_field.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace kestrel::test {
namespace {

// Reaches the data tab's controls by object name and sends key and wheel events to them.
class HistoryPageTest : public DataViewsFixture {
protected:
    // Record i has ARn and ACRn both equal to i, so each value equals its position.
    void StoreCount(int count)
    {
        QList<StoredRecord> records;
        for (int i = 1; i <= count; ++i)
            records << StoredRecord{double(i), double(i), 20, 40};
        StoreRecords(records);
    }
    RangeField* From() const { return window_.findChild<RangeField*>(QStringLiteral("Text2(0)")); }
    RangeField* To() const { return window_.findChild<RangeField*>(QStringLiteral("Text2(1)")); }
    HistoryGrid* Grid() const { return window_.findChild<HistoryGrid*>(QStringLiteral("Grid1")); }
    void PressShowData() { window_.findChild<QToolButton*>(QStringLiteral("jcbutton1(5)"))->click(); }
    // A key press carrying its text, the way the field sees typing.
    void Type(QWidget* target, Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
    void Wheel(int delta)
    {
        // Aimed near the top-left of the grid's viewport, which takes the grid's wheel events.
        const QPointF at(10, 10);
        QWheelEvent event(at, Grid()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Grid()->viewport(), &event);
    }
};

TEST_F(HistoryPageTest, ControlsCarryTheirNamesAndTexts)
{
    // Each named control must exist in the window.
    for (const char* name : {"Grid1", "Text2(0)", "Text2(1)", "lbl1(0)", "lbl1(9)", "jcbutton1(5)"})
        EXPECT_NE(window_.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    auto* show = window_.findChild<QToolButton*>(QStringLiteral("jcbutton1(5)"));
    EXPECT_EQ(show->text(), QStringLiteral("&Show data"));
    EXPECT_EQ(show->toolTip(), QStringLiteral("display all records"));
    // Both fields start at 0.
    EXPECT_EQ(From()->text(), QStringLiteral("0"));
    EXPECT_EQ(To()->text(), QStringLiteral("0"));
}

TEST_F(HistoryPageTest, FieldsTakeDigitsAndBackspaceOnly)
{
    From()->clear();
    Type(From(), Qt::Key_1, QStringLiteral("1"));
    // Letters, minus and period are dropped, so only 1, 2 and 3 reach the field.
    Type(From(), Qt::Key_A, QStringLiteral("a"));
    Type(From(), Qt::Key_Minus, QStringLiteral("-"));
    Type(From(), Qt::Key_Period, QStringLiteral("."));
    Type(From(), Qt::Key_2, QStringLiteral("2"));
    Type(From(), Qt::Key_3, QStringLiteral("3"));
    EXPECT_EQ(From()->text(), QStringLiteral("123"));
    // Backspace removes the last digit.
    Type(From(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(From()->text(), QStringLiteral("12"));
    Type(From(), Qt::Key_V, QStringLiteral("\x16"));  // Ctrl+V types a control character
    EXPECT_EQ(From()->text(), QStringLiteral("12"));
    // what was typed is what the next query reads
    EXPECT_EQ(state_.HistoryFromText, QStringLiteral("12"));
}

TEST_F(HistoryPageTest, FocusSelectsTheWholeField)
{
    To()->setText(QStringLiteral("4711"));
    // The text is deselected first, so any selection afterwards comes from the focus event.
    To()->deselect();
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(To(), &focus);
    // Events are processed so that a selection the focus handler queues takes effect before the
    // check.
    QApplication::processEvents();
    EXPECT_EQ(To()->selectedText(), QStringLiteral("4711"));
}

TEST_F(HistoryPageTest, ShowDataFillsTheGridAndReplacesTheRangeByOneAndTheCount)
{
    // 300 records and 2 spectra; the range 100..200 holds 101 records, both ends included.
    StoreCount(300);
    StoreSpectra(2);
    From()->setText(QStringLiteral("100"));
    To()->setText(QStringLiteral("200"));
    state_.HistoryFromText = QStringLiteral("100");
    state_.HistoryToText = QStringLiteral("200");
    PressShowData();

    EXPECT_EQ(Grid()->model()->rowCount(), 101);
    // The first row shows position 100.
    EXPECT_EQ(Grid()->model()->index(0, 0).data().toString(), QStringLiteral("100"));
    EXPECT_EQ(Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Time"));
    // After showing, the fields read 1 and the count, 101.
    EXPECT_EQ(From()->text(), QStringLiteral("1"));
    EXPECT_EQ(To()->text(), QStringLiteral("101"));
    EXPECT_EQ(spectraModel_.rowCount(), 2);  // the spectrum list follows the history
    EXPECT_EQ(Series(HistoryChart(), QStringLiteral("123 A"))->count(), 101);

    // The expected widths are twip values converted through the grid's own TwipScale.
    const TwipScale scale = TwipScale::Of(Grid());
    EXPECT_EQ(Grid()->columnWidth(0), scale.X(1300));
    EXPECT_EQ(Grid()->columnWidth(1), scale.X(2500));
    EXPECT_EQ(Grid()->columnWidth(8), scale.X(2700));
    EXPECT_EQ(Grid()->columnWidth(11), scale.X(900));
}

TEST_F(HistoryPageTest, EmptyRangeLeavesZeroesAndTheStatusText)
{
    StoreCount(10);
    // From 5 to 3 holds nothing: the grid stays empty, both fields drop to 0, and exactly one
    // status line names the serial.
    ShowRange(QStringLiteral("5"), QStringLiteral("3"));
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(From()->text(), QStringLiteral("0"));
    EXPECT_EQ(To()->text(), QStringLiteral("0"));
    EXPECT_EQ(frontend_.linkStatusLines.filter(QStringLiteral("123 no records in selected time interval.")).size(), 1);
    // The To field keeps its white background.
    EXPECT_EQ(To()->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(HistoryPageTest, TooManyRecordsTurnsTheToFieldRedUntilAShorterRangeIsShown)
{
    // 20001 records is one more than the grid shows for one range.
    StoreCount(20001);
    ShowRange(QStringLiteral("0"), QStringLiteral("30000"));
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    // The grid stays empty, the fields offer 1..20000, and the To field warns in red with white
    // text.
    EXPECT_EQ(From()->text(), QStringLiteral("1"));
    EXPECT_EQ(To()->text(), QStringLiteral("20000"));
    EXPECT_EQ(To()->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(To()->palette().color(QPalette::Text), QColor(Qt::white));

    PressShowData();  // the fields now hold 1..20000
    // Those 20000 records are shown, and the To field is back to black on white.
    EXPECT_EQ(Grid()->model()->rowCount(), 20000);
    EXPECT_EQ(To()->text(), QStringLiteral("20000"));
    EXPECT_EQ(To()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(To()->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(HistoryPageTest, ClearGridKeepsOnlyTheHeader)
{
    StoreCount(5);
    ShowRange(QStringLiteral("0"), QStringLiteral("5"));
    ASSERT_EQ(Grid()->model()->rowCount(), 5);
    // Clearing the views empties both the history and the spectrum lists, while the grid keeps its
    // header row.
    views_->ClearDataViews();
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(Grid()->GridRowCount(), 1);
    EXPECT_EQ(spectraModel_.rowCount(), 0);
}

TEST_F(HistoryPageTest, WheelPagesByTheRowsThatFit)
{
    StoreCount(200);
    ShowRange(QStringLiteral("0"), QStringLiteral("200"));
    window_.show();
    const int rowHeight = Grid()->rowHeight(0);
    // Sized for the header, ten rows and the frame, so one page is about ten rows.
    Grid()->resize(Grid()->width(), Grid()->horizontalHeader()->height() + 10 * rowHeight + 2 * Grid()->frameWidth());
    QApplication::processEvents();
    ASSERT_EQ(Grid()->TopRow(), 1);

    Wheel(-120);  // towards the user: down a page
    // TopRow counts from 1, so the first page down makes it 1 + page.
    const int page = Grid()->TopRow() - 1;
    // The range 9 to 11 allows for a row that is cut off at the bottom.
    EXPECT_GE(page, 9);
    EXPECT_LE(page, 11);
    Wheel(-120);
    EXPECT_EQ(Grid()->TopRow(), 1 + 2 * page);
    Wheel(120);
    Wheel(120);
    Wheel(120);  // not above row 1
    EXPECT_EQ(Grid()->TopRow(), 1);
    // Forty pages of about ten rows go far past 200 rows, so the scroll bar must end at its
    // maximum.
    for (int i = 0; i < 40; ++i)
        Wheel(-120);
    EXPECT_EQ(Grid()->verticalScrollBar()->value(), Grid()->verticalScrollBar()->maximum());
}

TEST_F(HistoryPageTest, WheelLeavesAGridWhoseRowsAllFit)
{
    StoreCount(3);
    ShowRange(QStringLiteral("0"), QStringLiteral("3"));
    window_.show();
    QApplication::processEvents();
    // All three rows fit, so the wheel leaves the grid at its top.
    Wheel(-120);
    EXPECT_EQ(Grid()->TopRow(), 1);
    EXPECT_EQ(Grid()->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace kestrel::test
