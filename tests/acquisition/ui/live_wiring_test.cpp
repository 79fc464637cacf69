// The desktop program against the simulated probe: the live cycle fills the
// main window, and the toolbar reads, deletes and exports the probe's data.
#include "shell/string_table.h"
#include "desktop/main_window.h"
#include "acquisition/ui/simulated_program.h"
#include "desktop/program_fixture.h"
#include "support/sim_process.h"
#include "views/record_history.h"

#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QListView>
#include <QTableView>
#include <QXYSeries>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace kestrel::test {
namespace {

TEST(LiveWiring, TheFirstGoodTickFillsTheMainWindow)
{
    // Runs the desktop program against the kavor preset; StartAndConnect must succeed before any
    // label is read.
    SimulatedProgram p({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;

    // The labels carry what the preset reports. Label3(6) only has to parse as an integer, and
    // Label8(5) must read "120".
    EXPECT_TRUE(p.Text(QStringLiteral("Label8(0)")).contains(QStringLiteral("KAVOR")));
    EXPECT_EQ(p.Text(QStringLiteral("Label8(1)")).trimmed(), QStringLiteral("B03"));
    EXPECT_EQ(p.Text(QStringLiteral("Label8(2)")), QStringLiteral("KV00012345"));
    bool number = false;
    p.Text(QStringLiteral("Label3(6)")).toInt(&number);
    EXPECT_TRUE(number) << p.Text(QStringLiteral("Label3(6)")).toStdString();
    EXPECT_EQ(p.Text(QStringLiteral("Label8(5)")), QStringLiteral("120"));
    EXPECT_TRUE(p.Text(QStringLiteral("Label5")).endsWith(QLatin1Char('%')));
    EXPECT_NE(p.Text(QStringLiteral("Label2")), QStringLiteral(" - "));
    EXPECT_FALSE(p.f.Find(QStringLiteral("Image3(1)"))->isHidden());
    // All four toolbar buttons are enabled once a good tick has arrived.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(p.Button(i)->isEnabled()) << i;
    EXPECT_FALSE(program.Splash().IsOpen());
    EXPECT_TRUE(program.Form1().isHidden());  // no login: the console stays out of sight
}

TEST(LiveWiring, ReadingTheProbeHoldsTheCycleAndStoresEverything)
{
    SimulatedProgram p({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"),
                        QStringLiteral("3"), QStringLiteral("--spectra"), QStringLiteral("2")});
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;
    // Language 1 is selected so the dialog captions match the strings expected below.
    program.ApplyLanguage(1);
    // Each entry the reader adds to seen is the dialog caption followed by this lambda's text, so
    // it shows the timer, button 1 and LinkBusy as they were while that dialog was open.
    RecordsReader reader([&] {
        return QStringLiteral("timer:%1 button:%2 busy:%3")
            .arg(program.Cycle().TimerRunning())
            .arg(p.Button(1)->isEnabled())
            .arg(program.State().LinkBusy);
    });

    p.Button(1)->click();
    // The click is back before the download has asked anything: the windows
    // never wait on the probe.
    EXPECT_TRUE(reader.seen.isEmpty());
    // The engine is still busy right after the click, so the download runs after the click has
    // returned.
    EXPECT_FALSE(program.Engine().Idle());
    ASSERT_TRUE(p.f.Settle());

    // During both dialogs, the timer was stopped, button 1 was disabled and LinkBusy was set;
    // after Settle all three are expected to be restored.
    EXPECT_EQ(reader.seen, (QStringList{QStringLiteral("Records : 3 timer:0 button:0 busy:1"),
                                         QStringLiteral("Spectra : 2 timer:0 button:0 busy:1")}));
    EXPECT_TRUE(QFile::exists(p.f.folder.filePath(QStringLiteral("data/DATABASE/SN_KV00012345.MDB"))));
    EXPECT_EQ(HistoryAsText(program.History()).size(), 4);  // header and three records
    EXPECT_EQ(program.Spectra().rowCount(), 2);
    EXPECT_TRUE(program.Cycle().TimerRunning());
    EXPECT_FALSE(program.State().LinkBusy);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(p.Button(i)->isEnabled()) << i;

    // The export writes what the history holds.
    p.f.dialogs.savePath = p.f.folder.filePath(QStringLiteral("records.tab"));
    p.Button(3)->click();
    EXPECT_EQ(p.f.dialogs.saveTitles, QStringList{QStringLiteral("Save records")});
    QFile exported(p.f.dialogs.savePath);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Only the number of CRLF line endings is checked, three for this three-record download.
    EXPECT_EQ(exported.readAll().count("\r\n"), 3);
}

// A download through the toolbar refreshes the pages of Form5 themselves:
// the grid, the history chart and the spectrum list show the same models the
// exports write.
TEST(LiveWiring, ADownloadFillsTheDataChartAndSpectraPages)
{
    SimulatedProgram p({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"),
                        QStringLiteral("3"), QStringLiteral("--spectra"), QStringLiteral("2")});
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;
    auto* grid = p.f.Find<QTableView>(QStringLiteral("Grid1"));
    auto* chart = p.f.Find<QChartView>(QStringLiteral("ecGraph1"));
    auto* list = p.f.Find<QListView>(QStringLiteral("List1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(list, nullptr);
    // The grid and the list must show the program's own models, so the checks below see the same
    // data the exports write.
    EXPECT_EQ(grid->model(), &program.History());
    EXPECT_EQ(list->model(), &program.Spectra());
    EXPECT_EQ(list->model()->rowCount(), 0);
    // A reader with no extra text only answers the dialogs and records their captions.
    RecordsReader reader([] { return QString(); });

    p.Button(1)->click();
    ASSERT_TRUE(p.f.Settle());

    ASSERT_EQ(reader.seen.size(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->rowCount(), 2);
    int points = 0;
    const QList<QAbstractSeries*> series = chart->chart()->series();
    for (QAbstractSeries* s : series) {
        if (auto* xy = qobject_cast<QXYSeries*>(s))
            points = std::max(points, int(xy->count()));
    }
    EXPECT_EQ(points, 3);
    // Each page fills its tab.
    for (QWidget* view : {static_cast<QWidget*>(grid->parentWidget()), static_cast<QWidget*>(chart),
                          static_cast<QWidget*>(list->parentWidget())}) {
        // Each page's geometry must equal its parent's rect, that is, it fills its tab completely.
        EXPECT_EQ(view->geometry(), view->parentWidget()->rect()) << view->objectName().toStdString();
    }
}

// The history's From and To fields on the screen while a download runs: what
// the user typed until the new file exists, then its "0" and, after the
// records, the last record read; the history query at the end sets 1 and
// the count.
TEST(LiveWiring, TheRangeFieldsFollowTheDownload)
{
    SimulatedProgram p({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"),
                        QStringLiteral("4"), QStringLiteral("--spectra"), QStringLiteral("2")});
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;
    program.ApplyLanguage(1);
    auto* from = p.f.Find<QLineEdit>(QStringLiteral("Text2(0)"));
    auto* to = p.f.Find<QLineEdit>(QStringLiteral("Text2(1)"));
    // Values typed in advance show when the download overwrites the fields.
    from->setText(QStringLiteral("5"));
    to->setText(QStringLiteral("9"));
    RecordsReader reader([&] { return from->text() + u'|' + to->text(); });

    p.Button(1)->click();
    ASSERT_TRUE(p.f.Settle());

    // At the Records dialog, the typed 5|9 is still there; by the Spectra dialog, From is 0 and To
    // is 4, the last record read.
    EXPECT_EQ(reader.seen, (QStringList{QStringLiteral("Records : 4 5|9"), QStringLiteral("Spectra : 2 0|4")}));
    // The history query at the end sets From to 1 and To to the record count, 4.
    EXPECT_EQ(from->text(), QStringLiteral("1"));
    EXPECT_EQ(to->text(), QStringLiteral("4"));
}

TEST(LiveWiring, DeletingAsksTwiceAndSendsNothingOnNo)
{
    SimulatedProgram p({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(p.StartAndConnect());
    p.f.program->ApplyLanguage(1);
    // Two No answers are queued; both questions are expected to be asked, no message follows, the
    // cycle keeps running and Label8(5) stays at 120.
    p.f.dialogs.yesNoAnswers = {false, false};
    p.Button(2)->click();
    ASSERT_TRUE(p.f.Settle());
    EXPECT_EQ(p.f.dialogs.questions,
              (QStringList{QStringLiteral("kestrelGAUGE: ") + LocalText(26, 1), QStringLiteral("kestrelGAUGE: ") + LocalText(27, 1)}));
    EXPECT_TRUE(p.f.dialogs.messages.isEmpty());
    EXPECT_TRUE(p.f.program->Cycle().TimerRunning());
    EXPECT_EQ(p.Text(QStringLiteral("Label8(5)")), QStringLiteral("120"));
}

TEST(LiveWiring, DeletingWithNoProbeEverShownOnlySaysSo)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.ApplyLanguage(1);
    // The button is enabled by hand because no probe was ever connected; exactly one message,
    // LocalText(29, 1), and no question is expected.
    f.Find<QToolButton>(QStringLiteral("jcbutton1(2)"))->setEnabled(true);
    f.Find<QToolButton>(QStringLiteral("jcbutton1(2)"))->click();
    ASSERT_TRUE(f.Settle());
    ASSERT_EQ(f.dialogs.messages.size(), 1);
    EXPECT_EQ(f.dialogs.messages[0].text, LocalText(29, 1));
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
}

TEST(LiveWiring, APortRefusedForPermissionNamesTheDialoutGroup)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    // An EACCES error makes ReportPortPermission name the dialout group in both the main window's
    // Label1 and the console's Label1.
    program.Comm().LastCommError = {FailureSource::Link, EACCES, QStringLiteral("CommOpen (CreateFile)"), QStringLiteral("Permission denied")};
    program.ReportPortPermission();
    EXPECT_TRUE(f.Find<QLabel>(QStringLiteral("Label1"))->text().contains(QStringLiteral("dialout")));
    EXPECT_TRUE(program.Form1().findChild<QLabel*>(QStringLiteral("Label1"))->text().contains(QStringLiteral("dialout")));

    // With ENOENT, the status set just before must stay untouched, so the hint appears only for a
    // permission error.
    program.Frontend().setMainStatus(QStringLiteral("searching"));
    program.Comm().LastCommError = {FailureSource::Link, ENOENT, QStringLiteral("CommOpen (CreateFile)"), QStringLiteral("No such file")};
    program.ReportPortPermission();
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("searching"));
}

TEST(LiveWiring, APortHeldByAnotherProgramIsNamedAsInUse)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    // the clean-up after the failed open has overwritten the last error
    program.Comm().LastCommError = {FailureSource::Link, EBADF, QStringLiteral("CommSetLine"), QStringLiteral("Bad file descriptor")};
    // The EBUSY open error for port 1 is what gets reported, even though LastCommError holds a
    // later EBADF; the text calls the port in use and does not mention dialout.
    program.Comm().LastOpenError = {FailureSource::Link, EBUSY, QStringLiteral("CommOpen (CreateFile)"), QStringLiteral("busy")};
    program.Comm().LastOpenErrorPort = 1;
    program.ReportPortPermission();
    const QString text = f.Find<QLabel>(QStringLiteral("Label1"))->text();
    EXPECT_TRUE(text.contains(QStringLiteral("in use by another program"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("dialout")));
}

TEST(LiveWiring, AnUnreadablePortFoundBySearchingGetsTheHint)
{
    // Running as root would let the open succeed, so the test skips there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens any file; the permission error cannot happen";
    ProgramFixture f;
    const QString port = f.folder.filePath(QStringLiteral("ttyLocked"));
    QFile locked(port);
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.close();
    // An empty permission set clears every permission bit, so opening the file fails for a
    // non-root user.
    locked.setPermissions({});
    // The locked file is the only port offered, so the search itself hits the permission error;
    // Label1 is polled until the hint appears or kProbeDeadlineMs passes.
    f.options.ports = {port};
    f.Started(true);
    EXPECT_TRUE(WaitUntil([&] { return f.Find<QLabel>(QStringLiteral("Label1"))->text().contains(QStringLiteral("dialout")); },
                          kProbeDeadlineMs));
}

}  // namespace
}  // namespace kestrel::test
