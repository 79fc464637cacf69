// The real kestrelgauge on a real desktop: a virtual X server with a
// reparenting window manager, real mouse and keyboard input through XTEST,
// the simulated probe on a pseudo-terminal.
#include "desktop_session/desktop_run.h"
#include "desktop_session/x_session.h"
#include "support/qt_printers.h"
#include "support/sim_process.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <memory>

namespace kestrel::test {
namespace {

const QString kMainTitle = QStringLiteral("kestrelGAUGE ver.:");
const QString kEnglish = QStringLiteral("Language=1\n");
constexpr uint32_t kReturnKey = 0xff0d;
constexpr uint32_t kEscapeKey = 0xff1b;

// One desktop for all tests of the program; each test runs its own program.
class DesktopSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktop_ = std::make_unique<XDesktop>(); }
    static void TearDownTestSuite() { desktop_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(desktop_->Problem().isEmpty()) << desktop_->Problem().toStdString();
        client_ = std::make_unique<XClient>(desktop_->Display());
        ASSERT_TRUE(client_->Connected());
        ASSERT_TRUE(sim_.started());
    }

    std::unique_ptr<DesktopRun> Start(const ProgramHome& home, const QStringList& ports = {})
    {
        return std::make_unique<DesktopRun>(*desktop_, home, ports.isEmpty() ? QStringList{sim_.ptyPath()} : ports);
    }

    xcb_window_t MainWindow()
    {
        xcb_window_t window = 0;
        WaitUntil([&] { return (window = client_->FindWindow(kMainTitle)) != 0; }, DesktopRun::kDeadlineMs);
        return window;
    }

    // The toolbar's exit button, then OK in the exit confirmation.
    void ExitThroughForm2(DesktopRun& run)
    {
        client_->Click(Centre(run.Observe().Rect(QStringLiteral("Form5"), QStringLiteral("jcbutton1(0)"))));
        ASSERT_TRUE(run.WaitFor([](const Observed& o) { return o.windows.contains(QStringLiteral("Form2")); }));
        client_->Click(Centre(run.Observe().Rect(QStringLiteral("Form2"), QStringLiteral("jcbutton1(0)"))));
        ASSERT_TRUE(run.WaitForExit());
    }

    // A service login, which puts the console Form1 on screen.
    void LogInForTheConsole(DesktopRun& run)
    {
        client_->Click(Centre(run.Observe().Rect(QStringLiteral("Form5"), QStringLiteral("tab(3)"))));
        ASSERT_TRUE(run.WaitFor([](const Observed& o) {
            return o.rects.contains(QStringLiteral("Form5 jcbutton4(0)")) && o.Fact(QStringLiteral("tab")) == "3";
        }));
        client_->Click(Centre(run.Observe().Rect(QStringLiteral("Form5"), QStringLiteral("jcbutton4(0)"))));
        ASSERT_TRUE(
            run.WaitFor([](const Observed& o) { return o.rects.contains(QStringLiteral("frmLogin txtPassword")); }));
        client_->Click(Centre(run.Observe().Rect(QStringLiteral("frmLogin"), QStringLiteral("txtPassword"))));
        client_->Type(QStringLiteral("57014"));
        client_->PressKey(kReturnKey);
        ASSERT_TRUE(run.WaitFor([](const Observed& o) { return o.rects.contains(QStringLiteral("Form1 Command7")); }));
    }

    // A run against a paced probe holding the records and spectra given,
    // logged in so that the console is on screen; the window is the main one.
    struct PacedRun {
        std::unique_ptr<SimProcess> probe;  // outlives the program that talks to it
        std::unique_ptr<DesktopRun> run;
        xcb_window_t window = 0;
    };
    void StartPacedAndLogIn(const ProgramHome& home, int records, int spectra, PacedRun& paced)
    {
        paced.probe = std::make_unique<SimProcess>(QStringList{
            QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--pace"), QStringLiteral("--records"),
            QString::number(records), QStringLiteral("--spectra"), QString::number(spectra)});
        ASSERT_TRUE(paced.probe->started());
        paced.run = Start(home, {paced.probe->ptyPath()});
        ASSERT_TRUE(paced.run->WaitUntilReady());
        paced.window = MainWindow();
        ASSERT_NE(paced.window, 0u);
        ASSERT_NO_FATAL_FAILURE(LogInForTheConsole(*paced.run));
    }

