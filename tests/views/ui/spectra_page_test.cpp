// The spectra tab: the list over a real database and what the chart draws.
#include "views/ui/data_views_fixture.h"

#include "views/spectrum_list.h"
#include "views/ui/spectrum_chart_view.h"
#include "protocol/link_engine.h"
#include "support/gate.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QListView>
#include <QMenu>
#include <QScatterSeries>
#include <QToolButton>

namespace kestrel::test {
namespace {

// The helpers find page widgets by object name. The chart, axis, series and storage helpers come
// from DataViewsFixture.
class SpectraPageTest : public DataViewsFixture {
protected:
    void Load(int count)
    {
        // The stored spectra must all reach the list, or every count and row check below would be
        // off.
        StoreSpectra(count);
        ASSERT_EQ(spectra_->LoadSpectrumList().items, count);
    }
    void Press(int button) { window_.findChild<QToolButton*>(Indexed(button))->click(); }
    static QString Indexed(int i) { return QStringLiteral("jcbutton2(%1)").arg(i); }
    QListView* List() const { return window_.findChild<QListView*>(QStringLiteral("List1")); }
    QAction* MenuEntry(const char* name) const { return window_.findChild<QAction*>(QLatin1String(name)); }
    QValueAxis* CountAxis() const { return Axis(SpectrumChart(), QStringLiteral("ValueAxis")); }
    // Gives the counts the tests expect for stored spectrum number `spectrum`, counted from 1, so
    // list row r holds spectrum r + 1. The count is (spectrum * 10 + c) % 256. For example,
    // spectrum 2, channel 96 gives (20 + 96) % 256 = 116.
    static QList<QPointF> ExpectedPoints(int spectrum)
    {
        QList<QPointF> points;
        for (int c = 1; c <= 96; ++c)
            points << QPointF(c, (spectrum * 10 + c) % 256);
        return points;
    }
};

TEST_F(SpectraPageTest, EmptyChartAtStart)
{
    // Before anything is drawn, the chart shows a single placeholder series "Spec" on a 0–300
    // count axis and a 1–100 channel axis.
    EXPECT_EQ(SpectrumChart()->title(), QStringLiteral("Spectrum of daughter products Rn-222"));
    EXPECT_EQ(SeriesNames(SpectrumChart()), (QStringList{"Spec"}));
    EXPECT_EQ(Range(CountAxis()), (std::pair{0.0, 300.0}));
    EXPECT_EQ(CountAxis()->titleText(), QStringLiteral("(Imp)"));
    EXPECT_EQ(Range(Axis(SpectrumChart(), QStringLiteral("XAxis"))), (std::pair{1.0, 100.0}));
    for (const char* name : {"List1", "lbl1(3)", "jcbutton2(0)", "jcbutton2(1)", "jcbutton2(2)", "jcbutton2(3)",
                             "ecGraph3"})
        EXPECT_NE(window_.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(MenuEntry("m1")->text(), QStringLiteral("Select all spectra"));
    EXPECT_EQ(MenuEntry("m3")->text(), QStringLiteral("View spectra"));
}

TEST_F(SpectraPageTest, FifteenTickedDrawsTheFirstFourteenAsLinesInPaletteOrder)
{
    // Fifteen spectra are ticked, but only fourteen series come back: one per palette colour,
    // taken from the top of the list.
    Load(15);
    MenuEntry("m1")->trigger();  // tick all
    EXPECT_EQ(spectraModel_.CheckedRows().size(), 15);
    Press(0);

    const QList<QAbstractSeries*> drawn = SpectrumChart()->series();
    ASSERT_EQ(drawn.size(), 14);
    for (int k = 1; k <= 14; ++k) {
        auto* line = qobject_cast<QLineSeries*>(drawn[k - 1]);
        ASSERT_NE(line, nullptr) << k;
        EXPECT_EQ(line->type(), QAbstractSeries::SeriesTypeLine);
        EXPECT_EQ(line->name(), spectraModel_.ItemText(k - 1));
        EXPECT_EQ(line->pen().color(), SpectrumColour(k)) << k;
        EXPECT_EQ(line->points(), ExpectedPoints(k)) << k;
    }
    // These two checks pin the ends of the palette, so a reordered palette fails here and not only
    // through the loop above.
    EXPECT_EQ(SpectrumColour(1), QColor(0, 0, 128));
    EXPECT_EQ(SpectrumColour(14), QColor(255, 255, 0));
    EXPECT_EQ(SpectrumChart()->title(),
              QStringLiteral("Spectrum of daughter products Rn-222  ( cca 0 - 10 MeV; interval 0,1 MeV )"));
    EXPECT_EQ(Axis(SpectrumChart(), QStringLiteral("XAxis"))->titleText(), QStringLiteral("[channel]"));
    EXPECT_EQ(Range(CountAxis()), (std::pair{0.0, 300.0}));
    EXPECT_EQ(CountAxis()->tickCount(), 7);
    // Drawing stored spectra leaves the shared maximum at 300.
    // ZoomStartsFromTheMaximumOfTheLastDrawing relies on this starting value.
    EXPECT_EQ(state_.ValueAxisMax, 300);
}

TEST_F(SpectraPageTest, OneTickedIsDrawnAsNavyMarkers)
{
    Load(3);
    // Row 1 holds spectrum 2. With a single spectrum ticked, the chart uses markers instead of a
    // line.
    spectraModel_.SetChecked(1, true);
    MenuEntry("m3")->trigger();

    ASSERT_EQ(SpectrumChart()->series().size(), 1);
    auto* markers = qobject_cast<QScatterSeries*>(SpectrumChart()->series().first());
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->color(), QColor(0, 0, 128));
    EXPECT_DOUBLE_EQ(markers->markerSize(), 5);
    EXPECT_EQ(markers->points(), ExpectedPoints(2));
}

TEST_F(SpectraPageTest, NothingTickedWarnsAndDrawsNothing)
{
    Load(2);
    // m1 ticks every row and m2 unticks them, so the list has rows but none of them is checked.
    MenuEntry("m1")->trigger();
    MenuEntry("m2")->trigger();  // untick all
    Press(0);
    EXPECT_TRUE(SpectrumChart()->series().isEmpty());
    ASSERT_EQ(frontend_.messages.size(), 1);
    // The warning text ends in CR LF, and the comparison includes those two characters.
    EXPECT_EQ(frontend_.messages[0].text, QStringLiteral("No dataset selected to display!\r\n"));
    EXPECT_EQ(frontend_.messages[0].icon, MessageIcon::Warning);
}

TEST_F(SpectraPageTest, AShortStoredTextDrawsTheMissingChannelsAtThirtyTwo)
{
    ASSERT_TRUE(CreateProbeDatabase(DatabasePath(), nullptr));
    // The stored blob holds only 90 counts, all zero except channel 2 (index 1), which is 200.
    QByteArray counts(90, '\0');
    counts[1] = char(200);
    RawDatabase(DatabasePath())
        .Run(QStringLiteral("INSERT INTO S_spektrum VALUES (?, ?, ?, ?)"),
             {1, QStringLiteral("2021-03-25 14:05:00"), 120, counts});
    ASSERT_EQ(spectra_->LoadSpectrumList().items, 1);
    spectraModel_.SetChecked(0, true);
    Press(0);

    // The series name joins the timestamp digits with the 120 s duration padded to five digits.
    const QList<QPointF> points = Series(SpectrumChart(), QStringLiteral("202103251405 00120"))->points();
    ASSERT_EQ(points.size(), 96);
    EXPECT_EQ(points[0], QPointF(1, 0));
    EXPECT_EQ(points[1], QPointF(2, 200));
    EXPECT_EQ(points[89], QPointF(90, 0));
    // The six channels missing from the 90-byte blob, 91 to 96, are drawn at 32 rather than 0.
    for (int c = 91; c <= 96; ++c)
        EXPECT_EQ(points[c - 1], QPointF(c, 32)) << c;
}

TEST_F(SpectraPageTest, NextAndPreviousStepOneLineAndStayAtTheEnds)
{
    Load(3);
    spectraModel_.SetAllChecked(true);
    // The current line is row 1. Next moves to row 2, unticks the others and draws that spectrum
    // alone.
    List()->setCurrentIndex(spectraModel_.index(1));
    Press(2);  // next: line 3 alone
    EXPECT_EQ(spectraModel_.CheckedRows(), QList<int>{2});
    EXPECT_EQ(SeriesNames(SpectrumChart()), QStringList{spectraModel_.ItemText(2)});

    // Next on the last line neither wraps nor warns. It redraws spectrum 3, which is row 2.
    Press(2);  // on the last line: the same spectrum again, alone
    EXPECT_EQ(List()->currentIndex().row(), 2);
    EXPECT_EQ(spectraModel_.CheckedRows(), QList<int>{2});
    ASSERT_EQ(SpectrumChart()->series().size(), 1);
    EXPECT_EQ(qobject_cast<QXYSeries*>(SpectrumChart()->series().first())->points(), ExpectedPoints(3));

    Press(3);
    Press(3);
    // Three steps back from row 2 pass row 1 and reach row 0, and the third press stays there. No
    // message is raised at either end.
    Press(3);  // previous on the first line
    EXPECT_EQ(List()->currentIndex().row(), 0);
    EXPECT_EQ(SeriesNames(SpectrumChart()), QStringList{spectraModel_.ItemText(0)});
    EXPECT_TRUE(frontend_.messages.isEmpty());
}

TEST_F(SpectraPageTest, SteppingWithoutACurrentLineSpeaksOnlyCzechAndEnglish)
{
    const struct {
        int16_t language;
        QString message;
    } cases[] = {{0, QString::fromUtf8("Žádná data k zobrazení !")},
                 {1, QStringLiteral("NO data to view !")},
                 {2, QString()},
                 {3, QString()}};
    for (const auto& c : cases) {
        frontend_.messages.clear();
        state_.LanguageIndex = c.language;
        // Resetting the chart before each language leaves no current line, so Next has nothing to
        // step from.
        spectra_->ResetSpectrumChart();
        Press(2);
        EXPECT_EQ(SeriesNames(SpectrumChart()), (QStringList{"Spec"})) << c.language;
        // Language indexes 2 and 3 get no warning at all. In every case the chart keeps only the
        // placeholder series.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(frontend_.messages.isEmpty()) << c.language;
        } else {
            ASSERT_EQ(frontend_.messages.size(), 1) << c.language;
            EXPECT_EQ(frontend_.messages[0].text, c.message);
            EXPECT_EQ(frontend_.messages[0].icon, MessageIcon::Warning);
        }
    }
}

// The list given the focus by keyboard (or with its window) makes its first
// line current without showing it: nobody chose a line, so stepping says so
// and draws nothing.
TEST_F(SpectraPageTest, SteppingAfterTheListGotTheFocusNeedsAChosenLine)
{
    Load(3);
    state_.LanguageIndex = 1;
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(List(), &focus);
    ASSERT_TRUE(List()->currentIndex().isValid());
    for (int button : {2, 3}) {
        frontend_.messages.clear();
        Press(button);
        ASSERT_EQ(frontend_.messages.size(), 1) << button;
        EXPECT_EQ(frontend_.messages[0].text, QStringLiteral("NO data to view !"));
        EXPECT_EQ(SeriesNames(SpectrumChart()), (QStringList{"Spec"})) << button;
        EXPECT_TRUE(spectraModel_.CheckedRows().isEmpty()) << button;
    }
    // A line chosen by the user is the current line.
    List()->setCurrentIndex(spectraModel_.index(0));
    frontend_.messages.clear();
    Press(2);
    EXPECT_TRUE(frontend_.messages.isEmpty());
    EXPECT_EQ(SeriesNames(SpectrumChart()), QStringList{spectraModel_.ItemText(1)});
}

TEST_F(SpectraPageTest, ZoomStartsFromTheMaximumOfTheLastDrawing)
{
    // The record range drawn first leaves the shared maximum at 300. The live drawing then lowers
    // it to 255.
    StoreRecords({{250, 100, 20, 40}});
    ShowRange(QStringLiteral("0"), QStringLiteral("1"));
    ASSERT_EQ(state_.ValueAxisMax, 300);
    Load(1);
    state_.LastSpectrum.channels.fill(7);
    state_.SpectrumDuration = 77;
    spectra_->Chart()->DrawLiveSpectrum();  // sets the shared maximum to 255
    EXPECT_EQ(SeriesNames(SpectrumChart()), QStringList{"Live spectrum T = 77 (s)"});
    // Zooming the other chart doubles the shared maximum from 255 to 510. Zooming the spectra
    // chart back one step gives 255, which shows both charts read the same ValueAxisMax.
    chart_->ZoomValueAxis(1);
    EXPECT_EQ(state_.ValueAxisMax, 510);
    spectra_->Chart()->ZoomValueAxis(-1);
    EXPECT_EQ(Range(CountAxis()), (std::pair{0.0, 255.0}));
}

TEST_F(SpectraPageTest, CurrentSpectrumWaitsWhileAnotherActionHoldsTheProbe)
{
    state_.SpectrumNumber = 5;
    state_.BlockNumber = 2;
    // The gate holds the posted download inside the engine until Open is called. Meanwhile the
    // engine counts as busy.
    Gate download;  // a download between two of its commands
    LinkEngine engine(link_);
    ASSERT_TRUE(engine.Post(LinkRequest::Download, [&](ProbeLink&) { download.Wait(); }));
    ASSERT_TRUE(WaitUntil([&] { return download.Entered(); }));
    // While the probe is held, the press only queues the request. The spectrum and block numbers
    // and the chart stay as they were.
    Press(1);
    EXPECT_TRUE(engine.UserRequestWaiting());
    EXPECT_EQ(state_.SpectrumNumber, 5);
    EXPECT_EQ(state_.BlockNumber, 2);
    EXPECT_EQ(SeriesNames(SpectrumChart()), QStringList{"Spec"});
    // Once the holder has let go, the request goes out: never refused.
    download.Open();
    ASSERT_TRUE(WaitUntil([&] { return engine.Idle(); }));
    EXPECT_NE(frontend_.mainStatus(), QStringLiteral("Probe link busy: S not sent."));
    // After the queued request has run, the status line is not the busy refusal and the spectrum
    // number has been changed by the request.
    EXPECT_NE(state_.SpectrumNumber, 5);
}

TEST(CurrentSpectrum, NumberOnePastTheStoredOnesOrBlockZero)
{
    const struct {
        int baud;
        const char* device;
        float spectrumNumber;
        float blockNumber;
    } cases[] = {
        {19200, "KAVOR", 13, 9},      // by number at 19200, whatever the code
        {115200, "KAVOR9T", 13, 9},   // by number
        {115200, "MELTIKA", 0, 0},    // block 0: the live spectrum
        {115200, "TORVEN", 0, 0},
        {115200, "Zimov", 0, 0},
    };
    for (const auto& c : cases) {
        ApplicationState state;
        state.BaudRate = c.baud;
        state.DeviceCode = QLatin1String(c.device);
        // With 12 stored spectra, the by-number cases ask for 13 and keep block 9. The others go
        // to block 0 and spectrum 0.
        state.SpectrumCount = 12;
        state.BlockNumber = 9;
        ChooseCurrentSpectrum(state);
        EXPECT_EQ(state.SpectrumNumber, c.spectrumNumber) << c.device;
        EXPECT_EQ(state.BlockNumber, c.blockNumber) << c.device;
    }
}

}  // namespace
}  // namespace kestrel::test
