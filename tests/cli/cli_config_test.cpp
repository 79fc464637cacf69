// settings, service-params, clock and upgrade from the command line.
#include "support/cli_runner.h"
#include "support/sim_process.h"
#include "upgrade/hex_lines.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel::test;

namespace {

// As RunCli, with text on standard input (the service password).
CliRun RunCliWithInput(const QStringList& args, const QByteArray& input)
{
    // Runs the CLI with `input` piped to standard input. The CLI gets end-of-file once the input
    // is written, and the call waits up to 60 s for it to finish.
    QProcess cli;
    cli.setProgram(QStringLiteral(KESTREL_CLI_PATH));
    // The fixed options come before the test's own arguments, and English is forced so that the
    // text assertions below can match the output.
    cli.setArguments(QStringList{QStringLiteral("--no-system-ports"), QStringLiteral("--language"), QStringLiteral("en")} + args);
    cli.start();
    cli.write(input);
    // Closing the write channel gives the CLI end-of-file after the input, so a read past the
    // password line returns at once instead of waiting until the 60 s limit runs out.
    cli.closeWriteChannel();
    cli.waitForFinished(60000);
    // A crash or other abnormal end is reported as exit code -1, so it can never pass for the 0, 1
    // or 2 that the tests expect.
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
}

class CliConfig : public ::testing::Test {
protected:
    // Each test calls this first, because Port, Run and SimMode all dereference `sim`. ASSERT_TRUE
    // only leaves this helper, so the test body still runs after a failed start and then fails on
    // its own checks.
    void Start(const QStringList& simArgs)
    {
        sim = std::make_unique<SimProcess>(simArgs);
        ASSERT_TRUE(sim->started());
    }
    QStringList Port() const { return {QStringLiteral("--port"), sim->ptyPath()}; }
    CliRun Run(const QStringList& args) { return RunCli(Port() + args); }
    CliRun RunWithPassword(const QStringList& args, const QByteArray& password)
    {
        // The password goes on standard input ending with a newline, never as an argument; the
        // service-params test checks that a --password option is rejected.
        return RunCliWithInput(Port() + args, password + '\n');
    }
    // Returns the word after the first "mode=" in the simulator's state reply. A reply such as
    // "x=1 mode=normal y=2" gives "normal". A reply with no "mode=" gives an empty string, and the
    // result of control is not checked.
    QString SimMode()
    {
        QString reply;
        sim->control(QStringLiteral("state"), &reply);
        return reply.section(QStringLiteral("mode="), 1).section(u' ', 0, 0);
    }

