// The download windows: the Records dialog and the progress window, alone
// and driving a real download from the simulated probe into the views.
#include "support/qt_printers.h"
#include "support/recording_frontend.h"
#include "support/sim_process.h"
#include "support/link_fixture.h"

#include "acquisition/download.h"
#include "acquisition/ui/download_progress.h"
#include "acquisition/ui/records_dialog.h"
#include "protocol/port_detection.h"
#include "shell/data_directory.h"
#include "shell/settings_store.h"
#include "shell/text_helpers.h"
#include "shell/ui/splash_window.h"
#include "store/probe_store.h"
#include "views/record_history_model.h"
#include "views/spectrum_list_model.h"
#include "views/ui/data_views.h"
#include "views/ui/history_chart_view.h"
#include "views/ui/history_grid.h"
#include "views/ui/history_page.h"
#include "views/ui/range_field.h"
#include "views/ui/spectra_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QLabel>
#include <QQueue>
#include <QTemporaryDir>
#include <QXYSeries>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

// Same lookup as in the console test but for any QAbstractButton below the given widget; it
// returns nullptr when no child has that name.
QAbstractButton* Button(const QWidget* window, const QString& name)
{
    return window->findChild<QAbstractButton*>(name);
}

// Answers every Records dialog the moment it shows, the way a user's click
// arrives: as an event the dialog's own wait delivers.
class DialogClicker : public QObject {
public:
    // Installing the filter on qApp lets it see the events of every object, so dialogs created
    // deep inside a download are caught; the destructor removes it so objects outside this test
    // are not answered.
    DialogClicker() { qApp->installEventFilter(this); }
    ~DialogClicker() override { qApp->removeEventFilter(this); }

