// Who owns the link: with the live cycle running against a paced probe, a
// click that needs the probe goes ahead wherever it lands, also in the middle
// of a tick's exchange, and completes. Half of the clicks land at a random
// moment, the other half at the first moment the link engine is running a
// request (a tick's exchange waiting for its reply).
#include "acquisition/ui/simulated_program.h"
#include "shell/string_table.h"
#include "upgrade/hex_lines.h"
#include "desktop/main_window.h"
#include "support/download_tables.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <random>

namespace kestrel::test {
namespace {

constexpr int kActionDeadlineMs = 60000;

class ActionFirer {
public:
    ActionFirer(DesktopProgram& program, uint32_t seed) : program_(program), random_(seed) {}

    // Clicks once, at a random moment or inside a wait, and comes back when
    // the action has run and nothing holds the link for it any more.
    bool Fire(int attempt, const std::function<void()>& click)
    {
        bool clicked = false;
        auto fire = [&clicked, &click] {
            clicked = true;
            click();
        };
        QTimer poll;
        if (attempt % 2 == 0) {
            QTimer::singleShot(std::uniform_int_distribution<int>(0, 1600)(random_), &poll, fire);
        } else {
            poll.setTimerType(Qt::PreciseTimer);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!clicked && !program_.Engine().Idle()) {
                    poll.stop();
                    fire();
                }
            });
            poll.start(1);
        }
        return WaitUntil([&] { return clicked && ActionsDone(); }, kActionDeadlineMs);
    }

private:
    bool ActionsDone() const { return program_.Engine().Idle() && !program_.Cycle().Ticking(); }

    DesktopProgram& program_;
    std::mt19937 random_;
};

QStringList SimArgs(const QString& preset, int records, int spectra)
{
    return {QStringLiteral("--preset"), preset, QStringLiteral("--records"), QString::number(records),
            QStringLiteral("--spectra"), QString::number(spectra), QStringLiteral("--pace")};
}

bool NotCommunicatingShown(const ScriptedDialogs& dialogs)
{
    for (const ScriptedDialogs::Message& message : dialogs.messages) {
        if (message.text == LocalText(66, 1))
            return true;
    }
    return false;
}

// Downloads, console commands and settings writes, mixed, on one probe.
void RunMixedActions(const QString& preset, int records, int spectra, uint32_t seed)
{
    SimulatedProgram p(SimArgs(preset, records, spectra));
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;
    program.ApplyLanguage(1);
    RecordsReader reader([] { return QString(); });
    ActionFirer firer(program, seed);

    // C is never sent by the live cycle while the probe answers: a "CRC Ok!"
    // after its action text is the console's own command coming through.
    auto* log = program.Form1().findChild<QPlainTextEdit*>();
    ASSERT_NE(log, nullptr);
    bool consoleAnswered = false;
    QObject::connect(log, &QPlainTextEdit::textChanged, [&] {
        const QString text = log->toPlainText();
        const qsizetype asked = text.indexOf(QLatin1String("Code of device."));
        if (asked >= 0 && text.indexOf(QLatin1String("CRC Ok!"), asked) > asked)
            consoleAnswered = true;
    });
    QWidget* settings = program.Form5().Tabs()->widget(3);
    auto* alarm = settings->findChild<QLineEdit*>(QStringLiteral("Text1(0)"));
    auto* write = settings->findChild<QAbstractButton*>(QStringLiteral("jcbutton3(1)"));
    auto* consoleC = program.Form1().findChild<QPushButton*>(QStringLiteral("Command6(0)"));
    ASSERT_TRUE(alarm && write && consoleC);

    for (int attempt = 0; attempt < 24; ++attempt) {
        SCOPED_TRACE(QStringLiteral("attempt %1").arg(attempt).toStdString());
        switch (attempt % 3) {
        case 0: {
            ASSERT_TRUE(firer.Fire(attempt, [&] { p.Button(1)->click(); }));
            EXPECT_FALSE(NotCommunicatingShown(p.f.dialogs));
            EXPECT_EQ(program.History().rowCount(), records);
            EXPECT_EQ(program.Spectra().rowCount(), spectra);
            break;
        }
        case 1: {
            consoleAnswered = false;
            ASSERT_TRUE(firer.Fire(attempt, [&] { consoleC->click(); }));
            EXPECT_TRUE(consoleAnswered);
            break;
        }
        case 2: {
            const int limit = 200 + attempt;
            alarm->setText(QString::number(limit));
            p.f.dialogs.yesNoAnswers = {true};
            ASSERT_TRUE(firer.Fire(attempt, [&] { write->click(); }));
            // What the probe holds now, read back while nothing else talks to it.
            program.Cycle().StopTimer();
            bool read = false;
            RunUserAction(program.Link(), [&] { read = program.Link().ProbeCommand(QStringLiteral("U")).Ok(); });
            ASSERT_TRUE(p.f.Settle());
            EXPECT_TRUE(read);
            EXPECT_EQ(program.State().AlarmLimit, limit);
            program.Cycle().StartTimer();
            break;
        }
        }
    }
    EXPECT_TRUE(program.Cycle().TimerRunning());
    EXPECT_FALSE(program.State().LinkBusy);
    EXPECT_EQ(program.State().ProbeFound, 1);
}

