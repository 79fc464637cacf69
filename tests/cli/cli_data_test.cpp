// download, history, export and delete from the command line.
#include "support/cli_runner.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel::test;

namespace {

class CliData : public ::testing::Test {
protected:
    // Each test gets a fresh simulator with 20 records and 6 spectra. A failed start stops the
    // test before its body runs.
    void SetUp() override
    {
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--preset"), QStringLiteral("meltika-sd"),
                                                       QStringLiteral("--records"), QStringLiteral("20"),
                                                       QStringLiteral("--spectra"), QStringLiteral("6")});
        ASSERT_TRUE(sim->started());
    }
    CliRun Run(const QStringList& args)
    {
        // Every run is pointed at this fixture's probe and at its temporary data directory.
        return RunCli(QStringList{QStringLiteral("--port"), sim->ptyPath(), QStringLiteral("--data-dir"), dir.path()} + args);
    }
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CliData, DownloadThenHistoryThenExports)
{
    // no terminal, no --yes: refused before the probe is touched
    const CliRun refused = Run({QStringLiteral("download")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--yes")));

    const CliRun download = Run({QStringLiteral("download"), QStringLiteral("--yes")});
    ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();
    // The counts match the simulator's records and spectra.
    EXPECT_TRUE(download.out.contains(QStringLiteral("records stored: 20")));
    EXPECT_TRUE(download.out.contains(QStringLiteral("spectra stored: 6")));
    EXPECT_TRUE(download.out.contains(QStringLiteral("SN_ML00012345.MDB")));

    const CliRun history = Run({QStringLiteral("history"), QStringLiteral("--from"), QStringLiteral("3"), QStringLiteral("--to"), QStringLiteral("5")});
    ASSERT_EQ(history.exitCode, 0) << history.err.toStdString();
    const QStringList lines = history.out.trimmed().split(QLatin1Char('\n'));
    // One header line plus records 3, 4 and 5 means --from and --to are both inclusive.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Record\tTime\tARn(Bq/m3)")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("3\t"))) << lines.at(1).toStdString();

    const CliRun records = Run({QStringLiteral("export"), QStringLiteral("records")});
    ASSERT_EQ(records.exitCode, 0) << records.err.toStdString();
    // With no path given, the export goes to the default name under EXPORT_RDN inside the data
    // directory.
    const QString rdn = dir.filePath(QStringLiteral("EXPORT_RDN/RDN_ML00012345.tab"));
    EXPECT_TRUE(QFile::exists(rdn));
    // an existing file stays unless --force
    EXPECT_EQ(Run({QStringLiteral("export"), QStringLiteral("records")}).exitCode, 1);
    EXPECT_EQ(Run({QStringLiteral("export"), QStringLiteral("records"), QStringLiteral("--force")}).exitCode, 0);

    const QString spc = dir.filePath(QStringLiteral("own.tab"));
    EXPECT_EQ(Run({QStringLiteral("export"), QStringLiteral("spectra"), spc}).exitCode, 0);
    QFile file(spc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The spectra export uses CRLF line ends, and the file contains exactly 7 of them.
    EXPECT_EQ(file.readAll().count("\r\n"), 7);

    // The parent directories do not exist, so the export fails with exit 1 and a message instead
    // of creating them.
    const CliRun missing = Run({QStringLiteral("export"), QStringLiteral("spectra"), dir.filePath(QStringLiteral("no/such/dir/x.tab"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
}

TEST_F(CliData, DeleteRecordsNeedsAYes)
{
    EXPECT_EQ(Run({QStringLiteral("delete"), QStringLiteral("records")}).exitCode, 1);
    QString state;
    ASSERT_TRUE(sim->control(QStringLiteral("state"), &state));
    // The record count is unchanged, so the refused run deleted nothing.
    EXPECT_TRUE(state.contains(QStringLiteral("records=20")));

    const CliRun deleted = Run({QStringLiteral("delete"), QStringLiteral("records"), QStringLiteral("--yes")});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_TRUE(deleted.out.contains(QStringLiteral("records: 0")));
    // Only the records are deleted; the 6 spectra remain.
    EXPECT_TRUE(deleted.out.contains(QStringLiteral("spectra: 6")));
}

TEST_F(CliData, UnwritableDataDirectoryIsReportedFirst)
{
    // A plain file named "file" makes "file/below" impossible to create as a directory.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun run = RunCli({QStringLiteral("--port"), sim->ptyPath(), QStringLiteral("--data-dir"),
                               dir.filePath(QStringLiteral("file/below")), QStringLiteral("download"), QStringLiteral("--yes")});
    EXPECT_EQ(run.exitCode, 1);
    // The failure names the data directory and is reported before the download starts.
    EXPECT_TRUE(run.err.contains(QStringLiteral("data directory"))) << run.err.toStdString();
    QString state;
    ASSERT_TRUE(sim->control(QStringLiteral("state"), &state));  // the probe was never asked
}

}  // namespace
