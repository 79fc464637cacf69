// The live monitoring cycle against simulated probes on pseudo-terminals,
// with real database files in a temporary data directory. Ticks are called
// directly; the timer a tick restarts is stopped again at once, so no tick
// of the timer's own can come between the steps of a test.
#include "support/qt_printers.h"
#include "support/recording_frontend.h"
#include "support/sim_process.h"

#include "acquisition/live_cycle.h"
#include "acquisition/live_cycle_displays.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/battery_gauge.h"
#include "shell/data_directory.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "archive/archive.h"
#include "store/probe_database.h"
#include "store/probe_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Records every frontend call a tick makes so a test can check it afterwards. Fields start at
// values the checked ticks replace: gaugePercent -1 is overwritten by both a real percentage and
// the reset's 0, and the login button starts as logout so the reset test can see it change.
class CycleFrontend : public RecordingFrontend {
public:
    void appendConsole(const QString& text) override
    {
        // The base call keeps frontend.console growing. onConsole then lets a test act in the
        // middle of a tick, before the tick's next command.
        RecordingFrontend::appendConsole(text);
        if (onConsole)
            onConsole(text);
    }
    // Only the frequency is kept. Tests compare the whole sequence, e.g. {400, 200} when another
    // probe appears or {250} on each searching tick.
    void beep(int frequencyHz, int) override { beeps << frequencyHz; }
    void showBatteryGauge(int percent, const GaugeColours& colours) override
    {
        gaugePercent = percent;
        gaugeColours = colours;
    }
    void setConsoleWindowState(ConsoleWindowState state) override { consoleStates << state; }
    void showLoginState(bool loggedIn) override { loginButtonShowsLogout = loggedIn; }
    void closeSplash() override { ++splashCloses; }
    void clearDataViews() override { ++viewClears; }
    void setConsoleCaption(const QString& caption) override { consoleCaption = caption; }
    void setLinkBusyIcon(bool busy) override { busyIcon = busy; }

    // Called after each console append while the tick is still running; it stays empty unless a
    // test sets it.
    std::function<void(const QString&)> onConsole;
    QList<int> beeps;
    int gaugePercent = -1;
    GaugeColours gaugeColours;
    QList<ConsoleWindowState> consoleStates;
    bool loginButtonShowsLogout = true;
    int splashCloses = 0;
    int viewClears = 0;
    QString consoleCaption;
    bool busyIcon = false;
};