    // Holds the data directory, the hex files and the flash image for one test, and is removed
    // when the fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
};

const QString kSet = QStringLiteral("--set");
const QString kYes = QStringLiteral("--yes");
// These probes hold records no download archived: setting their clock needs it said.
const QString kAllowUnarchived = QStringLiteral("--allow-unarchived");

TEST_F(CliConfig, SettingsAreShownAndWrittenWithTheFieldLimits)
{
    Start({QStringLiteral("--preset"), QStringLiteral("kavor")});
    const CliRun shown = Run({QStringLiteral("settings")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Alarm limit: 300 Bq/m3")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Measuring method: A\n")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Real time in probe: ")));
    // A "?" would mean the probe's clock could not be read.
    EXPECT_FALSE(shown.out.contains(QStringLiteral("Real time in probe: ?")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Real time on PC: ")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("GPS - Time synchronization: not available on this probe")));

    // no terminal and no --yes: the question is answered No
    const QStringList change{QStringLiteral("settings"), kSet, QStringLiteral("alarm=70000"), QStringLiteral("record=0"),
                             QStringLiteral("spectrum=800"), QStringLiteral("method=AC"), kAllowUnarchived};
    const CliRun refused = Run(change);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--yes")));
    // Reading back 300 shows that the refused run wrote nothing to the probe.
    EXPECT_TRUE(Run({QStringLiteral("settings")}).out.contains(QStringLiteral("Alarm limit: 300 Bq/m3")));

    const CliRun written = Run(change + QStringList{kYes});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    // The out-of-range alarm is clamped to 65534 with a warning on stderr; the run still exits 0
    // and writes the settings.
    EXPECT_TRUE(written.err.contains(QStringLiteral("alarm=70000 is outside 0..65534: 65534 is written")));
    EXPECT_TRUE(written.out.contains(QStringLiteral("written; probe clock set to ")));

    const CliRun after = Run({QStringLiteral("settings")});
    EXPECT_TRUE(after.out.contains(QStringLiteral("Alarm limit: 65534 Bq/m3")));
    // record=0 and spectrum=800 read back as 1 min and 720 min, so the written values are the ones
    // the probe reports, not the ones requested.
    EXPECT_TRUE(after.out.contains(QStringLiteral("Recording concentration: 1 min")));
    EXPECT_TRUE(after.out.contains(QStringLiteral("Spectrum Recording: 720 min")));
    EXPECT_TRUE(after.out.contains(QStringLiteral("Measuring method: AC\n")));

    // An unknown key or a negative value is a usage error (exit 2), which is kept apart from a
    // refusal (exit 1).
    EXPECT_EQ(Run({QStringLiteral("settings"), kSet, QStringLiteral("colour=red"), kYes}).exitCode, 2);
    EXPECT_EQ(Run({QStringLiteral("settings"), kSet, QStringLiteral("alarm=-5"), kYes}).exitCode, 2);
}

TEST_F(CliConfig, GpsIsWrittenOnlyToProbesThatCarryIt)
{
    Start({QStringLiteral("--preset"), QStringLiteral("torven-gps")});
    const CliRun written = Run({QStringLiteral("settings"), kSet, QStringLiteral("gps=UTC+01:00"), kYes, kAllowUnarchived});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const CliRun shown = Run({QStringLiteral("settings")});
    EXPECT_TRUE(shown.out.contains(QStringLiteral("GPS - Time synchronization: on, UTC + 01:00")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("(chosen on the probe only at 19200 baud)")));
    EXPECT_FALSE(shown.out.contains(QStringLiteral("Real time in probe: ?")));  // read from the live data

    const CliRun method = Run({QStringLiteral("settings"), kSet, QStringLiteral("method=AC"), kYes});
    // On this preset method=AC is a usage error, and the message names the baud rate.
    EXPECT_EQ(method.exitCode, 2);
    EXPECT_TRUE(method.err.contains(QStringLiteral("only on probes at 19200 baud")));
}

TEST_F(CliConfig, AB11ProbeHasNoGpsToSet)
{
    // The same GPS preset with firmware B11 has no GPS field, so gps= is a usage error there.
    Start({QStringLiteral("--preset"), QStringLiteral("torven-gps"), QStringLiteral("--firmware"), QStringLiteral("B11")});
    const CliRun run = Run({QStringLiteral("settings"), kSet, QStringLiteral("gps=UTC+01:00"), kYes});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no GPS time synchronisation")));
}

TEST_F(CliConfig, ServiceParametersAreReadOpenlyAndWrittenWithThePassword)
{
    Start({QStringLiteral("--preset"), QStringLiteral("kavor")});
    // Reading needs no password.
    const CliRun read = Run({QStringLiteral("service-params")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("Amplification: 100\n")));

    const QStringList change{QStringLiteral("service-params"), kSet, QStringLiteral("amplifier=0"), QStringLiteral("offset=60"),
                             QStringLiteral("cal-a=12345"), QStringLiteral("th1=20"), kYes};
    const CliRun wrong = RunWithPassword(change, "TUmbo6177");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("needs the service password")));
    // The threshold is still 12 after the wrong password, so nothing was written.
    EXPECT_TRUE(Run({QStringLiteral("service-params")}).out.contains(QStringLiteral("Threshold no. 1: 12\n")));
    // the password never travels on the command line
    EXPECT_EQ(Run(change + QStringList{QStringLiteral("--password"), QStringLiteral("57014")}).exitCode, 2);

    const CliRun written = RunWithPassword(change, "57014");
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    // The password must not be echoed on either stream.
    EXPECT_FALSE(written.out.contains(QStringLiteral("57014")));
    EXPECT_FALSE(written.err.contains(QStringLiteral("57014")));
    // the output is the probe's block read back
    EXPECT_TRUE(written.out.contains(QStringLiteral("Amplification: 100\n")));
    // Only th1 reads back as requested; amplifier, offset and cal-a show other values, which
    // confirms that the output is the probe's stored block and not the request echoed back.
    EXPECT_TRUE(written.out.contains(QStringLiteral("Offset: 10\n")));
    EXPECT_TRUE(written.out.contains(QStringLiteral("Cal.F. A: 10000\n")));
    EXPECT_TRUE(written.out.contains(QStringLiteral("Threshold no. 1: 20\n")));

    const CliRun tooBig = RunWithPassword({QStringLiteral("service-params"), kSet, QStringLiteral("amplifier=300"), kYes}, "57014");
    EXPECT_EQ(tooBig.exitCode, 1);
    // A value that does not fit the field is a runtime failure (exit 1), not a usage error.
    EXPECT_TRUE(tooBig.err.contains(QStringLiteral("Amplification (TextZisk): 300 does not fit")));
}

// Records the archive lacks would be read with the new clock's offset: the
// clock is set once they are archived, or when that is said.
TEST_F(CliConfig, ClockSyncSetsTheProbeClockOnceItsRecordsAreArchived)
{
    // The 30 records start out unarchived, since nothing has been downloaded into `dir` yet.
    Start({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"), QStringLiteral("30")});
    const QStringList data{QStringLiteral("--data-dir"), dir.path()};
    const CliRun refused = Run(data + QStringList{QStringLiteral("clock"), QStringLiteral("--sync")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("holds records the archive lacks"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(QStringLiteral("probe clock set to ")));
    // A settings write without --allow-unarchived is refused in the same way, because it also sets
    // the probe clock.
    EXPECT_EQ(Run(data + QStringList{QStringLiteral("settings"), kSet, QStringLiteral("alarm=200"), kYes}).exitCode, 1);

    // Downloading only the records is enough to archive them, after which the same clock sync
    // succeeds.
    const CliRun download = Run(data + QStringList{QStringLiteral("download"), kYes, QStringLiteral("--records-only")});
    ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();
    const CliRun run = Run(data + QStringList{QStringLiteral("clock"), QStringLiteral("--sync")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("probe clock set to ")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Real time in probe: ")));
}

TEST_F(CliConfig, UpgradeRefusesABadFileAndWritesAGoodOne)
{
    const QString flashOut = dir.filePath(QStringLiteral("flash.bin"));
    // The simulator writes the flashed image to `flashOut`, so the file exists only if the
    // bootloader actually ran.
    Start({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--flash-out"), flashOut});
    // Writes `lines` joined by LF with a trailing LF, as Latin-1, and returns the path. A failed
    // open is only an EXPECT failure, so the test goes on with whatever was written.
    auto writeHex = [this](const QString& name, const QStringList& lines) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join(QStringLiteral("\n")) + u'\n').toLatin1());
        return file.fileName();
    };

    // The second line holds a 17-byte data record, and the error has to name it by line number.
    const QString bad = writeHex(QStringLiteral("bad.hex"), {HexLine(0, 0, Pattern(0, 16)), HexLine(16, 0, Pattern(16, 17))});
    const CliRun refused = Run({QStringLiteral("upgrade"), bad, kYes});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("line 2: a data record of 17 bytes"))) << refused.err.toStdString();

    // files that would flash nothing but 0xFF, cut short or with CR-only ends
    QFile empty(dir.filePath(QStringLiteral("empty.hex")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The first 8 lines of a valid file give a file that is cut short.
    const QStringList cut = HexFile(0x0100, 0x0300).mid(0, 8);
    for (const QString& path : {empty.fileName(), writeHex(QStringLiteral("eof.hex"), {QStringLiteral(":00000001FF")}),
                                writeHex(QStringLiteral("cut.hex"), cut)}) {
        const CliRun nothing = Run({QStringLiteral("upgrade"), path, kYes});
        EXPECT_EQ(nothing.exitCode, 1) << path.toStdString();
        EXPECT_TRUE(nothing.err.contains(QStringLiteral("nothing was sent"))) << nothing.err.toStdString();
    }
    // The mode is still "normal" and there is no flash image, which shows that each refusal
    // happened before the probe entered its bootloader.
    EXPECT_EQ(SimMode(), QStringLiteral("normal"));
    EXPECT_FALSE(QFile::exists(flashOut));

    const QString good = writeHex(QStringLiteral("good.hex"), HexFile(0x0100, 0x0300));
    const CliRun declined = Run({QStringLiteral("upgrade"), good});
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_TRUE(declined.err.contains(QStringLiteral("--yes")));
    EXPECT_EQ(SimMode(), QStringLiteral("normal"));
    EXPECT_FALSE(QFile::exists(flashOut));  // the bootloader never ran

    QFile crOnly(dir.filePath(QStringLiteral("cr.hex")));
    ASSERT_TRUE(crOnly.open(QIODevice::WriteOnly));
    // Lines end with CR only, including the last one, so the parser has to accept that ending.
    crOnly.write((HexFile(0x0100, 0x0300).join(u'\r') + u'\r').toLatin1());
    crOnly.close();
    const CliRun upgraded = Run({QStringLiteral("upgrade"), crOnly.fileName(), kYes});
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    EXPECT_TRUE(upgraded.out.contains(QStringLiteral("upgrade complete: 224 sections written")));
    QFile written(flashOut);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The expected image is 33001 bytes of 0xFF, with the pattern written into bytes 0x0100 up to
    // 0x0300, the range that the good file covers.
    QByteArray expected(33001, char(0xFF));
    expected.replace(0x0100, 0x0200, Pattern(0x0100, 0x0200));
    EXPECT_EQ(written.readAll(), expected);
}

}  // namespace
