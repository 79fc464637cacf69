// Form3 over the real history chart and a settings file of the test's own.
#include "views/ui/data_views_fixture.h"

#include "widgets/click_label.h"
#include "widgets/colours.h"
#include "views/ui/chart_colours_window.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QToolButton>

namespace kestrel::test {
namespace {

// SetUp stores two records and shows range 0..2, so the history chart has series, then opens the
// colours window. form3_ is a QPointer that turns null if the window is deleted, which is why
// TearDown checks it.
class ChartColoursTest : public DataViewsFixture {
protected:
    void SetUp() override
    {
        DataViewsFixture::SetUp();
        StoreRecords({{100, 50, 20, 40}, {150, 70, 21, 45}});
        ShowRange(QStringLiteral("0"), QStringLiteral("2"));
        views_->OpenChartColours();
        form3_ = views_->ColoursWindow();
        ASSERT_NE(form3_, nullptr);
    }
    void TearDown() override
    {
        if (form3_)
            form3_->close();
    }

    // Controls are found by object name with their index in parentheses.
    QCheckBox* Tick(int i) const { return form3_->findChild<QCheckBox*>(QStringLiteral("Check1(%1)").arg(i)); }
    ClickLabel* Box(int i) const { return form3_->findChild<ClickLabel*>(QStringLiteral("Picture1(%1)").arg(i)); }
    QLabel* Caption(int i) const { return form3_->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i)); }
    // Button 0 carries the tooltip "do" and applies the settings; button 1, "back", closes the
    // window.
    void Press(int i) const { form3_->findChild<QToolButton*>(QStringLiteral("jcbutton1(%1)").arg(i))->click(); }
    void DoubleClick(int box) const
    {
        // A left double click on a colour box opens the colour chooser. The fixture records the
        // preset colour in chooserCalls_ and answers with chosenColour_.
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Box(box), &click);
    }

    QPointer<ChartColoursWindow> form3_;
};

TEST_F(ChartColoursTest, ShowsTheCurrentSwitchesAndColours)
{
    EXPECT_EQ(form3_->windowTitle(), QStringLiteral("Chart / Settings"));
    EXPECT_TRUE(form3_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form3_->windowFlags() & Qt::Tool);
    // The window is translucent at 200 of 255, kept on top and not modal.
    EXPECT_NEAR(form3_->windowOpacity(), 200.0 / 255.0, 0.01);
    EXPECT_FALSE(form3_->isModal());
    const QStringList ticks{"&Chart - AC", "&Chart - A", "&Chart - T", "&Chart - H"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Tick(i)->text(), ticks[i]);
        EXPECT_TRUE(Tick(i)->isChecked());
    }
    const QStringList captions{"AC - color", "A - color", "T - color", "H - color", "BG - color"};
    // Colours are held as integers with red in the low byte, and FromBgr turns them into QColor.
    // 16776960 gives cyan.
    const int32_t colours[] = {state_.ColorAC, state_.ColorA, state_.ColorT, state_.ColorH, state_.ColorBG};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Caption(i)->text(), captions[i]);
        EXPECT_EQ(Box(i)->palette().color(QPalette::Window), FromBgr(colours[i])) << i;
    }
    EXPECT_EQ(Box(0)->palette().color(QPalette::Window), QColor(0, 255, 255));  // light cyan at first start
    EXPECT_EQ(form3_->findChild<QToolButton*>(QStringLiteral("jcbutton1(0)"))->toolTip(), QStringLiteral("do"));
    EXPECT_EQ(form3_->findChild<QToolButton*>(QStringLiteral("jcbutton1(1)"))->toolTip(), QStringLiteral("back"));
}

// The title drops the tab captions' access marks wherever they stand; in
// German and Italian each tick box answers the letter of its own series.
TEST_F(ChartColoursTest, OurOwnLanguagesGiveEachTickBoxItsOwnKey)
{
    form3_->close();
    const struct {
        int16_t language;
        const char* title;
        const char* chart;
    } cases[] = {{2, "Diagramm / Einstellungen", "Diagramm"}, {3, "Grafico / Impostazioni", "Grafico"}};
    for (const auto& c : cases) {
        state_.LanguageIndex = c.language;
        views_->OpenChartColours();
        form3_ = views_->ColoursWindow();
        ASSERT_NE(form3_, nullptr);
        EXPECT_EQ(form3_->windowTitle(), QString::fromUtf8(c.title));
        const QString chart = QString::fromUtf8(c.chart);
        const QStringList ticks{chart + " - A&C", chart + " - &A", chart + " - &T", chart + " - &H"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Tick(i)->text(), ticks[i]) << c.language;
        form3_->close();
        // Pending events from the closed window are handled before the window is opened again.
        QApplication::processEvents();
    }
}

