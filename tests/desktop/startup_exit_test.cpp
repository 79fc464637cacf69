// The start-up sequence, the window placement file and the exit through Form2.
#include "acquisition/ui/console_window.h"
#include "shell/string_table.h"
#include "shell/ui/exit_window.h"
#include "desktop/main_window.h"
#include "desktop/program_fixture.h"
#include "shell/ui/splash_window.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"
#include "shell/window_placement.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

void Click(QWidget* widget)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST(StartUp, PreparesTheProgramAndShowsTheWindows)
{
    ProgramFixture f;
    DesktopProgram& program = f.Make();
    program.Start();

    for (const char* dir : {"DATABASE", "EXPORT_RDN", "EXPORT_SPC"})
        EXPECT_TRUE(QDir(f.folder.filePath(QStringLiteral("data/") + QLatin1String(dir))).exists()) << dir;
    EXPECT_TRUE(f.dialogs.messages.isEmpty());
    ASSERT_TRUE(program.Splash().IsOpen());
    SplashWindow* splash = program.Splash().Get();
    EXPECT_EQ(splash->objectName(), QStringLiteral("frmSplash"));
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("Label1"))->text(), ShownText(LocalText(1, 0)));
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("Label2"))->text(), ShownText(LocalText(64, 0)));
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("lblProductName"))->text(), QStringLiteral("kestrelGAUGE"));
    EXPECT_TRUE(splash->findChild<QWidget*>(QStringLiteral("Command1"))->isHidden());
    EXPECT_TRUE(program.Form5().isVisible());
    EXPECT_TRUE(program.Form1().isMinimized());
    EXPECT_TRUE(program.Cycle().TimerRunning());
    EXPECT_EQ(program.Cycle().Timer1().interval(), 1500);
    EXPECT_EQ(program.State().AccessLevel, 0);
    EXPECT_FALSE(program.State().LoggedIn);

    // A click on the message closes the splash and brings the main window.
    Click(splash->findChild<QWidget*>(QStringLiteral("Label1")));
    EXPECT_TRUE(WaitUntil([&] { return !program.Splash().IsOpen(); }));
    EXPECT_TRUE(program.Form5().isVisible());
}

TEST(StartUp, EveryButtonStartsWithAQuestionMarkTooltip)
{
    ProgramFixture f;
    f.Make();
    // Not labelled yet: the language step gives most of them their texts.
    EXPECT_EQ(f.Find(QStringLiteral("jcbutton1(1)"))->toolTip(), QStringLiteral("?"));
    EXPECT_EQ(f.Find(QStringLiteral("jcbutton4(1)"))->toolTip(), QStringLiteral("?"));
}

TEST(StartUp, ANormalPlacementIsRestored)
{
    ProgramFixture f;
    QDir().mkpath(f.folder.filePath(QStringLiteral("data")));
    WindowPlacement placement;
    placement.Left = 300;
    placement.Top = 450;
    placement.Width = 16000;
    placement.Height = 9000;
    ASSERT_EQ(WritePlacementFile(f.PlacementFile(), placement), QString());

    MainWindow& window = f.Started().Form5();
    const TwipScale scale = TwipScale::Of(&window);
    EXPECT_NEAR(window.frameGeometry().x(), scale.X(300), 1);
    EXPECT_NEAR(window.frameGeometry().y(), scale.Y(450), 1);
    EXPECT_NEAR(window.frameGeometry().width(), scale.X(16000), 1);
    EXPECT_NEAR(window.frameGeometry().height(), scale.Y(9000), 1);
}

