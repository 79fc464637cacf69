// Form1: the service console's buttons, its log box and status line, and the
// timer and exit buttons.
#include "acquisition/ui/console_window.h"
#include "shell/ui/exit_window.h"
#include "desktop/program_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

// findChild searches every descendant of Form1 by object name and gives nullptr when nothing
// matches, so the first test asserts on each lookup before it reads the button.
QPushButton* ConsoleButton(DesktopProgram& program, const QString& name)
{
    return program.Form1().findChild<QPushButton*>(name);
}

// Checks the seventeen indexed command buttons, from Command6(0) to Command6(16), by caption and
// by enabled state right after Make, before any login.
TEST(ConsoleWindow, CarriesOneButtonPerProbeCommand)
{
    ProgramFixture f;
    DesktopProgram& program = f.Make();
    EXPECT_EQ(program.Form1().objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(program.Form1().windowTitle(), QStringLiteral("USB comm"));
    const QStringList captions{"C", "D", "NI", "NS", "NV", "S", "W", "w", "U", "u", "T", "t", "V", "v", "Z", "NZ", "NT"};
    // Indices into captions of the buttons expected to be disabled without a login, nine of the
    // seventeen: for example index 0 ("C") is enabled and index 2 ("NI") is not.
    const QList<int> needLogin{2, 3, 4, 7, 9, 11, 13, 15, 16};
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton* button = ConsoleButton(program, QStringLiteral("Command6(%1)").arg(i));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->text(), captions[i]) << i;
        // The enabled state must equal the negation of membership in needLogin, so a button
        // wrongly enabled and one wrongly disabled both fail, and the index is streamed into the
        // failure message.
        EXPECT_EQ(button->isEnabled(), !needLogin.contains(i)) << i;
    }
    struct Named {
        const char* name;
        const char* caption;
    };
    // These buttons are checked by caption only; the ampersand is part of the stored text because
    // Qt uses it to mark the mnemonic letter.
    for (const Named& n : {Named{"Command2", "&Open COM"}, Named{"Command1", "&Close COM"},
                           Named{"Command5", "C&lear text"}, Named{"Command8", "BootLoader"}, Named{"Command9", "Reset"},
                           Named{"Command3", "&Mini"}, Named{"Command4", "&Exit"}, Named{"Command10", "Upgrade"}}) {
        QPushButton* button = ConsoleButton(program, QLatin1String(n.name));
        ASSERT_NE(button, nullptr) << n.name;
        EXPECT_EQ(button->text(), QLatin1String(n.caption)) << n.name;
    }
    // Only the presence of the log box and the status label is checked here; their content is
    // tested in the next test.
    EXPECT_NE(program.Form1().findChild<QPlainTextEdit*>(QStringLiteral("Text1")), nullptr);
    EXPECT_NE(program.Form1().findChild<QLabel*>(QStringLiteral("Label1")), nullptr);
}

