// The service console's buttons against the simulated probe: what each asks,
// what it sends, and what it leaves alone.
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "acquisition/live_cycle.h"
#include "acquisition/service_console.h"
#include "shell/data_directory.h"

#include <QQueue>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// One queued reply for an input box. cancelled makes the box report cancellation and return empty
// text.
struct Answer {
    QString text;
    bool cancelled = false;
};

// Input boxes answer from a queue; a box with nothing queued is cancelled.
class ConsoleFrontend : public RecordingFrontend {
public:
    QString askText(const QString& prompt, const QString& title, const QString& defaultText,
                    bool* cancelled) override
    {
        // Title, prompt and default text are joined into one string so a test can compare whole
        // boxes.
        boxes << title + QStringLiteral(" | ") + prompt + QStringLiteral(" | ") + defaultText;
        const Answer answer = textAnswers.isEmpty() ? Answer{QString(), true} : textAnswers.dequeue();
        *cancelled = answer.cancelled;
        return answer.cancelled ? QString() : answer.text;
    }
    void openParameterWindow(ParameterWindow window) override { openedWindows << window; }
    void setConsoleWindowState(ConsoleWindowState state) override { consoleStates << state; }

    QQueue<Answer> textAnswers;
    QStringList boxes;
    QList<ParameterWindow> openedWindows;
    QList<ConsoleWindowState> consoleStates;
};

// Indices into the console's command list, in caption order C D NI NS NV S W w U u T t V v Z NZ
// NT. Indices 6, 8, 10 and 11 are not named because no test here presses them.
enum Button { C = 0, D = 1, NI = 2, NS = 3, NV = 4, S = 5, w = 7, u = 9, V = 12, v = 13, Z = 14, NZ = 15, NT = 16 };

class ServiceConsoleTest : public ::testing::Test {
protected:
    ~ServiceConsoleTest() override { comm.CommClose(state.ComPort); }

    // A probe found and its counts read, as after a live tick.
    void Start(const QString& preset, int records, int spectra)
    {
        // Sets the simulator's record and spectrum counts, then runs D and V as a live tick would.
        // The console is pre-filled so a press that leaves it empty has cleared it.
        sim = std::make_unique<SimProcess>(Preset(preset, {QStringLiteral("--records"), QString::number(records),
                                                           QStringLiteral("--spectra"), QString::number(spectra)}));
        ASSERT_TRUE(FindSimulatedProbe(*sim, directory, state, link));
        link.ProbeCommand(QStringLiteral("D"));
        ASSERT_EQ(state.CommandOk, 1);
        link.ProbeCommand(QStringLiteral("V"));
        ASSERT_EQ(state.CommandOk, 1);
        frontend.console = QStringLiteral("earlier text");
    }
    QString SimState()
    {
        QString reply;
        EXPECT_TRUE(sim->control(QStringLiteral("state"), &reply));
        return reply;
    }

    std::unique_ptr<SimProcess> sim;
    QTemporaryDir temp;
    DataDirectory data{temp.path()};
    ApplicationState state;
    ConsoleFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
    // No view-refresh callback is given here.
    LiveCycle cycle{link, data, nullptr};
    ServiceConsole console{link, cycle};
};

