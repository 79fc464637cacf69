// The command line as a user runs it: a child process against the simulated probe.
#include "support/cli_runner.h"
#include "support/sim_process.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

using namespace kestrel::test;

namespace {

QJsonObject ParseLine(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

TEST(Cli, DetectPrintsTheIdentity)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor9t"), QStringLiteral("--serial"), QStringLiteral("K9T0000042")});
    ASSERT_TRUE(sim.started());
    const CliRun text = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("detect")});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    for (const char* line : {"port: ", "baud: 115200", "code: KAVOR9T", "firmware: B13", "serial: K9T0000042"})
        EXPECT_TRUE(text.out.contains(QLatin1String(line))) << line << "\n" << text.out.toStdString();

    const CliRun json = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("detect"), QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonObject o = ParseLine(json.out.trimmed());
    EXPECT_EQ(o.value(QStringLiteral("port")).toString(), sim.ptyPath());
    EXPECT_EQ(o.value(QStringLiteral("baud")).toInt(), 115200);
    EXPECT_EQ(o.value(QStringLiteral("serial")).toString(), QStringLiteral("K9T0000042"));
    EXPECT_TRUE(o.value(QStringLiteral("hv_switch")).toBool());
    EXPECT_TRUE(o.value(QStringLiteral("can_upgrade")).toBool());
}

TEST(Cli, LiveGivesOneJsonObjectPerReading)
{
    for (const char* preset : {"kavor", "meltika-sd"}) {
        SimProcess sim({QStringLiteral("--preset"), QString::fromLatin1(preset), QStringLiteral("--records"), QStringLiteral("33")});
        ASSERT_TRUE(sim.started());
        const CliRun run = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("live"), QStringLiteral("--count"),
                                   QStringLiteral("2"), QStringLiteral("--json")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
        const QJsonObject o = ParseLine(lines.at(1));
        for (const char* key : {"time", "rn", "rn_ac", "rn_long", "rn_long_ac", "temperature", "humidity", "pulses", "hv",
                                "records", "spectra", "battery_mv", "error_flags"})
            EXPECT_TRUE(o.contains(QLatin1String(key))) << key;
        EXPECT_EQ(o.value(QStringLiteral("records")).toInt(), 33);
        EXPECT_EQ(o.value(QStringLiteral("pulses")).toArray().size(), 4);
        EXPECT_EQ(o.value(QStringLiteral("error_flags")).isNull(), QLatin1String(preset) == QLatin1String("kavor"));
        EXPECT_TRUE(QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate).isValid());
    }
}

// At 19200 the probe measures by one method, the one its settings select; the
// other is null, not a number left over from elsewhere. At 115200 both are measured.
TEST(Cli, LiveGivesOnlyTheMethodsTheProbeMeasured)
{
    struct Case {
        const char* preset;
        const char* method;  // written to the probe first; nullptr: as it starts (A)
        bool a, ac;
    };
    const Case cases[] = {
        {"kavor", "AC", false, true},
        {"kavor", nullptr, true, false},
        {"meltika-sd", nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + (c.method ? c.method : "-"));
        SimProcess sim({QStringLiteral("--preset"), QString::fromLatin1(c.preset)});
        ASSERT_TRUE(sim.started());
        const QStringList port{QStringLiteral("--port"), sim.ptyPath()};
        if (c.method) {
            const CliRun set = RunCli(port + QStringList{QStringLiteral("settings"), QStringLiteral("--set"),
                                                          QStringLiteral("method=") + QLatin1String(c.method), QStringLiteral("--yes"),
                                                          QStringLiteral("--allow-unarchived")});
            ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        }
        const CliRun run = RunCli(port + QStringList{QStringLiteral("live"), QStringLiteral("--count"), QStringLiteral("2"),
                                                     QStringLiteral("--json")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const QString& line : run.out.trimmed().split(QLatin1Char('\n'))) {
            const QJsonObject o = ParseLine(line);
            EXPECT_EQ(o.value(QStringLiteral("rn")).isDouble(), c.a) << line.toStdString();
            EXPECT_EQ(o.value(QStringLiteral("rn_long")).isDouble(), c.a) << line.toStdString();
            EXPECT_EQ(o.value(QStringLiteral("rn_ac")).isDouble(), c.ac) << line.toStdString();
            EXPECT_EQ(o.value(QStringLiteral("rn_long_ac")).isDouble(), c.ac) << line.toStdString();
        }
        if (c.a != c.ac) {
            const CliRun text = RunCli(port + QStringList{QStringLiteral("live"), QStringLiteral("--count"), QStringLiteral("1")});
            EXPECT_EQ(text.out.contains(QStringLiteral("Rn AC ")), c.ac) << text.out.toStdString();
        }
    }
}

TEST(Cli, CommandPrintsTheConsoleAndGuardsChanges)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"), QStringLiteral("5")});
    ASSERT_TRUE(sim.started());
    const QStringList port{QStringLiteral("--port"), sim.ptyPath()};
    const CliRun v = RunCli(port + QStringList{QStringLiteral("command"), QStringLiteral("V")});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.contains(QStringLiteral("Read Serial Number.")));
    EXPECT_TRUE(v.out.contains(QStringLiteral("S/N : ")));

    const CliRun z = RunCli(port + QStringList{QStringLiteral("command"), QStringLiteral("Z"), QStringLiteral("--number"), QStringLiteral("3")});
    EXPECT_EQ(z.exitCode, 0);
    EXPECT_TRUE(z.out.contains(QStringLiteral("Read record No.: 3")));

    // no terminal and no --yes: nothing is deleted
    const CliRun refused = RunCli(port + QStringList{QStringLiteral("command"), QStringLiteral("NZ")});
    EXPECT_EQ(refused.exitCode, 1);
    QString state;
    ASSERT_TRUE(sim.control(QStringLiteral("state"), &state));
    EXPECT_TRUE(state.contains(QStringLiteral("records=5"))) << state.toStdString();

    const CliRun deleted = RunCli(port + QStringList{QStringLiteral("command"), QStringLiteral("NZ"), QStringLiteral("--yes")});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    ASSERT_TRUE(sim.control(QStringLiteral("state"), &state));
    EXPECT_TRUE(state.contains(QStringLiteral("records=0"))) << state.toStdString();
}