TEST(UserActionsDuringTicks, GoAheadOnASlowProbe)
{
    RunMixedActions(QStringLiteral("kavor"), 12, 3, 7);
}

TEST(UserActionsDuringTicks, GoAheadOnAnSdCardProbe)
{
    RunMixedActions(QStringLiteral("meltika-sd"), 40, 12, 11);
}

// A deletion the user confirmed is sent, wherever the click landed.
TEST(UserActionsDuringTicks, ConfirmedDeletionsAreSent)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(QStringLiteral("attempt %1").arg(attempt).toStdString());
        SimulatedProgram p(SimArgs(attempt % 2 ? QStringLiteral("kavor") : QStringLiteral("meltika-sd"), 20, 5));
        ASSERT_TRUE(p.StartAndConnect());
        ActionFirer firer(*p.f.program, 100 + attempt);
        p.f.dialogs.yesNoAnswers = {true, true};
        ASSERT_TRUE(firer.Fire(attempt, [&] { p.Button(2)->click(); }));
        QString state;
        ASSERT_TRUE(p.sim.control(QStringLiteral("state"), &state));
        EXPECT_TRUE(state.contains(QLatin1String("records=0 spectra=0"))) << state.toStdString();
        EXPECT_EQ(p.f.dialogs.questions.size(), 2);
    }
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

// Exit confirmed in the middle of a download: the download stops after the
// record it is reading, keeps what it stored, asks nothing more, and the
// program is free to end.
TEST(ExitDuringDownload, StopsAfterTheCurrentItemAndKeepsWhatWasStored)
{
    SimulatedProgram p(SimArgs(QStringLiteral("kavor"), 400, 3));
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;
    RecordsReader reader([] { return QString(); });
    bool exitConfirmed = false;
    QObject::connect(&program, &DesktopProgram::exitConfirmed, [&] { exitConfirmed = true; });
    float numberAtExit = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Reading, past the first and last records the Records dialog shows.
        const float number = program.State().RecordNumber;
        if (reader.seen.size() != 1 || number < 20 || number >= 400 || exitConfirmed)
            return;
        watch.stop();
        numberAtExit = program.State().RecordNumber;
        program.ShowExitWindow(false);
        program.OpenExitWindow()->findChild<QAbstractButton*>(QStringLiteral("jcbutton1(0)"))->click();
    });
    watch.start(5);

    p.Button(1)->click();
    ASSERT_TRUE(WaitUntil([&] { return exitConfirmed && program.Engine().Idle(); }, kActionDeadlineMs));

    EXPECT_EQ(reader.seen.size(), 1) << "no spectra dialog after the exit";
    EXPECT_FALSE(program.Cycle().TimerRunning());
    const int stored = static_cast<int>(ReadTables(program.State().ProbeDatabasePath).records.size());
    EXPECT_GE(stored, static_cast<int>(numberAtExit) - 1);
    EXPECT_LE(stored, static_cast<int>(numberAtExit) + 1);
    EXPECT_LT(stored, 400);
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

// Exit confirmed while the probe is being flashed: stopping there would leave
// the probe without firmware, so the program says it will end once the
// upgrade has finished, and ends then.
TEST(ExitDuringUpgrade, WaitsForTheUpgradeAndSaysSo)
{
    QTemporaryDir files;
    const QString flashOut = files.filePath(QStringLiteral("flash.bin"));
    SimulatedProgram p({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--flash-out"), flashOut});
    ASSERT_TRUE(p.StartAndConnect());
    DesktopProgram& program = *p.f.program;
    program.ApplyLanguage(1);
    QFile hex(files.filePath(QStringLiteral("firmware.hex")));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write((HexFile(0, 0x800).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    hex.close();
    p.f.dialogs.openPath = hex.fileName();
    p.f.dialogs.yesNoAnswers = {true};

    bool exitConfirmed = false;
    QObject::connect(&program, &DesktopProgram::exitConfirmed, [&] { exitConfirmed = true; });
    bool exitAsked = false;
    bool endedWhileFlashing = true;
    QString statusWhileFlashing;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The main window is disabled while the bootloader holds the probe.
        if (program.Form5().isEnabled())
            return;
        if (!exitAsked) {
            exitAsked = true;
            program.ShowExitWindow(false);
            program.OpenExitWindow()->findChild<QAbstractButton*>(QStringLiteral("jcbutton1(0)"))->click();
            endedWhileFlashing = exitConfirmed;
            return;
        }
        statusWhileFlashing = p.Text(QStringLiteral("Label1"));
    });
    watch.start(5);

    program.Form1().findChild<QAbstractButton*>(QStringLiteral("Command10"))->click();
    ASSERT_TRUE(WaitUntil([&] { return exitConfirmed && program.Engine().Idle(); }, kActionDeadlineMs));

    ASSERT_TRUE(exitAsked);
    EXPECT_FALSE(endedWhileFlashing);
    EXPECT_TRUE(statusWhileFlashing.startsWith(LocalText(250, 1))) << statusWhileFlashing.toStdString();
    EXPECT_TRUE(exitConfirmed);
    QFile flashed(flashOut);
    ASSERT_TRUE(flashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(flashed.read(0x800), Pattern(0, 0x800));
}

}  // namespace
}  // namespace kestrel::test