TEST_F(ServiceConsoleTest, ReadBoxesAskWithinTheProbesCount)
{
    struct Case {
        const char* preset;
        Button button;
        const char* box;
        const char* sent;
    };
    const Case cases[] = {
        {"meltika-sd", S, "Read SPECTRUM bloc from SD card | Enter a value between 1 and 3 | 1", "Read bloc No.: 2"},
        {"kavor", S, "Read SPECTRUM from memory | Enter a value between 1 and 12 | 1", "Read Spectrum No.: 2"},
        {"kavor", Z, "Read record from memory | Enter a value between 1 and 40 | 1", "Read record No.: 2"},
        {"meltika-sd", Z, "Read RECORD bloc from SD card | Enter a value between 1 and 3 | 1", "Read bloc No.: 2"},
        {"zimov", Z, "Read record from memory | Enter a value between 1 and 40 | 1", "Read record No.: 2"},
    };
    // The memory reads ask for a number between 1 and the probe's count: 40 records or 12 spectra.
    // The SD-card preset asks within 1 to 3 instead. Answering 2 sends that number.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.button));
        Start(QString::fromLatin1(c.preset), 40, 12);
        frontend.boxes.clear();
        frontend.textAnswers << Answer{QStringLiteral("2")};
        console.PressCommand(c.button);
        EXPECT_EQ(frontend.boxes, QStringList{QString::fromLatin1(c.box)});
        EXPECT_TRUE(frontend.console.startsWith(QString::fromLatin1(c.sent))) << frontend.console.toStdString();
        EXPECT_EQ(state.CommandOk, 1);
        // Closing the port and resetting state and directory lets the next case find its own new
        // simulator.
        comm.CommClose(state.ComPort);
        state = ApplicationState();
        directory = PortDirectory();
    }
}

TEST_F(ServiceConsoleTest, SingleSpectrumIsListedAfterDataLine)
{
    Start(QStringLiteral("kavor"), 40, 12);
    frontend.textAnswers << Answer{QStringLiteral("5")};
    console.PressCommand(S);
    ASSERT_EQ(state.CommandOk, 1);
    QString values;
    // Each channel count is followed by a comma, so 96 commas mean 96 channels listed after the
    // "Data :" line.
    for (uint8_t count : state.LastSpectrum.channels)
        values += QString::number(count) + QStringLiteral(",");
    EXPECT_TRUE(frontend.console.endsWith(QStringLiteral("\r\nData :\r\n") + values));
    EXPECT_EQ(values.count(u','), 96);
}

TEST_F(ServiceConsoleTest, NumberBoxesSendWhatWasTypedEvenWhenCancelled)
{
    Start(QStringLiteral("kavor"), 40, 12);
    struct Case {
        Answer answer;
        const char* sent;
    };
    // A cancelled box and "abc" both send 0, " 7 records" sends 7, and 99 is sent even though the
    // probe holds only 40 records.
    for (const Case& c : {Case{{QString(), true}, "Read record No.: 0"}, Case{{QStringLiteral("abc")}, "Read record No.: 0"},
                          Case{{QStringLiteral("99")}, "Read record No.: 99"},
                          Case{{QStringLiteral(" 7 records")}, "Read record No.: 7"}}) {
        frontend.textAnswers << c.answer;
        console.PressCommand(Z);
        EXPECT_TRUE(frontend.console.startsWith(QString::fromLatin1(c.sent))) << frontend.console.toStdString();
    }
}

// With zero records and zero spectra, Z and S open no box and send nothing, and the console is
// still cleared.
TEST_F(ServiceConsoleTest, ReadsWithNothingStoredAskNothing)
{
    Start(QStringLiteral("kavor"), 0, 0);
    console.PressCommand(Z);
    console.PressCommand(S);
    EXPECT_TRUE(frontend.boxes.isEmpty());
    EXPECT_TRUE(frontend.console.isEmpty());
}

TEST_F(ServiceConsoleTest, SerialBoxSendsOnlyANonEmptyAnswer)
{
    Start(QStringLiteral("kavor"), 1, 1);
    const QByteArray before = state.NewProbeSerial;
    // The first answer is cancelled despite its text and the second is empty, so no serial is sent
    // and NewProbeSerial is unchanged. The box's default shows the probe's current serial.
    frontend.textAnswers << Answer{QStringLiteral("NEW1"), true} << Answer{QString()};
    console.PressCommand(v);
    console.PressCommand(v);
    EXPECT_TRUE(frontend.console.isEmpty());
    EXPECT_EQ(state.NewProbeSerial, before);
    ASSERT_EQ(frontend.boxes.size(), 2);
    EXPECT_EQ(frontend.boxes[0], QStringLiteral("S/N Input | Enter a new S/N value (max 10 characters) | KV00012345"));

    frontend.textAnswers << Answer{QStringLiteral("NEW1")};
    console.PressCommand(v);
    EXPECT_EQ(state.CommandOk, 1);
    console.PressCommand(V);
    // Only the first four bytes are compared, the part that was written.
    EXPECT_EQ(state.ProbeSerial.left(4), QByteArray("NEW1"));
}