TEST(Cli, ExitStatusTellsUsageFromMissingProbe)
{
    EXPECT_EQ(RunCli({QStringLiteral("frobnicate")}).exitCode, 2);
    EXPECT_EQ(RunCli({}).exitCode, 2);
    EXPECT_EQ(RunCli({QStringLiteral("command"), QStringLiteral("XY")}).exitCode, 2);
    const CliRun none = RunCli({QStringLiteral("--port"), QStringLiteral("/dev/kestrel-missing"), QStringLiteral("detect")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no probe"))) << none.err.toStdString();
}

// Without --verbose the search's console stays quiet, so a port the user
// named and another program holds would look like a probe that is not there.
TEST(Cli, APortHeldByAnotherProgramIsNamedAsInUse)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString path = QString::fromLocal8Bit(name);
    QSerialPort holder(path);  // the other program, holding the port exclusively
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    QTemporaryDir data;
    const QStringList commands[] = {
        {QStringLiteral("detect")},
        {QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--data-dir"), data.path()},
        {QStringLiteral("live"), QStringLiteral("--count"), QStringLiteral("1")},
        {QStringLiteral("command"), QStringLiteral("V")},
        {QStringLiteral("clock")},
    };
    const QString inUse = QStringLiteral("Serial port %1 cannot be opened: it is in use by another program").arg(path);
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.first().toStdString());
        const CliRun run = RunCli(QStringList{QStringLiteral("--port"), path} + command);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(inUse)) << run.err.toStdString();
    }
    // the main job says so before it falls back to the simulated probe
    const CliRun main = RunCli({QStringLiteral("--port"), path, QStringLiteral("run"), QStringLiteral("--count"), QStringLiteral("1")});
    EXPECT_EQ(main.exitCode, 0) << main.err.toStdString();
    EXPECT_TRUE(main.err.contains(inUse)) << main.err.toStdString();
    holder.close();
    ::close(slave);
    ::close(master);
}

// Each opening of a port says in --verbose what low latency it got; a
// pseudo-terminal has none to give.
TEST(Cli, VerboseSaysWhatEachOpeningGotOfLowLatency)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(sim.started());
    const CliRun run = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--verbose"), QStringLiteral("detect")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const qsizetype openings = run.err.count(QStringLiteral(" Open \n"));
    EXPECT_GE(openings, 1) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral(": low latency not supported by this port\n")), openings) << run.err.toStdString();
    const CliRun quiet = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("detect")});
    EXPECT_FALSE(quiet.err.contains(QStringLiteral("low latency"))) << quiet.err.toStdString();
}

TEST(Cli, SimulateStartsItsOwnProbe)
{
    const CliRun run = RunCli({QStringLiteral("--simulate=pelix-sd"), QStringLiteral("detect"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(ParseLine(run.out.trimmed()).value(QStringLiteral("code")).toString().startsWith(QStringLiteral("PELIX_W")));
}

}  // namespace