    static std::unique_ptr<XDesktop> desktop_;
    std::unique_ptr<XClient> client_;
    SimProcess sim_{{QStringLiteral("--preset"), QStringLiteral("kavor")}};
};

std::unique_ptr<XDesktop> DesktopSession::desktop_;

// The window manager frames the window only when it is mapped. The stored
// outer size must come back as the outer size, start after start.
TEST_F(DesktopSession, StartAndExitLeaveTheWindowPlacementAsItWas)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    const WindowPlacement stored{0, 1500, 900, 15000, 9000};  // 60,100 1000 x 600 pixels
    home.WritePlacement(stored);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        auto run = Start(home);
        ASSERT_TRUE(run->WaitUntilReady()) << "cycle " << cycle;
        const xcb_window_t window = MainWindow();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitUntil([&] { return client_->Frame(window).size() == QSize(1000, 600); }, 30000))
            << "cycle " << cycle << ": frame " << client_->Frame(window).width() << " x "
            << client_->Frame(window).height();
        EXPECT_NE(client_->Frame(window), client_->Inside(window)) << "the window manager framed the window";
        ExitThroughForm2(*run);
        EXPECT_EQ(home.ReadPlacement(), stored) << "cycle " << cycle;
    }
}

TEST_F(DesktopSession, PlacementOutsideTheScreenIsBroughtOntoIt)
{
    const QRect screen(0, 0, XDesktop::kScreenWidth, XDesktop::kScreenHeight);
    const WindowPlacement cases[] = {
        {0, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {0, -30000, -30000, 15000, 9000},
        {0, 0, 0, 100000, 100000},
    };
    for (const WindowPlacement& stored : cases) {
        ProgramHome home;
        home.WriteSettings(kEnglish);
        home.WritePlacement(stored);
        auto run = Start(home);
        ASSERT_TRUE(run->WaitUntilReady()) << stored.Left;
        const xcb_window_t window = MainWindow();
        ASSERT_NE(window, 0u);
        const QRect frame = client_->Frame(window);
        EXPECT_TRUE(screen.contains(frame)) << "left " << stored.Left << ", width " << stored.Width << ": frame "
                                            << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                            << frame.height();
    }
}

// A history loaded while the window is minimised has no temperature and
// humidity curves; the restore reloads it and they come back.
TEST_F(DesktopSession, RestoringTheMinimisedWindowBringsBackTemperatureAndHumidity)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    QTemporaryDir portFolder;
    const QString port = portFolder.filePath(QStringLiteral("probe"));  // the probe is plugged in later
    auto run = Start(home, {port});
    const xcb_window_t window = MainWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitUntil([&] { return client_->Viewable(window); }, DesktopRun::kDeadlineMs));

    client_->Minimise(window);
    ASSERT_TRUE(WaitUntil([&] { return client_->State(window) == WmState::Iconic; }, DesktopRun::kDeadlineMs));
    ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.Fact(QStringLiteral("form5")) == "minimised"; }));
    ASSERT_TRUE(QFile::link(sim_.ptyPath(), port));
    ASSERT_TRUE(run->WaitFor([](const Observed& o) {
        return o.Connected() && o.Fact(QStringLiteral("chart")).contains(QStringLiteral(" AC"));
    }));
    const QString whileMinimised = run->Observe().Fact(QStringLiteral("chart"));
    EXPECT_FALSE(whileMinimised.contains(QStringLiteral("Current temperature"))) << whileMinimised.toStdString();

    client_->Restore(window);
    ASSERT_TRUE(WaitUntil([&] { return client_->State(window) == WmState::Normal; }, DesktopRun::kDeadlineMs));
    EXPECT_TRUE(run->WaitFor([](const Observed& o) {
        const QString chart = o.Fact(QStringLiteral("chart"));
        return chart.contains(QStringLiteral("Current temperature"))
               && chart.contains(QStringLiteral("Current rel. humidity"));
    })) << run->Observe().Fact(QStringLiteral("chart")).toStdString();
}