// Each destructive button asks exactly one question. With no yes queued nothing is sent and the
// simulator keeps 40 records and 12 spectra; a later yes to NZ empties only the records.
TEST_F(ServiceConsoleTest, DestructiveCommandsAreSentOnlyOnYes)
{
    Start(QStringLiteral("kavor"), 40, 12);
    struct Case {
        Button button;
        const char* question;
    };
    for (const Case& c : {Case{NI, "?: Initialization of measurement."},
                          Case{NS, "?: Delete records of spectrums from probe."},
                          Case{NV, "Dotaz: Initialization of all ?"}, Case{NZ, "?: Delete measurement records."},
                          Case{NT, "?: TOTAL DELETING ?"}}) {
        frontend.questions.clear();
        console.PressCommand(c.button);
        EXPECT_EQ(frontend.questions, QStringList{QString::fromLatin1(c.question)});
        EXPECT_TRUE(frontend.console.isEmpty()) << c.question;
    }
    EXPECT_TRUE(SimState().startsWith(QStringLiteral("ok records=40 spectra=12")));

    frontend.answers << true;
    console.PressCommand(NZ);
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_TRUE(SimState().startsWith(QStringLiteral("ok records=0 spectra=12")));
}

TEST_F(ServiceConsoleTest, ParameterButtonsOpenWindowsAndSendNothing)
{
    Start(QStringLiteral("kavor"), 1, 1);
    // w and u open the service and measurement parameter windows without talking to the probe.
    console.PressCommand(w);
    console.PressCommand(u);
    EXPECT_EQ(frontend.openedWindows, (QList<ParameterWindow>{ParameterWindow::Service, ParameterWindow::Measurement}));
    EXPECT_TRUE(frontend.console.isEmpty());
}

// D stops the live cycle. Mini restarts it and minimises the console, once.
TEST_F(ServiceConsoleTest, DStopsTheLiveCycleUntilMini)
{
    Start(QStringLiteral("kavor"), 1, 1);
    cycle.Start();
    console.PressCommand(D);
    EXPECT_FALSE(cycle.TimerRunning());
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_TRUE(frontend.console.startsWith(QStringLiteral("Actual data.")));
    console.Mini();
    EXPECT_TRUE(cycle.TimerRunning());
    EXPECT_EQ(frontend.consoleStates, QList<ConsoleWindowState>{ConsoleWindowState::Minimised});
    cycle.StopTimer();
}

TEST_F(ServiceConsoleTest, BootLoaderAndResetSwitchTheProbe)
{
    Start(QStringLiteral("kavor"), 1, 1);
    console.BootLoader();
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_TRUE(SimState().contains(QStringLiteral("mode=bootloader")));
    console.Reset();
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_TRUE(SimState().contains(QStringLiteral("mode=normal")));
    console.ClearText();
    EXPECT_TRUE(frontend.console.isEmpty());
}

TEST(ServiceConsoleButtons, OnlyTheCommandsThatChangeTheProbeNeedTheServiceLogin)
{
    QStringList locked;
    QStringList captions;
    // All 17 commands are walked. Index 17 is past the end and needs no login, and -1 gives an
    // empty caption.
    for (int i = 0; i < ServiceConsole::kCommandCount; ++i) {
        captions << ServiceConsole::CommandCaption(i);
        if (ServiceConsole::CommandNeedsServiceLogin(i))
            locked << ServiceConsole::CommandCaption(i);
    }
    EXPECT_EQ(captions.join(u' '), QStringLiteral("C D NI NS NV S W w U u T t V v Z NZ NT"));
    EXPECT_EQ(locked.join(u' '), QStringLiteral("NI NS NV w u t v NZ NT"));
    EXPECT_FALSE(ServiceConsole::CommandNeedsServiceLogin(17));
    EXPECT_TRUE(ServiceConsole::CommandCaption(-1).isEmpty());
}

}  // namespace