class LiveCycleTest : public ::testing::Test {
protected:
    // The working directories must exist before a tick writes a probe database or the connection
    // log. System ports are left out so the search meets only the simulators' pseudo-terminals.
    // LanguageIndex 1 is the language the LocalText(…, 1) expectations use.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(data.EnsureWorkingDirectories().isEmpty());
        directory.setIncludeSystemPorts(false);
        state.LanguageIndex = 1;
    }
    // Closes the port the last found probe left open, so nothing stays held after the test.
    void TearDown() override { comm.CommClose(state.ComPort); }

    // Each probe is a separate simulator process whose pseudo-terminal is added as an explicit
    // port. AnotherProbeDeletesThePreviousProbesDatabase expects the probe added first to be the
    // one found.
    SimProcess& AddProbe(const QString& preset, const QString& serial)
    {
        sims.push_back(std::make_unique<SimProcess>(
            QStringList{QStringLiteral("--preset"), preset, QStringLiteral("--serial"), serial}));
        EXPECT_TRUE(sims.back()->started());
        directory.addExplicitPath(sims.back()->ptyPath());
        return *sims.back();
    }
    // Records whether the tick restarted the timer, and with which interval, before stopping it.
    // That keeps the timer from ticking between test steps while still letting tests check what
    // the tick chose.
    void TickOnce()
    {
        cycle.Tick();
        timerRestarted = cycle.TimerRunning();
        interval = cycle.Timer1().interval();
        cycle.StopTimer();
    }
    // A searching tick that finds the probe, then a good tick.
    void Connect()
    {
        TickOnce();
        ASSERT_EQ(state.ProbeFound, 1);
        TickOnce();
        ASSERT_EQ(state.ProbeFound, 1);
    }
    // Sends a control line such as "vanish" or "fault noreply V" to the simulator. A refused line
    // fails the test and prints the simulator's reply.
    void Inject(SimProcess& sim, const QString& line)
    {
        QString reply;
        EXPECT_TRUE(sim.control(line, &reply)) << reply.toStdString();
    }
    // The working-copy path the cycle is expected to use, e.g. <database directory>/SN_SAME1.MDB
    // for serial SAME1.
    QString DatabaseOf(const QString& serial) const
    {
        return data.DatabaseDirectory() + QStringLiteral("/SN_") + serial + QStringLiteral(".MDB");
    }
    // Creates the file up front so tests can see whether the cycle later deletes or keeps it.
    QString CreateDatabaseOf(const QString& serial)
    {
        const QString path = DatabaseOf(serial);
        QString error;
        EXPECT_TRUE(CreateProbeDatabase(path, &error)) << error.toStdString();
        return path;
    }
    void CheckGoodTick(const QString& preset, bool clockRead);
    // A probe whose working copy holds a record is lost for good; with
    // blockArchive a file stands where the archive's folder belongs.
    QString LoseProbeHoldingARecord(bool blockArchive)
    {
        SimProcess& sim = AddProbe(QStringLiteral("kavor"), QStringLiteral("KEEP1"));
        Connect();
        {
            // The store's scope closes after Flush has written the record, so the working copy
            // holds it before the probe disappears.
            ProbeStore store(state, frontend, data);
            state.LastRecord = ProbeRecord{};
            state.LastRecord.time = 820000000;
            state.LastRecord.ARn = 123;
            EXPECT_TRUE(store.StoreRecord(1));
            EXPECT_TRUE(store.Flush());
        }
        const QString database = DatabaseOf(QStringLiteral("KEEP1"));
        EXPECT_TRUE(QFile::exists(database));
        // A plain file at the archive folder's path stops the archive from being created there.
        if (blockArchive) {
            QDir(data.ArchiveDirectory()).removeRecursively();
            QFile blocker(data.ArchiveDirectory());
            EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        Inject(sim, QStringLiteral("vanish"));
        // One tick where V fails, then three searching ticks. The third searching tick is the one
        // that resets and deals with the lost probe's working copy, as
        // ThirdSearchingTickResetsAndDeletesTheLostProbesDatabase shows.
        for (int tick = 0; tick < 4; ++tick)
            TickOnce();
        return database;
    }
    // A missing log gives an empty list. Splitting on CR LF yields one more element than there are
    // lines, and the last element is empty.
    QStringList LogLines() const
    {
        QFile log(data.ConnectionLogPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(QStringLiteral("\r\n"));
    }

    // Members are built in declaration order, which each one relies on: data needs temp's path,
    // comm needs directory, link needs comm, and cycle needs link.
    QTemporaryDir temp;
    DataDirectory data{temp.path()};
    ApplicationState state;
    CycleFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
    int refreshes = 0;
    // The callback only counts how often the cycle asks for the data views to be reloaded.
    LiveCycle cycle{link, data, [this] { ++refreshes; }};
    std::vector<std::unique_ptr<SimProcess>> sims;
    bool timerRestarted = false;
    int interval = 0;
};

// The preset decides the baud rate and so which long-term value is shown. clockRead says whether
// "Read real time." is expected on the console.
void LiveCycleTest::CheckGoodTick(const QString& preset, bool clockRead)
{
    AddProbe(preset, QStringLiteral("SN77"));
    Connect();

    EXPECT_EQ(state.ProbeList[1], QStringLiteral("SN77"));
    EXPECT_EQ(state.ProbeDatabasePath, DatabaseOf(QStringLiteral("SN77")));
    EXPECT_EQ(frontend.consoleCaption, QStringLiteral("COM detection : SN77"));
    QMap<ProbeField, QString>& f = frontend.fields;
    // 19200 shows RnLongConcentration; any other rate shows RnLongConcentrationAC.
    const float longTerm = state.BaudRate == 19200 ? state.RnLongConcentration : state.RnLongConcentrationAC;
    EXPECT_EQ(f[ProbeField::RnNow], QString::number(qRound(state.RnConcentration)));
    EXPECT_EQ(f[ProbeField::RnLong], QString::number(qRound(longTerm)));
    EXPECT_EQ(f[ProbeField::TemperatureCaption], QStringLiteral("Current temperature:"));
    EXPECT_EQ(f[ProbeField::Temperature], QString::number(state.Temperature));
    EXPECT_EQ(f[ProbeField::Humidity], QString::number(state.Humidity));
    EXPECT_EQ(f[ProbeField::ProbeTime], FormatProbeTime(state.ProbeTime));
    EXPECT_EQ(f[ProbeField::PcTime], state.RealTimeText);
    EXPECT_EQ(state.RealTimeText.size(), 19);
    // 120 records and 12 spectra are the preset's defaults; the kavor probe in DeleteProbeData
    // also reports records=120.
    EXPECT_EQ(f[ProbeField::RecordCount], QStringLiteral("120"));
    EXPECT_EQ(f[ProbeField::SpectrumCount], QStringLiteral("12"));
    EXPECT_EQ(frontend.console.contains(QStringLiteral("Read real time.")), clockRead);
    EXPECT_EQ(frontend.gaugePercent, state.BatteryPercent);
    EXPECT_EQ(frontend.gaugeColours, BatteryGaugeColours(state.BatteryPercent));
    EXPECT_FALSE(frontend.busyIcon);
    EXPECT_EQ(frontend.splashCloses, 1);
    EXPECT_TRUE(timerRestarted);
    EXPECT_EQ(interval, LiveCycle::kConnectedIntervalMs);
    // the first good tick after the search loads the views, later ones do not
    EXPECT_EQ(refreshes, 1);
    // A later good tick on the same probe neither reloads the views nor counts a link loss.
    TickOnce();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(state.LinkLossCount, 0);
}

TEST_F(LiveCycleTest, GoodTickAt19200ShowsTheLongTermValueAndReadsTheClock)
{
    CheckGoodTick(QStringLiteral("kavor"), true);
}

TEST_F(LiveCycleTest, GoodTickAt115200ShowsTheLongTermAcValueAndTakesTheClockFromD)
{
    CheckGoodTick(QStringLiteral("meltika-sd"), false);
}

TEST_F(LiveCycleTest, OnlyAFullServiceLoginKeepsTheConsoleOnScreen)
{
    AddProbe(QStringLiteral("kavor"), QStringLiteral("SN1"));
    Connect();
    struct Case {
        bool loggedIn;
        int16_t level;
        bool hidden;
    };
    // Only the third case, logged in at access level 2, leaves the console unhidden. Not logged in
    // at level 2, or logged in at level 1, both hide it.
    for (const Case& c : {Case{false, 2, true}, Case{true, 1, true}, Case{true, 2, false}}) {
        state.LoggedIn = c.loggedIn;
        state.AccessLevel = c.level;
        frontend.consoleStates.clear();
        TickOnce();
        EXPECT_EQ(frontend.consoleStates.contains(ConsoleWindowState::Hidden), c.hidden)
            << c.loggedIn << " level " << c.level;
    }
}

TEST_F(LiveCycleTest, BatteryPercentAndColours)
{
    struct Case {
        double mv;
        int percent;
        int32_t start;
        int32_t text;
    };
    // 3300 mV is empty, 4200 mV full; 50 % switches to the blue bar with white text.
    for (const Case& c : {Case{3250, 0, 0x0000FF, 0xFF0000}, Case{3300, 0, 0x0000FF, 0xFF0000},
                          Case{3740, 49, 0x0000FF, 0xFF0000}, Case{3750, 50, 0xFF0000, 0xFFFFFF},
                          Case{4200, 100, 0xFF0000, 0xFFFFFF}, Case{4500, 100, 0xFF0000, 0xFFFFFF}}) {
        // The expected numbers fit (mv − 100 − 3200) / 900 · 100, clamped to 0…100. For example,
        // 3740 gives 440 / 900 = 48.9, which becomes 49, and 3250 gives a negative value, which
        // becomes 0. 49 and 50 check both sides of the colour switch.
        const std::optional<int> percent = BatteryPercentFor(c.mv, 3200, 4100);
        ASSERT_TRUE(percent.has_value());
        EXPECT_EQ(*percent, c.percent) << c.mv;
        EXPECT_EQ(BatteryGaugeColours(*percent).start, c.start) << c.mv;
        EXPECT_EQ(BatteryGaugeColours(*percent).text, c.text) << c.mv;
    }
    // halves go to the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
    EXPECT_EQ(BatteryPercentFor(3101, 3000, 3200), 0);
    // On the same fit, 3103 gives 3 / 200 · 100 = 1.5 and 3105 gives 2.5.
    EXPECT_EQ(BatteryPercentFor(3103, 3000, 3200), 2);
    EXPECT_EQ(BatteryPercentFor(3105, 3000, 3200), 2);
    // equal references give no percentage at the point where 0 / 0 arises
    EXPECT_FALSE(BatteryPercentFor(3300, 3200, 3200).has_value());
}

// FIRST1 is connected and has a working copy, then vanishes. The next searching tick finds SECOND2
// before any reset, so FIRST1's file is still there. Only the first good tick on the new serial
// deletes it, beeps 400 then 200, and reloads the views.
TEST_F(LiveCycleTest, AnotherProbeDeletesThePreviousProbesDatabase)
{
    SimProcess& first = AddProbe(QStringLiteral("kavor"), QStringLiteral("FIRST1"));
    AddProbe(QStringLiteral("kavor"), QStringLiteral("SECOND2"));
    Connect();
    ASSERT_EQ(state.ProbeList[1], QStringLiteral("FIRST1"));
    const QString firstDatabase = CreateDatabaseOf(QStringLiteral("FIRST1"));

    Inject(first, QStringLiteral("vanish"));
    TickOnce();  // V fails
    EXPECT_EQ(state.ProbeFound, 0);
    TickOnce();  // the search finds the second probe before any reset
    ASSERT_EQ(state.ProbeFound, 1);
    EXPECT_TRUE(QFile::exists(firstDatabase));
    frontend.beeps.clear();
    const int refreshesBefore = refreshes;

    TickOnce();
    EXPECT_EQ(state.ProbeList[1], QStringLiteral("SECOND2"));
    EXPECT_FALSE(QFile::exists(firstDatabase));
    EXPECT_EQ(frontend.beeps, (QList<int>{400, 200}));
    EXPECT_EQ(refreshes, refreshesBefore + 1);
}

// The probe drops out and is found again under the same serial. The following good tick keeps its
// file, makes no beep and still reloads the views once.
TEST_F(LiveCycleTest, TheSameProbeComingBackKeepsItsDatabase)
{
    SimProcess& sim = AddProbe(QStringLiteral("kavor"), QStringLiteral("SAME1"));
    Connect();
    const QString database = CreateDatabaseOf(QStringLiteral("SAME1"));
    Inject(sim, QStringLiteral("fault noreply V"));
    TickOnce();  // V fails
    TickOnce();  // found again
    frontend.beeps.clear();
    const int refreshesBefore = refreshes;
    TickOnce();
    EXPECT_TRUE(QFile::exists(database));
    EXPECT_TRUE(frontend.beeps.isEmpty());
    EXPECT_EQ(refreshes, refreshesBefore + 1);
}

// A lost probe's working copy goes only once the archive holds what it
// held; an archive that cannot be written keeps it, and says why.
TEST_F(LiveCycleTest, ALostProbesWorkingCopyIsArchivedBeforeItGoes)
{
    const QString database = LoseProbeHoldingARecord(false);
    EXPECT_FALSE(QFile::exists(database));
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(data)));
    // Looked up by the lost probe's serial with an empty filter. rnA carries the ARn value of 123
    // stored in the fixture.
    const QVector<archive::ArchivedRecord> records = archive.Records(QStringLiteral("KEEP1"), {});
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].rnA, 123);
}