// An enter event on box 3 makes only caption 3 bold.
TEST_F(ChartColoursTest, HoveringAColourBoxEmphasisesItsCaption)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(Box(3), &enter);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Caption(i)->font().bold(), i == 3) << i;
}

// Picking red sets ColorAC to 255 and recolours the box at once, but Color_AC stays unwritten in
// the settings. Even after closing with back, the next redraw draws the series "123 AC" in red.
TEST_F(ChartColoursTest, APickedColourCountsAtOnceButIsStoredOnlyByOk)
{
    chosenColour_ = QColor(255, 0, 0);
    DoubleClick(0);
    ASSERT_EQ(chooserCalls_.size(), 1);
    EXPECT_EQ(chooserCalls_[0], QColor(0, 255, 255));  // preset to the box's colour
    EXPECT_EQ(state_.ColorAC, 255);
    EXPECT_EQ(Box(0)->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_AC")), QString());

    Press(1);  // close without OK
    // form3_ may already be null after closing, hence the check before isVisible.
    EXPECT_FALSE(form3_ && form3_->isVisible());
    ShowRange(QStringLiteral("0"), QStringLiteral("2"));  // the next redraw of this run uses it
    EXPECT_EQ(Series(HistoryChart(), QStringLiteral("123 AC"))->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_AC")), QString());
}

TEST_F(ChartColoursTest, CancelInTheColourDialogKeepsTheColour)
{
    // An invalid colour stands for cancelling, so the chooser's preset white, 16777215, stays.
    chosenColour_ = QColor();  // the chooser gives back the preset colour
    DoubleClick(4);
    EXPECT_EQ(state_.ColorBG, 16777215);
    EXPECT_EQ(Box(4)->palette().color(QPalette::Window), QColor(Qt::white));
}

// OK applies the cleared ticks, so the chart has no series and its value axis falls back to
// 0..100. The background (10,20,30) is stored as 10 + 20·256 + 30·65536, the other four colours at
// their starting values, and the window stays open.
TEST_F(ChartColoursTest, OkAppliesTheTicksRedrawsAndStoresTheColours)
{
    chosenColour_ = QColor(10, 20, 30);
    DoubleClick(4);
    for (int i = 0; i < 4; ++i)
        Tick(i)->setChecked(false);
    Press(0);

    EXPECT_FALSE(state_.ShowSeriesAC || state_.ShowSeriesA || state_.ShowSeriesT || state_.ShowSeriesH);
    EXPECT_TRUE(HistoryChart()->series().isEmpty());
    EXPECT_EQ(Range(Axis(HistoryChart(), QStringLiteral("ValueAxis"))), (std::pair{0.0, 100.0}));
    EXPECT_EQ(HistoryChart()->plotAreaBackgroundBrush().color(), QColor(10, 20, 30));
    EXPECT_TRUE(form3_->isVisible());  // the window stays open
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_BG")), QString::number(10 + 20 * 256 + 30 * 65536));
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_AC")), QString::number(16776960));
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_A")), QString::number(16711680));
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_T")), QString::number(255));
    EXPECT_EQ(settings_.Text(QStringLiteral("Color_H")), QString::number(65280));

    // Loading the settings on a fresh state brings the colours back, but all four series switches
    // read as on, because the ticks are not stored.
    ApplicationState next;  // the next start: colours from the store, all series on
    settings_.LoadChartColours(next);
    EXPECT_EQ(next.ColorBG, 10 + 20 * 256 + 30 * 65536);
    EXPECT_TRUE(next.ShowSeriesAC && next.ShowSeriesA && next.ShowSeriesT && next.ShowSeriesH);
}

// Unticking T and closing with back leaves ShowSeriesT set, and the reopened window shows the tick
// again.
TEST_F(ChartColoursTest, UnappliedTicksAreDroppedOnClose)
{
    Tick(2)->setChecked(false);
    Press(1);
    EXPECT_TRUE(state_.ShowSeriesT);
    views_->OpenChartColours();
    form3_ = views_->ColoursWindow();
    ASSERT_NE(form3_, nullptr);
    EXPECT_TRUE(Tick(2)->isChecked());
}

}  // namespace
}  // namespace kestrel::test