TEST(StartUp, AMaximisedPlacementStartsMaximised)
{
    ProgramFixture f;
    QDir().mkpath(f.folder.filePath(QStringLiteral("data")));
    WindowPlacement placement;
    placement.WindowState = 2;
    ASSERT_EQ(WritePlacementFile(f.PlacementFile(), placement), QString());
    MainWindow& window = f.Started().Form5();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

TEST(StartUp, ABrokenPlacementFileIsReportedAndPassedOver)
{
    ProgramFixture f;
    QDir().mkpath(f.folder.filePath(QStringLiteral("data")));
    QFile file(f.PlacementFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("short");
    file.close();

    DesktopProgram& program = f.Started();
    ASSERT_EQ(f.dialogs.messages.size(), 1);
    EXPECT_EQ(f.dialogs.messages[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(program.Splash().IsOpen());  // the error policy closes it first
    EXPECT_TRUE(program.Form5().isVisible());
    EXPECT_FALSE(program.Form1().isHidden());
}

TEST(ExitWindow, OkWritesThePlacementAndEndsTheProgram)
{
    for (bool maximised : {false, true}) {
        ProgramFixture f;
        DesktopProgram& program = f.Started();
        MainWindow& window = program.Form5();
        if (maximised) {
            window.showMaximized();
            ASSERT_TRUE(WaitUntil([&] { return window.isMaximized(); }));
        }
        const WindowPlacement expected = window.Placement();
        int ended = 0;
        QObject::connect(&program, &DesktopProgram::exitConfirmed, [&] { ++ended; });

        program.ShowExitWindow(false);
        ExitWindow* form2 = program.OpenExitWindow();
        ASSERT_NE(form2, nullptr);
        form2->findChild<QToolButton*>(QStringLiteral("jcbutton1(0)"))->click();

        EXPECT_EQ(ended, 1);
        QFile file(f.PlacementFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), 20);
        const PlacementReadResult read = ReadPlacementFile(f.PlacementFile());
        EXPECT_EQ(read.placement.WindowState, maximised ? 2 : 0);
        if (!maximised) {
            EXPECT_EQ(read.placement, expected);
        }
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(program.Form1().isVisible());
        EXPECT_FALSE(program.Cycle().TimerRunning());
    }
}

TEST(ExitWindow, CancelOnlyClosesIt)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    int ended = 0;
    QObject::connect(&program, &DesktopProgram::exitConfirmed, [&] { ++ended; });
    program.ShowExitWindow(false);
    program.OpenExitWindow()->findChild<QToolButton*>(QStringLiteral("jcbutton1(1)"))->click();
    EXPECT_TRUE(WaitUntil([&] { return program.OpenExitWindow() == nullptr; }));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(program.Form5().isVisible());
    EXPECT_FALSE(QFile::exists(f.PlacementFile()));
}

TEST(ExitWindow, TitleStripFadesFromWhiteInHundredBands)
{
    EXPECT_EQ(ExitWindow::BandColour(0), QColor(255, 255, 255));
    EXPECT_EQ(ExitWindow::BandColour(1), QColor(253, 253, 253));
    EXPECT_EQ(ExitWindow::BandColour(99), QColor(57, 57, 57));
    EXPECT_EQ(ExitWindow::BandColour(200), QColor(0, 0, 0));

    ExitWindow window(1);
    const QImage strip = window.findChild<QWidget*>(QStringLiteral("titleStrip"))->grab().toImage();
    EXPECT_GT(qGray(strip.pixel(strip.width() - 1, 0)), 240);
    EXPECT_LT(qGray(strip.pixel(strip.width() - 1, strip.height() - 1)), 80);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("End"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Do you want to exit the program?\n"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("jcbutton1(0)"))->toolTip(), QStringLiteral("Ok"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("jcbutton1(1)"))->toolTip(), QStringLiteral("Cancel"));
}

TEST(ExitWindow, KeepsTheLanguageItOpenedWith)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.ApplyLanguage(1);
    program.ShowExitWindow(false);
    program.ApplyLanguage(0);
    EXPECT_EQ(program.OpenExitWindow()->findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("End"));
}

// The picture buttons name themselves in the window's language, to the
// mouse (tooltip) and to a screen reader (accessible name).
TEST(ExitWindow, ItsButtonsSayWhatTheyDoInTheWindowsLanguage)
{
    struct Case {
        int16_t language;
        const char* ok;
        const char* cancel;
        const char* cancelSpoken;
    };
    const Case cases[] = {
        {0, "OK", "Zrušit", "Zrušit – pokračovat v práci"},
        {1, "Ok", "Cancel", "Cancel – keep working"},
        {2, "OK", "Abbrechen", "Abbrechen – weiterarbeiten"},
        {3, "OK", "Annulla", "Annulla – continua a lavorare"},
    };
    for (const Case& c : cases) {
        ExitWindow window(c.language);
        auto* ok = window.findChild<QWidget*>(QStringLiteral("jcbutton1(0)"));
        auto* cancel = window.findChild<QWidget*>(QStringLiteral("jcbutton1(1)"));
        EXPECT_EQ(ok->toolTip(), QString::fromUtf8(c.ok)) << c.language;
        EXPECT_EQ(cancel->toolTip(), QString::fromUtf8(c.cancel)) << c.language;
        EXPECT_EQ(cancel->accessibleName(), QString::fromUtf8(c.cancelSpoken)) << c.language;
        EXPECT_TRUE(ok->accessibleName().startsWith(ok->toolTip())) << c.language;
        EXPECT_NE(ok->accessibleName(), ok->toolTip()) << c.language;
    }
}

}  // namespace
}  // namespace kestrel::test
