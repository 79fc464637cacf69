// The history chart as the history leaves it, inspected through Qt Charts.
#include "views/ui/data_views_fixture.h"

#include "widgets/colours.h"
#include "views/ui/chart_colours_window.h"

#include <QAbstractScrollArea>
#include <QCategoryAxis>
#include <QWheelEvent>

namespace kestrel::test {
namespace {

// Stores concentration series with optional climate values, and drives the history chart through
// wheel events and axes found by name.
class HistoryChartTest : public DataViewsFixture {
protected:
    // Records with the given concentrations; temperature and humidity of
    // record i from the two lists (0 when they run out).
    void Store(const QList<double>& arn, const QList<int>& temperatures = {}, const QList<int>& humidities = {})
    {
        // ACRn is half of ARn, and QList::value gives 0 past the end of a shorter list.
        QList<StoredRecord> records;
        for (qsizetype i = 0; i < arn.size(); ++i)
            records << StoredRecord{arn[i], arn[i] / 2, temperatures.value(i), humidities.value(i)};
        StoreRecords(records);
    }
    // 0 to 100000 takes in every stored record.
    void ShowAll() { ShowRange(QStringLiteral("0"), QStringLiteral("100000")); }

    void Wheel(QWidget* target, int delta)
    {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        auto* area = qobject_cast<QAbstractScrollArea*>(target);
        // A scroll area, such as the chart view, gets the event on its viewport, where scroll
        // areas take wheel input; any other widget gets it directly.
        QApplication::sendEvent(area ? area->viewport() : target, &event);
    }

    QValueAxis* ValueAxis() const { return Axis(HistoryChart(), QStringLiteral("ValueAxis")); }
    // The climate axis is found by its object name "Axis #2".
    QValueAxis* ClimateAxis() const { return Axis(HistoryChart(), QStringLiteral("Axis #2")); }
};

TEST_F(HistoryChartTest, ConcentrationSeriesAreNamedByTheProbeAndDrawnInTheirColours)
{
    // The two trailing NUL bytes in the serial do not reach the series names checked below.
    state_.ProbeSerial = QByteArray("123\0\0", 5);
    Store({10, 250, 40});
    ShowAll();

    EXPECT_EQ(HistoryChart()->title(), QStringLiteral("History of Rn-222 concentration records"));
    EXPECT_EQ(SeriesNames(HistoryChart()),
              (QStringList{"123 AC", "123 A", "Current temperature", "Current rel. humidity"}));
    QXYSeries* ac = Series(HistoryChart(), QStringLiteral("123 AC"));
    QXYSeries* a = Series(HistoryChart(), QStringLiteral("123 A"));
    ASSERT_TRUE(ac && a);
    // X is the record's position in the range and Y its value; AC is half of A, as Store wrote it.
    EXPECT_EQ(a->points(), (QList<QPointF>{{1, 10}, {2, 250}, {3, 40}}));
    EXPECT_EQ(ac->points(), (QList<QPointF>{{1, 5}, {2, 125}, {3, 20}}));
    EXPECT_EQ(ac->pen().color(), FromBgr(state_.ColorAC));
    EXPECT_EQ(a->pen().color(), FromBgr(state_.ColorA));
    EXPECT_DOUBLE_EQ(a->pen().widthF(), 1.5);
    EXPECT_FALSE(a->pointsVisible());
    EXPECT_EQ(HistoryChart()->plotAreaBackgroundBrush().color(), FromBgr(state_.ColorBG));

    QValueAxis* x = Axis(HistoryChart(), QStringLiteral("XAxis"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->titleText(), QStringLiteral("Records"));
    EXPECT_EQ(Range(x), (std::pair{1.0, 3.0}));
    EXPECT_EQ(x->gridLineColor(), QColor(211, 211, 211));
    // maximum 250: the first value axis ends at the next hundred above
    EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 300.0}));
    // Six ticks on 0..300 put a label every 60.
    EXPECT_EQ(ValueAxis()->tickCount(), 6);
    EXPECT_EQ(ValueAxis()->titleText(), QStringLiteral("( Bq / m3 )"));
    EXPECT_EQ(state_.ValueAxisMax, 300);
}