// Wheel notches over the language picker and the tab strip change nothing.
// A double-click on the status text afterwards (it maximises the window) shows
// that the wheel had been handled: the server delivers input in order.
TEST_F(DesktopSession, TheWheelOverTheLanguagePickerAndTheTabStripDoesNothing)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    auto run = Start(home);
    ASSERT_TRUE(run->WaitUntilReady());
    const Observed before = run->Observe();
    const QPoint picker = Centre(before.Rect(QStringLiteral("Form5"), QStringLiteral("ImageCombo1")));
    const QPoint tabs = Centre(before.Rect(QStringLiteral("Form5"), QStringLiteral("tab(1)")));
    ASSERT_FALSE(picker.isNull());
    ASSERT_FALSE(tabs.isNull());

    client_->Wheel(picker, -3);
    client_->Wheel(picker, 1);
    client_->Wheel(tabs, -3);
    client_->Wheel(tabs, 1);
    // The status text is wide; a double-click that a busy desktop takes for
    // two clicks is simply given again.
    const auto maximised = [](const Observed& o) { return o.Fact(QStringLiteral("form5")) == "maximised"; };
    bool marked = false;
    for (int attempt = 0; attempt < 3 && !marked; ++attempt) {
        client_->DoubleClick(Centre(run->Observe().Rect(QStringLiteral("Form5"), QStringLiteral("Label1"))));
        marked = run->WaitFor(maximised, DesktopRun::kDeadlineMs / 6);
    }
    ASSERT_TRUE(marked);

    const Observed after = run->Observe();
    EXPECT_EQ(after.Fact(QStringLiteral("language")), QStringLiteral("1"));
    EXPECT_EQ(after.Fact(QStringLiteral("tab")), QStringLiteral("0"));
    EXPECT_TRUE(home.ReadSettings().contains(QStringLiteral("Language=1"))) << home.ReadSettings().toStdString();
}

// The console's Upgrade first brings the minimised main window back.
TEST_F(DesktopSession, TheConsoleUpgradeRestoresTheMainWindowFirst)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    auto run = Start(home);
    ASSERT_TRUE(run->WaitUntilReady());
    const xcb_window_t window = MainWindow();
    ASSERT_NE(window, 0u);

    // A service login puts the console on screen.
    client_->Click(Centre(run->Observe().Rect(QStringLiteral("Form5"), QStringLiteral("tab(3)"))));
    ASSERT_TRUE(run->WaitFor([](const Observed& o) {
        return o.rects.contains(QStringLiteral("Form5 jcbutton4(0)")) && o.Fact(QStringLiteral("tab")) == "3";
    }));
    client_->Click(Centre(run->Observe().Rect(QStringLiteral("Form5"), QStringLiteral("jcbutton4(0)"))));
    ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.rects.contains(QStringLiteral("frmLogin txtPassword")); }));
    client_->Click(Centre(run->Observe().Rect(QStringLiteral("frmLogin"), QStringLiteral("txtPassword"))));
    client_->Type(QStringLiteral("57014"));
    client_->PressKey(kReturnKey);
    ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.rects.contains(QStringLiteral("Form1 Command10")); }));

    client_->Minimise(window);
    ASSERT_TRUE(WaitUntil([&] { return client_->State(window) == WmState::Iconic; }, DesktopRun::kDeadlineMs));
    ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.Fact(QStringLiteral("form5")) == "minimised"; }));

    client_->Click(Centre(run->Observe().Rect(QStringLiteral("Form1"), QStringLiteral("Command10"))));
    EXPECT_TRUE(run->WaitFor([](const Observed& o) { return o.Fact(QStringLiteral("form5")) == "normal"; }));
    EXPECT_TRUE(WaitUntil([&] { return client_->State(window) == WmState::Normal && client_->Viewable(window); },
                          DesktopRun::kDeadlineMs));
}