TEST_F(LiveCycleTest, ALostProbesWorkingCopyStaysWhenTheArchiveCannotTakeIt)
{
    const QString database = LoseProbeHoldingARecord(true);
    EXPECT_TRUE(QFile::exists(database));
    ASSERT_FALSE(frontend.messages.isEmpty());
    // The message names the kept working copy in native separators, so the user can find it.
    EXPECT_TRUE(frontend.messages.last().text.contains(QDir::toNativeSeparators(database)))
        << frontend.messages.last().text.toStdString();
}

TEST_F(LiveCycleTest, ThirdSearchingTickResetsAndDeletesTheLostProbesDatabase)
{
    SimProcess& sim = AddProbe(QStringLiteral("kavor"), QStringLiteral("LOST9"));
    Connect();
    const QString database = CreateDatabaseOf(QStringLiteral("LOST9"));
    // A level 2 login lets the test see that the reset ends it.
    state.LoggedIn = true;
    state.AccessLevel = 2;
    Inject(sim, QStringLiteral("vanish"));
    TickOnce();  // V fails

    // The first two searching ticks after V fails each beep 250 and restart at the searching
    // interval. They raise LinkLossCount to 1, then 2, and leave the file, the login and the views
    // alone.
    for (int tick = 1; tick <= 2; ++tick) {
        frontend.beeps.clear();
        TickOnce();
        EXPECT_EQ(frontend.beeps, QList<int>{250});
        EXPECT_EQ(interval, LiveCycle::kSearchingIntervalMs);
        EXPECT_TRUE(timerRestarted);
        EXPECT_EQ(state.LinkLossCount, tick);
        EXPECT_TRUE(QFile::exists(database)) << "tick " << tick;
        EXPECT_TRUE(state.LoggedIn) << "tick " << tick;
        EXPECT_EQ(frontend.viewClears, 0);
    }
    frontend.consoleStates.clear();
    TickOnce();
    EXPECT_FALSE(QFile::exists(database));
    EXPECT_FALSE(state.LoggedIn);
    EXPECT_FALSE(frontend.loginButtonShowsLogout);
    EXPECT_EQ(frontend.consoleStates, QList<ConsoleWindowState>{ConsoleWindowState::Normal});
    EXPECT_EQ(frontend.viewClears, 1);
    EXPECT_EQ(frontend.mainStatus(), LocalText(3, 1) + QStringLiteral(" ? "));
    EXPECT_EQ(frontend.gaugePercent, 0);
    EXPECT_EQ(frontend.gaugeColours, NoProbeGaugeColours());
    EXPECT_EQ(frontend.consoleCaption, QStringLiteral("COM detection"));
    // After the reset tick the count reads 1, not 3.
    EXPECT_EQ(state.LinkLossCount, 1);

    // then again on every second searching tick
    TickOnce();
    // The fourth searching tick does not clear the views; the fifth clears them a second time.
    EXPECT_EQ(frontend.viewClears, 1);
    TickOnce();
    EXPECT_EQ(frontend.viewClears, 2);
    // one log line: searching ticks do not log
    const QStringList lines = LogLines();
    // One log line, from the failed V, followed by the empty element after the final CR LF.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].isEmpty());
}