TEST_F(HistoryChartTest, WheelForwardTwiceDoublesTheAxisTwiceWithScientificLabels)
{
    Store({10, 250, 40});
    ShowAll();
    // The maximum of 300 doubles to 600, then to 1200.
    Wheel(chart_, 120);
    Wheel(chart_, 120);

    EXPECT_EQ(state_.ValueAxisMax, 1200);
    auto* zoomed = qobject_cast<QCategoryAxis*>(ValueAxis());
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(Range(zoomed), (std::pair{0.0, 1200.0}));
    // Six labels over 0..1200 step by 1200 / 5 = 240.
    EXPECT_EQ(zoomed->categoriesLabels(), (QStringList{"0.0 E+00", "2.4 E+02", "4.8 E+02", "7.2 E+02", "9.6 E+02",
                                                      "1.2 E+03"}));
    EXPECT_EQ(zoomed->alignment(), Qt::AlignLeft);
    // the series stay on the zoomed axis, nothing else changes
    EXPECT_TRUE(Series(HistoryChart(), QStringLiteral("123 A"))->attachedAxes().contains(zoomed));
    // Temperature and humidity are all 0 here; the axis reaches 5 beyond them on each side, as in
    // the other climate tests.
    EXPECT_EQ(Range(ClimateAxis()), (std::pair{-5.0, 5.0}));

    // One notch back halves 1200 to 600.
    Wheel(chart_, -120);
    EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 600.0}));
    // a touchpad's small deltas make a notch only together
    Wheel(chart_, 60);
    EXPECT_EQ(state_.ValueAxisMax, 600);
    Wheel(chart_, 60);
    EXPECT_EQ(state_.ValueAxisMax, 1200);
}

TEST_F(HistoryChartTest, SecondAxisCoversTemperatureAndHumidityWithRoundedEnds)
{
    // The lowest climate value is 18 and the highest 60; rounding gives 15 and 60, and the axis
    // then widens by 5 on each side to 10..65.
    Store({1, 2, 3, 4}, {18, 20, 25, 22}, {30, 60, 45, 50});
    ShowAll();

    QValueAxis* climate = ClimateAxis();
    ASSERT_NE(climate, nullptr);
    EXPECT_EQ(climate->titleText(), QStringLiteral("T / H"));
    EXPECT_EQ(climate->alignment(), Qt::AlignRight);
    EXPECT_EQ(Range(climate), (std::pair{10.0, 65.0}));
    // Five ticks over 10..65 step by 13.75.
    EXPECT_EQ(climate->tickCount(), 5);
    QXYSeries* t = Series(HistoryChart(), QStringLiteral("Current temperature"));
    QXYSeries* h = Series(HistoryChart(), QStringLiteral("Current rel. humidity"));
    ASSERT_TRUE(t && h);
    EXPECT_TRUE(t->attachedAxes().contains(climate));
    EXPECT_EQ(t->points(), (QList<QPointF>{{1, 18}, {2, 20}, {3, 25}, {4, 22}}));
    EXPECT_EQ(h->points(), (QList<QPointF>{{1, 30}, {2, 60}, {3, 45}, {4, 50}}));
    EXPECT_EQ(t->pen().color(), FromBgr(state_.ColorT));
    EXPECT_EQ(h->pen().color(), FromBgr(state_.ColorH));
}

TEST_F(HistoryChartTest, OnlyHumiditySwitchedOnIsTheOnlySeriesOfTheSecondAxis)
{
    // With temperature switched off, its -7 and 27 take no part in the axis range.
    state_.ShowSeriesT = false;
    Store({1, 2}, {-7, 27}, {30, 40});
    ShowAll();

    EXPECT_EQ(SeriesNames(HistoryChart()), (QStringList{"123 AC", "123 A", "Current rel. humidity"}));
    EXPECT_TRUE(Series(HistoryChart(), QStringLiteral("Current rel. humidity"))->attachedAxes().contains(ClimateAxis()));
    EXPECT_EQ(Range(ClimateAxis()), (std::pair{25.0, 45.0}));  // 30 and 40 are multiples of 5: kept
}

TEST_F(HistoryChartTest, SwitchedOffSeriesAreLeftOut)
{
    Store({120, 80}, {20, 21}, {40, 41});
    {
        SCOPED_TRACE("all four off: title, X axis and an empty 0..100 axis");
        // Every series off leaves no series and no climate axis, and the value axis falls back to
        // 0..100.
        state_.ShowSeriesAC = state_.ShowSeriesA = state_.ShowSeriesT = state_.ShowSeriesH = false;
        ShowAll();
        EXPECT_TRUE(HistoryChart()->series().isEmpty());
        EXPECT_EQ(ClimateAxis(), nullptr);
        EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 100.0}));
        EXPECT_NE(Axis(HistoryChart(), QStringLiteral("XAxis")), nullptr);
    }
    {
        SCOPED_TRACE("A alone, no T or H: no second axis");
        state_.ShowSeriesA = true;
        ShowAll();
        EXPECT_EQ(SeriesNames(HistoryChart()), (QStringList{"123 A"}));
        EXPECT_EQ(ClimateAxis(), nullptr);
        // A's largest value, 120, gives the next hundred above it, 200.
        EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 200.0}));
    }
}