// At scale 2 the 1600 x 1000 screen is 800 x 500 for the program, less
// than the main window's designed and smallest sizes: without a stored
// placement, with a stored one too large, the whole window (its frame, its
// toolbar and exit button) lies on the screen, and what is stored stays as
// it was until the exit writes the window's own placement.
TEST_F(DesktopSession, AtScaleTwoTheMainWindowFitsTheScreen)
{
    const QRect screen(0, 0, XDesktop::kScreenWidth, XDesktop::kScreenHeight);
    const std::optional<WindowPlacement> stored[] = {std::nullopt, WindowPlacement{0, 435, 60, 19950, 11160}};
    for (const std::optional<WindowPlacement>& placement : stored) {
        ProgramHome home;
        home.WriteSettings(kEnglish);
        if (placement)
            home.WritePlacement(*placement);
        auto run = std::make_unique<DesktopRun>(*desktop_, home, QStringList{sim_.ptyPath()},
                                                QMap<QString, QString>{{QStringLiteral("QT_SCALE_FACTOR"), "2"}});
        ASSERT_TRUE(run->WaitUntilReady());
        const xcb_window_t window = MainWindow();
        ASSERT_NE(window, 0u);
        const QString stage = placement ? QStringLiteral("stored design size") : QStringLiteral("no placement");
        EXPECT_TRUE(WaitUntil([&] { return screen.contains(client_->Frame(window)); }, DesktopRun::kDeadlineMs))
            << stage.toStdString() << ": frame " << client_->Frame(window).width() << " x "
            << client_->Frame(window).height();
        // The program reports where its controls are in its own (scaled) pixels.
        const QRect exitButton = run->Observe().Rect(QStringLiteral("Form5"), QStringLiteral("jcbutton1(0)"));
        EXPECT_TRUE(QRect(0, 0, screen.width() / 2, screen.height() / 2).contains(exitButton))
            << stage.toStdString() << ": exit button at " << exitButton.x() << "," << exitButton.y();
        if (placement) {
            EXPECT_EQ(home.ReadPlacement(), *placement);
        }
        client_->Click(Centre(exitButton) * 2);
        ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.windows.contains(QStringLiteral("Form2")); }));
        client_->PressKey(kReturnKey);
        ASSERT_TRUE(run->WaitForExit());
    }
}

// The exit window takes the focus as it opens: Escape cancels it, Enter
// confirms it, with no click into it first.
TEST_F(DesktopSession, TheExitWindowAnswersEscapeAndEnter)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    auto run = Start(home);
    ASSERT_TRUE(run->WaitUntilReady());
    const auto exitShown = [](const Observed& o) { return o.windows.contains(QStringLiteral("Form2")); };
    client_->Click(Centre(run->Observe().Rect(QStringLiteral("Form5"), QStringLiteral("jcbutton1(0)"))));
    ASSERT_TRUE(run->WaitFor(exitShown));
    client_->PressKey(kEscapeKey);
    ASSERT_TRUE(run->WaitFor([&](const Observed& o) { return !exitShown(o); }));
    EXPECT_TRUE(run->Running());

    client_->Click(Centre(run->Observe().Rect(QStringLiteral("Form5"), QStringLiteral("jcbutton1(0)"))));
    ASSERT_TRUE(run->WaitFor(exitShown));
    client_->PressKey(kReturnKey);
    EXPECT_TRUE(run->WaitForExit());
    EXPECT_EQ(home.ReadPlacement().WindowState, 0);
}