TEST(ConsoleWindow, TheCoreWritesIntoTheLogAndTheStatusLine)
{
    ProgramFixture f;
    DesktopProgram& program = f.Make();
    auto* log = program.Form1().findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    // appendConsole is expected to turn the "\r\n" ending into a single line break, so two appends
    // read "Read serial number.\nCRC Ok!" with no doubled break and no trailing one.
    program.Frontend().appendConsole(QStringLiteral("Read serial number.\r\n"));
    program.Frontend().appendConsole(QStringLiteral("CRC Ok!"));
    EXPECT_EQ(log->toPlainText(), QStringLiteral("Read serial number.\nCRC Ok!"));
    // One call must update both the visible Label1 and the value that linkStatus() returns.
    program.Frontend().setLinkStatus(QStringLiteral("Write Ok."));
    EXPECT_EQ(program.Form1().findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Write Ok."));
    EXPECT_EQ(program.Frontend().linkStatus(), QStringLiteral("Write Ok."));

    // Command5 is the "C&lear text" button checked in the first test; one click must leave the log
    // empty.
    ConsoleButton(program, QStringLiteral("Command5"))->click();
    EXPECT_TRUE(log->toPlainText().isEmpty());
}

TEST(ConsoleWindow, StopAndStartHoldTheLiveCycle)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started(true);
    // Command7 toggles the live cycle. Its caption names the next action, so it reads "START"
    // while the cycle is stopped.
    QPushButton* stopStart = ConsoleButton(program, QStringLiteral("Command7"));
    stopStart->click();
    // The toggle only takes effect once pending work has run, so Settle must report true before
    // any state is read; ASSERT ends the test instead of reading a half-applied state.
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(stopStart->text(), QStringLiteral("START"));
    EXPECT_FALSE(program.Cycle().TimerRunning());
    // Stopping leaves LinkBusy set. The second click is expected to clear it again together with
    // restarting the timer.
    EXPECT_TRUE(program.State().LinkBusy);
    stopStart->click();
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(stopStart->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(program.Cycle().TimerRunning());
    EXPECT_FALSE(program.State().LinkBusy);
}

// The run button reads "STOP" while Timer1 runs and "START" while it stands,
// also when another part of the program restarted the timer after "STOP":
// then the next press stops the cycle, as the caption says.
TEST(ConsoleWindow, RunButtonFollowsTheTimerWhoeverRestartsIt)
{
    // The same scenario runs once for each settings button, and each pass builds a fresh fixture
    // so the timer state of the first pass cannot carry into the second.
    for (const char* settingsButton : {"jcbutton3(1)", "jcbutton3(0)"}) {  // write, load
        ProgramFixture f;
        DesktopProgram& program = f.Make();
        QPushButton* stopStart = ConsoleButton(program, QStringLiteral("Command7"));
        // Make alone leaves Timer1 stopped, so the caption stays "START" until Start runs.
        EXPECT_EQ(stopStart->text(), QStringLiteral("START")) << "before the console's load starts the timer";
        program.Start();
        ASSERT_TRUE(program.Cycle().TimerRunning());
        EXPECT_EQ(stopStart->text(), QStringLiteral("STOP"));
        stopStart->click();
        ASSERT_TRUE(f.Settle());
        ASSERT_FALSE(program.Cycle().TimerRunning());
        EXPECT_EQ(stopStart->text(), QStringLiteral("START"));

        // The single queued yes answers the settings button's question, so its action goes ahead;
        // the test then expects the timer to be running again.
        f.dialogs.yesNoAnswers = {true};
        f.Find<QAbstractButton>(QLatin1String(settingsButton))->click();
        ASSERT_TRUE(f.Settle());

        ASSERT_TRUE(program.Cycle().TimerRunning()) << settingsButton;
        EXPECT_EQ(stopStart->text(), QStringLiteral("STOP")) << settingsButton;
        EXPECT_FALSE(program.State().LinkBusy) << settingsButton << ": the cycle runs, not only its timer";
        // Because the caption follows the timer and not the button's own last press, this press
        // after the outside restart must stop the cycle, not start it.
        stopStart->click();
        ASSERT_TRUE(f.Settle());
        EXPECT_FALSE(program.Cycle().TimerRunning()) << settingsButton;
        EXPECT_EQ(stopStart->text(), QStringLiteral("START")) << settingsButton;
        EXPECT_TRUE(program.State().LinkBusy) << settingsButton;
    }
}

TEST(ConsoleWindow, ExitAsksModallyAndResumesTheCycleOnCancel)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started(true);
    bool timerStopped = false;
    // onModal runs while the modal dialog is open. It records whether the timer was stopped at
    // that moment and returns Rejected, as a cancel would.
    f.dialogs.onModal = [&](QDialog&) {
        timerStopped = !program.Cycle().TimerRunning();
        return QDialog::Rejected;
    };
    ConsoleButton(program, QStringLiteral("Command4"))->click();
    // Exactly one modal window, Form2, is expected to open for the exit.
    EXPECT_EQ(f.dialogs.modalWindows, QStringList{QStringLiteral("Form2")});
    EXPECT_TRUE(timerStopped);
    // After the cancel, the timer runs again and Form5 stays visible, so a cancelled exit leaves
    // the program as it was.
    EXPECT_TRUE(program.Cycle().TimerRunning());
    EXPECT_TRUE(program.Form5().isVisible());
}

TEST(ConsoleWindow, ExitConfirmedFromTheConsoleEndsTheProgram)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started(true);
    int ended = 0;
    // Counting the signal, rather than setting a flag, would also catch a double emission, which
    // would read 2.
    QObject::connect(&program, &DesktopProgram::exitConfirmed, [&] { ++ended; });
    f.dialogs.onModal = [](QDialog& dialog) {
        // The handler clicks jcbutton1(0) inside the dialog before returning Accepted, so the exit
        // goes through the dialog's own button.
        dialog.findChild<QAbstractButton*>(QStringLiteral("jcbutton1(0)"))->click();
        return QDialog::Accepted;
    };
    ConsoleButton(program, QStringLiteral("Command4"))->click();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(program.Cycle().TimerRunning());
    // A confirmed exit must stop the timer and write the placement file into the fixture's folder.
    EXPECT_TRUE(QFile::exists(f.PlacementFile()));
}

TEST(ConsoleWindow, FollowsTheWindowStatesTheCoreAsksFor)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    ConsoleWindow& console = program.Form1();
    // The states are applied in turn and each one is checked at once, so every change is tested
    // starting from the state before it.
    program.Frontend().setConsoleWindowState(ConsoleWindowState::Normal);
    EXPECT_TRUE(console.isVisible());
    EXPECT_FALSE(console.isMinimized());
    program.Frontend().setConsoleWindowState(ConsoleWindowState::Minimised);
    EXPECT_TRUE(console.isMinimized());
    program.Frontend().setConsoleWindowState(ConsoleWindowState::Hidden);
    EXPECT_TRUE(console.isHidden());
    program.Frontend().setConsoleCaption(QStringLiteral("COM detection"));
    EXPECT_EQ(console.windowTitle(), QStringLiteral("COM detection"));
    // The console has no close box of its own.
    program.Frontend().setConsoleWindowState(ConsoleWindowState::Normal);
    // The console is shown again first, so the refused close, where close() returns false, is
    // tested on a visible window.
    EXPECT_FALSE(console.close());
}

}  // namespace
}  // namespace kestrel::test