TEST_F(HistoryChartTest, ARangeWithoutRecordsDrawsOneZeroPoint)
{
    Store({120, 80}, {20, 21}, {40, 41});
    // The range from 5 to 3 holds no record.
    ShowRange(QStringLiteral("5"), QStringLiteral("3"));

    // Each series then holds one point at (1, 0).
    EXPECT_EQ(Series(HistoryChart(), QStringLiteral("123 A"))->points(), (QList<QPointF>{{1, 0}}));
    EXPECT_EQ(Series(HistoryChart(), QStringLiteral("Current temperature"))->points(), (QList<QPointF>{{1, 0}}));
    EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 100.0}));
    // Both axes keep their defaults, 0..100 and -5..5.
    EXPECT_EQ(Range(ClimateAxis()), (std::pair{-5.0, 5.0}));
}

TEST_F(HistoryChartTest, AMinimisedWindowGetsNoSecondAxis)
{
    Store({120, 80}, {20, 21}, {40, 41});
    // While the window is minimised, the temperature and humidity series and the climate axis are
    // left out; after a restore, the next ShowAll brings the axis back.
    window_.setWindowState(Qt::WindowMinimized);
    ShowAll();
    EXPECT_EQ(SeriesNames(HistoryChart()), (QStringList{"123 AC", "123 A"}));
    EXPECT_EQ(ClimateAxis(), nullptr);

    window_.setWindowState(Qt::WindowNoState);
    ShowAll();
    EXPECT_NE(ClimateAxis(), nullptr);
}

TEST_F(HistoryChartTest, ResetLeavesTheEmptyChartOfTheProbeAndKeepsTheMaximum)
{
    state_.ProbeSerial = QByteArray("77\0", 3);
    // A single value of 450 gives a maximum of 500.
    Store({450});
    ShowAll();
    ASSERT_EQ(state_.ValueAxisMax, 500);

    chart_->ResetHistoryChart();
    // The reset chart names its one series after the serial with the NUL kept, 11 characters in
    // all, unlike the history series.
    EXPECT_EQ(SeriesNames(HistoryChart()), (QStringList{QString::fromLatin1("Probe : 77\0", 11)}));
    QXYSeries* probe = qobject_cast<QXYSeries*>(HistoryChart()->series().first());
    EXPECT_TRUE(probe->points().isEmpty());
    EXPECT_EQ(probe->pen().color(), QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(probe->pen().widthF(), 2);
    // The reset chart's axis shows 0..100 while the shared maximum stays at 500.
    EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 100.0}));
    EXPECT_EQ(Axis(HistoryChart(), QStringLiteral("XAxis"))->titleText(), QStringLiteral(" "));
    EXPECT_EQ(HistoryChart()->plotAreaBackgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(state_.ValueAxisMax, 500);
    // the wheel scales the shared maximum, not the reset chart's 100
    Wheel(chart_, 120);
    EXPECT_EQ(Range(ValueAxis()), (std::pair{0.0, 1000.0}));
}

// The empty chart has no record positions to number: its X axis shows no
// labels, neither a bare 0..1 on a new chart nor the range of the history
// drawn before it; the next history numbers its records again.
TEST_F(HistoryChartTest, TheEmptyChartNumbersNoRecordPositions)
{
    window_.show();
    chart_->ResetHistoryChart();
    QValueAxis* x = Axis(HistoryChart(), QStringLiteral("XAxis"));
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->labelsVisible());
    // The grid lines stay although the labels are hidden.
    EXPECT_TRUE(x->isGridLineVisible());

    Store({450, 20, 30});
    ShowAll();
    x = Axis(HistoryChart(), QStringLiteral("XAxis"));
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->labelsVisible());
    EXPECT_EQ(Range(x), (std::pair{1.0, 3.0}));

    chart_->ResetHistoryChart();
    EXPECT_FALSE(Axis(HistoryChart(), QStringLiteral("XAxis"))->labelsVisible());
    // Only the X axis hides its labels; the value axis keeps them.
    EXPECT_TRUE(Axis(HistoryChart(), QStringLiteral("ValueAxis"))->labelsVisible());
}

TEST_F(HistoryChartTest, DoubleClickOpensTheChartColoursWindowOnce)
{
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The double-click goes to the viewport, where the chart view takes its mouse input.
    QApplication::sendEvent(chart_->viewport(), &click);
    ChartColoursWindow* form3 = views_->ColoursWindow();
    ASSERT_NE(form3, nullptr);
    EXPECT_EQ(form3->objectName(), QStringLiteral("Form3"));
    EXPECT_TRUE(form3->isVisible());
    QApplication::sendEvent(chart_->viewport(), &click);
    // A second double-click reuses the open window instead of making another.
    EXPECT_EQ(views_->ColoursWindow(), form3);
    form3->close();
}

}  // namespace
}  // namespace kestrel::test