TEST_F(LiveCycleTest, NoProbeStateShowsDashesAndQuestionMarks)
{
    ShowNoProbeValues(state, frontend);
    QMap<ProbeField, QString>& f = frontend.fields;
    EXPECT_EQ(f[ProbeField::RnNow], QStringLiteral(" - "));
    EXPECT_EQ(f[ProbeField::RnLong], QStringLiteral(" - "));
    EXPECT_EQ(f[ProbeField::Temperature], QStringLiteral("-"));
    EXPECT_EQ(f[ProbeField::Humidity], QStringLiteral("-"));
    EXPECT_EQ(f[ProbeField::ProbeTime], QStringLiteral(" - "));
    for (ProbeField field : {ProbeField::DeviceCode, ProbeField::FirmwareVersion, ProbeField::Serial,
                             ProbeField::RecordCount, ProbeField::SpectrumCount})
        EXPECT_EQ(f[field], QStringLiteral("?"));
    EXPECT_EQ(f[ProbeField::RecordCountCaption], LocalText(68, 1));
    EXPECT_EQ(f[ProbeField::HumidityCaption], LocalText(6, 1) + QStringLiteral(":"));
}

// In each of the two rounds V goes unanswered once and the next tick finds the probe again. Each
// lost V adds a log line, while the unanswered D at the end drops the probe without adding one.
TEST_F(LiveCycleTest, FailedSerialReadsAreLoggedFailedLiveDataIsNot)
{
    SimProcess& sim = AddProbe(QStringLiteral("kavor"), QStringLiteral("LOG1"));
    Connect();
    Inject(sim, QStringLiteral("fault noreply V 2"));
    for (int round = 0; round < 2; ++round) {
        TickOnce();  // V fails
        EXPECT_EQ(state.ProbeFound, 0);
        TickOnce();  // found again
        ASSERT_EQ(state.ProbeFound, 1);
    }
    Inject(sim, QStringLiteral("fault noreply D"));
    TickOnce();
    EXPECT_EQ(state.ProbeFound, 0);

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 3);  // two lines, each ended by CR LF
    EXPECT_TRUE(lines[2].isEmpty());
    // The two-digit year, e.g. "31" for 2031, is expected in each logged line.
    const QString year = QString::number(QDate::currentDate().year() % 100);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].contains(year)) << lines[i].toStdString();
}

