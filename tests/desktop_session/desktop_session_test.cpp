// The real kestrelgauge on a real desktop: a virtual X server with a
// reparenting window manager, real mouse and keyboard input through XTEST,
// the simulated probe on a pseudo-terminal.
#include "desktop_session/desktop_run.h"
#include "desktop_session/x_session.h"
#include "support/qt_printers.h"
#include "support/sim_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace kestrel::test {
namespace {

const QString kMainTitle = QStringLiteral("kestrelGAUGE ver.:");
const QString kEnglish = QStringLiteral("Language=1\n");
constexpr uint32_t kReturnKey = 0xff0d;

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

}  // namespace
}  // namespace kestrel::test