    QQueue<int> answers;  // 1 Read, 2 Cancel, 3 close box; Read once empty
    QStringList seen;     // caption | first time | last time

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of widgets named "Record" are answered. Returning false lets each event
        // go on, so the dialog still shows normally.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Record")
            && watched->isWidgetType())
            Answer(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void Answer(QWidget* dialog)
    {
        // Each entry joins the title and the two Label1 texts, e.g. "Records : 5 | <first> |
        // <last>", which the tests match by prefix.
        seen << dialog->windowTitle() + QStringLiteral(" | ")
                    + dialog->findChild<QLabel*>(QStringLiteral("Label1(0)"))->text() + QStringLiteral(" | ")
                    + dialog->findChild<QLabel*>(QStringLiteral("Label1(1)"))->text();
        // With answers {1, 2}, the first dialog gets Read, the second Cancel, and any later one
        // Read again because the queue is then empty.
        const int answer = answers.isEmpty() ? 1 : answers.dequeue();
        // Both actions are queued, so they arrive after the Show event returns and are delivered
        // by the dialog's own wait. Answer 3 uses the close box; answers 1 and 2 map to
        // jcbutton3(0) and jcbutton3(1).
        if (answer == 3)
            QMetaObject::invokeMethod(dialog, &QWidget::close, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(Button(dialog, QStringLiteral("jcbutton3(%1)").arg(answer - 1)),
                                      &QAbstractButton::click, Qt::QueuedConnection);
    }
};

TEST(RecordsDialog, ShowsThePhaseAndAnswersWithoutHoldingTheProgram)
{
    const struct {
        int answer;
        const char* how;
    } cases[] = {{1, "read"}, {2, "cancel"}, {3, "close box"}};
    // Each case builds a fresh dialog and answers it from a queued call; Ask must return that
    // case's number: 1 Load, 2 Cancel, 3 close box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RecordsDialog dialog(1, QStringLiteral("Records : 3"), QStringLiteral("25/03/2021 14:01:00"),
                             QStringLiteral("25/03/2021 14:03:00"));
        EXPECT_EQ(dialog.objectName(), QStringLiteral("Record"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Records : 3"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lbl1(0)"))->text(), QStringLiteral("From :"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lbl1(1)"))->text(), QStringLiteral("To :"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1(1)"))->text(), QStringLiteral("25/03/2021 14:03:00"));
        EXPECT_EQ(Button(&dialog, QStringLiteral("jcbutton3(0)"))->text(), QStringLiteral("&Load"));
        EXPECT_EQ(Button(&dialog, QStringLiteral("jcbutton3(0)"))->toolTip(), QStringLiteral("read records from the probe"));
        EXPECT_EQ(Button(&dialog, QStringLiteral("jcbutton3(1)"))->text(), QStringLiteral("&Cancel"));
        EXPECT_EQ(Button(&dialog, QStringLiteral("jcbutton3(1)"))->toolTip(), QStringLiteral("closing"));
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);

        bool otherWorkRan = false;
        // The lambda is queued, so it can only run while Ask is waiting and processing events; if
        // Ask held the event loop, otherWorkRan would stay false.
        QMetaObject::invokeMethod(qApp, [&] {
            otherWorkRan = true;  // the program goes on while the dialog waits
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.isModal());
            EXPECT_EQ(dialog.AnswerGiven(), RecordsDialog::Waiting);
            if (c.answer == 3)
                dialog.close();
            else
                Button(&dialog, QStringLiteral("jcbutton3(%1)").arg(c.answer - 1))->click();
        }, Qt::QueuedConnection);
        EXPECT_EQ(dialog.Ask(), c.answer);
        EXPECT_TRUE(otherWorkRan);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(DownloadProgress, DrivesTheProgressWindowsControls)
{
    SplashHandle splash;
    // DownloadProgress gets its window from the first callback and lets it go through the second;
    // here both use one SplashHandle.
    DownloadProgress progress([&] { return splash.Show(1); }, [&] { splash.Close(); });
    progress.Show();
    QWidget* window = progress.Window();
    ASSERT_NE(window, nullptr);
    QAbstractButton* cancel = Button(window, QStringLiteral("Command1"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());

    // SetText turns the "\r\n" into "\n" for Label1 and uses its second argument as the window
    // title.
    progress.SetText(QStringLiteral("Reading probe records\r\nA1 (2/9)"), QStringLiteral(" (2/9)"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Reading probe records\nA1 (2/9)"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" (2/9)"));

    // TakeCancelRequest reads and clears the flag: false before any click, true once after the
    // click, then false again.
    EXPECT_FALSE(progress.TakeCancelRequest());
    cancel->click();
    EXPECT_TRUE(progress.TakeCancelRequest());
    EXPECT_FALSE(progress.TakeCancelRequest());  // once

    // After Close, Window() returns nullptr, and the later SetText with no window is expected to
    // do nothing.
    progress.Close();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_FALSE(window->isVisible());
    progress.SetText(QStringLiteral("after the end"), QString());  // no window: nothing happens
}

// The desktop program's download windows in a recording front end.
class WindowedFrontend : public RecordingFrontend {
public:
    // Only a reference is kept, so the state must outlive this front end; in the fixture, state is
    // declared before frontend for that reason.
    explicit WindowedFrontend(const ApplicationState& state) : state_(state) {}

    // The phase is ignored; the real Records dialog opens in the current language and its answer
    // is returned.
    int askRecordsDialog(DownloadPhase, const QString& caption, const QString& first, const QString& last) override
    {
        return AskRecordsDialog(state_.LanguageIndex, caption, first, last);
    }
    void showProgressWindow() override { progress.Show(); }
    void setProgressText(const QString& text, const QString& title) override
    {
        progress.SetText(text, title);
        // Records at each update whether the cancel button was visible, so a test can check that
        // it stayed shown throughout; nothing is recorded while no window is open.
        if (QAbstractButton* cancel = progress.Window() ? Button(progress.Window(), QStringLiteral("Command1")) : nullptr)
            cancelShown << cancel->isVisible();
        // The text is also passed to the base recorder, which the tests read through
        // progressTexts.
        RecordingFrontend::setProgressText(text, title);
    }
    void closeProgressWindow() override { progress.Close(); }
    bool takeCancelRequest() override { return progress.TakeCancelRequest(); }
    bool cancelRequestFromAnyThread() const override { return true; }

    void PressCancel() { Button(progress.Window(), QStringLiteral("Command1"))->click(); }

    SplashHandle splash;
    // splash is declared before progress, so it exists when these lambdas first run; the language
    // is read from state_ at each show, not at construction.
    DownloadProgress progress{[this] { return splash.Show(state_.LanguageIndex); }, [this] { splash.Close(); }};
    QList<bool> cancelShown;

private:
    const ApplicationState& state_;
};

class DownloadThroughWindows : public ::testing::Test {
protected:
    // Launches the simulator with the given record and spectrum counts, connects to it, sends "V",
    // and then builds the views against the resulting state.
    void Start(const char* preset, int records, int spectra)
    {
        sim = std::make_unique<SimProcess>(Preset(QLatin1String(preset), {QStringLiteral("--records"),
            QString::number(records), QStringLiteral("--spectra"), QString::number(spectra)}));
        ASSERT_TRUE(FindSimulatedProbe(*sim, directory, state, link));
        link.ProbeCommand(QStringLiteral("V"));
        // ProbeList[1] receives the serial, which SeriesA uses to find the chart series named
        // after it.
        state.ProbeList[1] = QString::fromLatin1(TrimTrailingNuls(state.ProbeSerial));
        // An empty list from EnsureWorkingDirectories is treated as success.
        ASSERT_TRUE(data.EnsureWorkingDirectories().isEmpty());
        BuildViews();
    }
    void BuildViews()
    {
        // Every view is parented to window and deleted with it, so these raw pointers are valid
        // only while the fixture lives.
        history = new HistoryPage(state, frontend, data, historyModel, &window);
        chart = new HistoryChartView(state, historyModel, &window);
        spectra = new SpectraPage(link, data, spectraModel, &window);
        views = new DataViews(state, frontend, settings, *history, *chart, *spectra, &window);
    }
    DownloadOutcome Download()
    {
        ProbeStore store(state, frontend, data);
        // The callback calls ShowData, so the checks see views that the download itself refreshed.
        Downloader downloader(link, store, [this] { views->ShowData(); });
        return downloader.DownloadProbeMemory();
    }
    QString SeriesA() const { return state.ProbeList[1] + QStringLiteral(" A"); }
    // Gives -1 when no series has that name, so a missing series shows up as a failed count.
    int ChartPoints(const QString& name) const
    {
        const QList<QAbstractSeries*> all = chart->chart()->series();
        for (QAbstractSeries* s : all) {
            if (s->name() == name)
                return int(qobject_cast<QXYSeries*>(s)->count());
        }
        return -1;
    }

    // Declaration order matters: temp comes before data and settings, which use its path; state
    // comes before frontend and link, which hold it by reference; directory comes before comm and
    // link.
    QTemporaryDir temp;
    DataDirectory data{temp.path()};
    SettingsStore settings{temp.filePath(QStringLiteral("settings.ini"))};
    std::unique_ptr<SimProcess> sim;
    ApplicationState state;
    WindowedFrontend frontend{state};
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
    RecordHistoryModel historyModel;
    SpectrumListModel spectraModel;
    QWidget window;
    HistoryPage* history = nullptr;
    HistoryChartView* chart = nullptr;
    SpectraPage* spectra = nullptr;
    DataViews* views = nullptr;
    // Declared last, so the clicker is destroyed first and its filter is removed before the views
    // and the link go.
    DialogClicker clicker;
};

TEST_F(DownloadThroughWindows, ReadingBothPhasesFillsGridChartAndSpectrumList)
{
    Start("kavor", 5, 3);
    clicker.answers << 1 << 1;
    const DownloadOutcome outcome = Download();

    EXPECT_EQ(outcome.recordsStored, 5);
    EXPECT_EQ(outcome.spectraStored, 3);
    ASSERT_EQ(clicker.seen.size(), 2);
    EXPECT_TRUE(clicker.seen[0].startsWith(QStringLiteral("Records : 5 | "))) << clicker.seen[0].toStdString();
    EXPECT_TRUE(clicker.seen[1].startsWith(QStringLiteral("Spectra : 3 | "))) << clicker.seen[1].toStdString();
    EXPECT_FALSE(clicker.seen[0].contains(QStringLiteral("01/01/2000 12:00:00")));
    // the progress window counted with its cancel button shown, and is gone
    EXPECT_EQ(frontend.progressTexts.size(), 8);
    EXPECT_TRUE(frontend.progressTexts.first().endsWith(QStringLiteral(" (1/5)")));
    EXPECT_EQ(frontend.cancelShown, QList<bool>(8, true));
    EXPECT_FALSE(frontend.splash.IsOpen() && frontend.splash.Get()->isVisible());

    EXPECT_EQ(history->Grid()->model()->rowCount(), 5);
    // At the end the history range reads 1 to the record count, 5.
    EXPECT_EQ(history->FromField()->text(), QStringLiteral("1"));
    EXPECT_EQ(history->ToField()->text(), QStringLiteral("5"));
    EXPECT_EQ(ChartPoints(SeriesA()), 5);
    EXPECT_EQ(spectraModel.rowCount(), 3);
    EXPECT_EQ(state.SpectrumTexts.size(), 3);
}

TEST_F(DownloadThroughWindows, CancelStopsAfterTheCurrentRecordAndTheSpectraDialogStillAppears)
{
    Start("kavor", 6, 2);
    clicker.answers << 1 << 2;  // read records, then cancel the spectra
    // Record 2 is shown stored while record 3 is on the line, the current
    // record when the cancel is pressed.
    frontend.onProgress = [this](int shown) {
        if (shown == 2)
            frontend.PressCancel();
    };
    const DownloadOutcome outcome = Download();

    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.recordsStored, 3);
    ASSERT_EQ(clicker.seen.size(), 2);
    // The Spectra dialog still appears after the records were cancelled; answering Cancel there
    // stores no spectra.
    EXPECT_TRUE(clicker.seen[1].startsWith(QStringLiteral("Spectra : 2 | ")));
    EXPECT_EQ(outcome.spectraStored, 0);
    EXPECT_EQ(history->Grid()->model()->rowCount(), 3);
    EXPECT_EQ(history->ToField()->text(), QStringLiteral("3"));
    EXPECT_EQ(ChartPoints(SeriesA()), 3);
    EXPECT_EQ(spectraModel.rowCount(), 0);
}

TEST_F(DownloadThroughWindows, CancelOnAnSdCardProbeFinishesTheCurrentBlock)
{
    // Forty records on the SD-card preset: with the cancel pressed when block 1 is shown, block 2
    // still completes, and 32 stored records means two blocks of 16.
    Start("meltika-sd", 40, 6);
    clicker.answers << 1 << 1;
    // Block 1 is shown stored while block 2 is on the line, the current block
    // when the cancel is pressed at its first record.
    frontend.onProgress = [this](int shown) {
        if (shown == 1)
            frontend.PressCancel();
    };
    const DownloadOutcome outcome = Download();

    EXPECT_EQ(outcome.recordsStored, 32);
    ASSERT_EQ(clicker.seen.size(), 2);
    EXPECT_EQ(outcome.spectraStored, 6);  // the cancel belonged to the records loop
    EXPECT_EQ(history->Grid()->model()->rowCount(), 32);
    EXPECT_EQ(ChartPoints(SeriesA()), 32);
    EXPECT_EQ(spectraModel.rowCount(), 6);
}

}  // namespace
}  // namespace kestrel::test