TEST_F(LiveCycleTest, ConnectionFailureLineIsTheTimeEndedByCrLf)
{
    // Only the line ending, the single CR LF, and the minute and second digits are checked; the
    // rest of the format is left open.
    const QDateTime time(QDate(2031, 7, 4), QTime(13, 45, 59));
    const QString line = ConnectionFailureLine(time);
    EXPECT_TRUE(line.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(line.count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(line.contains(QStringLiteral("45"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("59"))) << line.toStdString();
}

// With the link marked busy, the tick must leave the running timer, the console text and the
// fields exactly as it found them.
TEST_F(LiveCycleTest, LinkBusyMakesATickReturnAtOnce)
{
    AddProbe(QStringLiteral("kavor"), QStringLiteral("BUSY1"));
    Connect();
    state.LinkBusy = true;
    frontend.console = QStringLiteral("kept");
    frontend.fields.clear();
    cycle.StartTimer();
    cycle.Tick();
    EXPECT_TRUE(cycle.TimerRunning());  // the owner of the link decides when to stop it
    EXPECT_EQ(frontend.console, QStringLiteral("kept"));
    EXPECT_TRUE(frontend.fields.isEmpty());
    cycle.StopTimer();
}

TEST_F(LiveCycleTest, ATickStopsBeforeItsNextCommandWhenTheLinkIsTaken)
{
    AddProbe(QStringLiteral("kavor"), QStringLiteral("BUSY2"));
    Connect();
    // another procedure takes the link while the tick waits for V
    frontend.onConsole = [this](const QString& text) {
        if (text.startsWith(QStringLiteral("Read Serial Number.")))
            state.LinkBusy = true;
    };
    frontend.fields.clear();
    TickOnce();
    EXPECT_FALSE(timerRestarted);
    EXPECT_FALSE(frontend.console.contains(QStringLiteral("Actual data.")));
    EXPECT_FALSE(frontend.fields.contains(ProbeField::RnNow));
    EXPECT_EQ(state.ProbeFound, 1);
}

TEST_F(LiveCycleTest, ATickDuringAnExchangeDoesNotTouchTheLink)
{
    SimProcess& sim = AddProbe(QStringLiteral("kavor"), QStringLiteral("FLIGHT1"));
    Connect();
    Inject(sim, QStringLiteral("fault noreply D"));
    frontend.clearConsole();
    bool ticked = false;
    // due at once, so it fires in the first wait of the exchange
    QTimer::singleShot(0, &cycle, [&] {
        cycle.Tick();
        ticked = true;
    });
    link.ProbeCommand(QStringLiteral("D"));
    ASSERT_TRUE(ticked);
    EXPECT_FALSE(cycle.TimerRunning());
    EXPECT_TRUE(frontend.console.contains(QStringLiteral("Actual data.")));
    EXPECT_FALSE(frontend.console.contains(QStringLiteral("Read Serial Number.")));
    EXPECT_EQ(state.ProbeFound, 1);
    EXPECT_FALSE(QFile::exists(data.ConnectionLogPath()));
}

TEST_F(LiveCycleTest, CloseComMakesTheNextTickSearch)
{
    AddProbe(QStringLiteral("kavor"), QStringLiteral("CLOSE1"));
    Connect();
    // After the port is closed, the next tick finds no probe and the one after finds it again.
    cycle.CloseCom();
    EXPECT_FALSE(comm.IsOpen(state.ComPort));
    TickOnce();
    EXPECT_EQ(state.ProbeFound, 0);
    TickOnce();
    EXPECT_EQ(state.ProbeFound, 1);
}

TEST_F(LiveCycleTest, StopStartHoldsAndReleasesTheLink)
{
    // The first StopStart stops the timer, takes the link and returns "START". The second restarts
    // the timer, releases the link and returns "STOP".
    cycle.Start();
    EXPECT_EQ(cycle.StopStart(), QStringLiteral("START"));
    EXPECT_FALSE(cycle.TimerRunning());
    EXPECT_TRUE(state.LinkBusy);
    EXPECT_EQ(cycle.StopStart(), QStringLiteral("STOP"));
    EXPECT_TRUE(cycle.TimerRunning());
    EXPECT_FALSE(state.LinkBusy);
    cycle.StopTimer();
}

TEST_F(LiveCycleTest, PauseStopsTheCycleAndReleasesOnlyWhatItHeld)
{
    cycle.Start();
    {
        // A Pause stops the timer and takes the link for its lifetime. The inner one finds the
        // link already taken and so must not release it when it ends.
        LiveCycle::Pause pause(cycle, true);
        EXPECT_FALSE(cycle.TimerRunning());
        EXPECT_TRUE(state.LinkBusy);
        {
            LiveCycle::Pause inner(cycle, true);
        }
        EXPECT_TRUE(state.LinkBusy);  // still the outer owner's
    }
    EXPECT_FALSE(state.LinkBusy);
    EXPECT_TRUE(cycle.TimerRunning());
    cycle.StopTimer();
}

}  // namespace