// Escape in a number field closes the service and measurement parameter
// windows as their Cancel does.
TEST_F(DesktopSession, EscapeClosesTheParameterWindows)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    auto run = Start(home);
    ASSERT_TRUE(run->WaitUntilReady());
    const xcb_window_t main = MainWindow();
    ASSERT_NE(main, 0u);
    ASSERT_NO_FATAL_FAILURE(LogInForTheConsole(*run));
    // The main window, which may lie over the console, to the task bar.
    client_->Minimise(main);
    ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.Fact(QStringLiteral("form5")) == "minimised"; }));
    struct Case {
        const char* command;  // the console's button that opens the window
        const char* window;
        const char* field;
    };
    for (const Case& c : {Case{"Command6(7)", "Para", "TextD1"}, Case{"Command6(9)", "Uziv", "Text7"}}) {
        const QString window = QLatin1String(c.window);
        const QString field = QLatin1String(c.field);
        client_->Click(Centre(run->Observe().Rect(QStringLiteral("Form1"), QLatin1String(c.command))));
        ASSERT_TRUE(run->WaitFor([&](const Observed& o) { return o.rects.contains(window + u' ' + field); })) << c.window;
        client_->Click(Centre(run->Observe().Rect(window, field)));
        client_->PressKey(kEscapeKey);
        EXPECT_TRUE(run->WaitFor([&](const Observed& o) { return !o.windows.contains(window); })) << c.window;
    }
}

// START pressed at a random moment while a download reads the probe's
// records: it waits its turn, so no tick talks to the probe while the
// spectra's Records dialog waits, and once the download has ended the cycle
// runs again.
TEST_F(DesktopSession, StartWaitsForTheDownloadToEnd)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    // Enough records to read for a few seconds at the line's own pace.
    PacedRun paced;
    ASSERT_NO_FATAL_FAILURE(StartPacedAndLogIn(home, 300, 3, paced));
    DesktopRun* run = paced.run.get();
    const xcb_window_t window = paced.window;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto recordsWaiting = [](const Observed& o) { return o.rects.contains(QStringLiteral("Record jcbutton3(1)")); };
    const auto held = [](const Observed& o) {
        return o.Fact(QStringLiteral("cycle")) == "stopped" && o.Fact(QStringLiteral("linkbusy")) == "1";
    };
    const auto resumed = [](const Observed& o) {
        return o.Fact(QStringLiteral("cycle")) == "running" && o.Fact(QStringLiteral("linkbusy")) == "0";
    };
    const auto press = [&](const QString& window, const QString& control) {
        client_->Click(Centre(run->Observe().Rect(window, control)));
    };
    for (int round = 0; round < 2; ++round) {
        press(QStringLiteral("Form5"), QStringLiteral("jcbutton1(1)"));
        ASSERT_TRUE(run->WaitFor(recordsWaiting)) << "round " << round;
        press(QStringLiteral("Record"), QStringLiteral("jcbutton3(0)"));  // read the records
        ASSERT_TRUE(run->WaitFor([&](const Observed& o) { return !recordsWaiting(o); })) << "round " << round;
        // The main window, which lies over the console, to the task bar;
        // START; the main window back.
        WaitUntil([] { return false; }, int(random.bounded(3000)));
        client_->Minimise(window);
        ASSERT_TRUE(run->WaitFor([](const Observed& o) { return o.Fact(QStringLiteral("form5")) == "minimised"; }));
        press(QStringLiteral("Form1"), QStringLiteral("Command7"));
        client_->Restore(window);
        ASSERT_TRUE(run->WaitFor(recordsWaiting)) << "round " << round << ": the spectra's dialog";
        for (int look = 0; look < 5; ++look) {
            ASSERT_TRUE(run->WaitFor([&](const Observed& o) { return held(o) || !recordsWaiting(o); }));
            const Observed o = run->Observe();
            ASSERT_TRUE(recordsWaiting(o) && held(o))
                << "round " << round << ": cycle " << o.Fact(QStringLiteral("cycle")).toStdString() << ", linkbusy "
                << o.Fact(QStringLiteral("linkbusy")).toStdString();
        }
        press(QStringLiteral("Record"), QStringLiteral("jcbutton3(1)"));
        EXPECT_TRUE(run->WaitFor([&](const Observed& o) { return !recordsWaiting(o) && resumed(o); }))
            << "round " << round;
    }
}

// Real clicks at random moments while the live cycle talks to a paced probe:
// the console's D and a download through the toolbar each wait their turn
// behind the exchange under way and complete, and the cycle goes on.
TEST_F(DesktopSession, ClicksAtRandomMomentsWaitTheirTurnAndComplete)
{
    ProgramHome home;
    home.WriteSettings(kEnglish);
    PacedRun paced;
    ASSERT_NO_FATAL_FAILURE(StartPacedAndLogIn(home, 12, 2, paced));
    DesktopRun* run = paced.run.get();
    const xcb_window_t window = paced.window;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const auto press = [&](const QString& window, const QString& control) {
        client_->Click(Centre(run->Observe().Rect(window, control)));
    };
    const auto atRandomMoment = [&] { WaitUntil([] { return false; }, int(random.bounded(1600))); };
    const auto form5 = [](const char* state) {
        return [state](const Observed& o) { return o.Fact(QStringLiteral("form5")) == QLatin1String(state); };
    };
    const auto recordsWaiting = [](const Observed& o) { return o.rects.contains(QStringLiteral("Record jcbutton3(0)")); };
    // D stops the cycle, so its answer stays in the log until the cycle runs again.
    const auto liveDataAnswered = [](const Observed& o) {
        const QString log = o.Fact(QStringLiteral("console"));
        const qsizetype asked = log.lastIndexOf(QLatin1String("Actual data."));
        return asked >= 0 && log.indexOf(QLatin1String("CRC Ok!"), asked) > asked
               && o.Fact(QStringLiteral("cycle")) == "stopped" && o.Fact(QStringLiteral("link")) == "idle";
    };
    const auto cycleRuns = [](const Observed& o) {
        return o.Fact(QStringLiteral("cycle")) == "running" && o.Fact(QStringLiteral("linkbusy")) == "0";
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The main window, which lies over the console, to the task bar.
        client_->Minimise(window);
        ASSERT_TRUE(run->WaitFor(form5("minimised")));
        atRandomMoment();
        press(QStringLiteral("Form1"), QStringLiteral("Command6(1)"));
        ASSERT_TRUE(run->WaitFor(liveDataAnswered));
        press(QStringLiteral("Form1"), QStringLiteral("Command7"));
        ASSERT_TRUE(run->WaitFor(cycleRuns));
        client_->Restore(window);
        ASSERT_TRUE(run->WaitFor(form5("normal")));

        atRandomMoment();
        press(QStringLiteral("Form5"), QStringLiteral("jcbutton1(1)"));
        for (const char* phase : {"records", "spectra"}) {
            ASSERT_TRUE(run->WaitFor(recordsWaiting)) << phase;
            press(QStringLiteral("Record"), QStringLiteral("jcbutton3(0)"));
            ASSERT_TRUE(run->WaitFor([&](const Observed& o) { return !recordsWaiting(o); })) << phase;
        }
        ASSERT_TRUE(run->WaitFor([&](const Observed& o) {
            return o.Fact(QStringLiteral("records")) == "12" && o.Fact(QStringLiteral("spectra")) == "2" && cycleRuns(o);
        }));
    }
    ASSERT_TRUE(run->Observe().Connected());
}

}  // namespace
}  // namespace kestrel::test
