// What the command line reports about a download, an export and the probe's
// own texts is what happened: a run that did not finish fails, and the
// counts are the rows in the file.
#include "support/cli_runner.h"
#include "support/sim_process.h"

#include "archive/archive.h"
#include "store/probe_database.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace kestrel::test;

namespace {

const QString kSerial = QStringLiteral("ML00012345");

// Rows of a table as another reader sees them; -1 when there is no such table.
int Rows(const QString& path, const QString& table)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli-truth"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (QFile::exists(path) && db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM ") + table) && q.next())
                rows = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli-truth"));
    return rows;
}

int Printed(const QString& out, const QString& what)
{
    const QRegularExpressionMatch m = QRegularExpression(what + QStringLiteral(" stored: (\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class CliTruth : public ::testing::Test {
protected:
    void Start(const QStringList& extra, int records = 40, int spectra = 7)
    {
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--preset"), QStringLiteral("meltika-sd"),
                                                       QStringLiteral("--records"), QString::number(records),
                                                       QStringLiteral("--spectra"), QString::number(spectra)}
                                           + extra);
        ASSERT_TRUE(sim->started());
    }
    QStringList Args(const QStringList& args) const
    {
        return QStringList{QStringLiteral("--port"), sim->ptyPath(), QStringLiteral("--data-dir"), dir.path()} + args;
    }
    CliRun Run(const QStringList& args, const CliSetting& setting = {}) { return RunCli(Args(args), setting); }
    CliRun Download(const CliSetting& setting = {}) { return Run({QStringLiteral("download"), QStringLiteral("--yes")}, setting); }
    QString DatabasePath(const QString& serial = kSerial) const
    {
        return dir.filePath(QStringLiteral("DATABASE/SN_") + serial + QStringLiteral(".MDB"));
    }
    void Inject(const QString& line)
    {
        QString reply;
        ASSERT_TRUE(sim->control(line, &reply)) << reply.toStdString();
    }
    // The counts printed are the rows the file holds.
    void ExpectCountsMatchTheFile(const CliRun& run, const QString& path)
    {
        const int records = Printed(run.out, QStringLiteral("records"));
        const int spectra = Printed(run.out, QStringLiteral("spectra"));
        EXPECT_EQ(records, std::max(0, Rows(path, QStringLiteral("S_zaznam")))) << run.out.toStdString();
        EXPECT_EQ(spectra, std::max(0, Rows(path, QStringLiteral("S_spektrum")))) << run.out.toStdString();
        EXPECT_EQ(run.out.contains(QStringLiteral("database: ")), QFileInfo(path).isFile()) << run.out.toStdString();
    }

    // Starts `download --yes` and returns once its first block is stored.
    void StartDownloadUnderWay(QProcess& cli)
    {
        PrepareCli(cli, Args({QStringLiteral("download"), QStringLiteral("--yes")}));
        cli.start();
        ASSERT_TRUE(cli.waitForStarted());
        QDeadlineTimer deadline(30000);
        while (Rows(DatabasePath(), QStringLiteral("S_zaznam")) < 16 && !deadline.hasExpired()
               && cli.state() == QProcess::Running)
            cli.waitForFinished(50);
        ASSERT_EQ(cli.state(), QProcess::Running) << cli.readAllStandardError().toStdString();
    }
    static CliRun Finished(QProcess& cli, int timeoutMs)
    {
        EXPECT_TRUE(cli.waitForFinished(timeoutMs));
        return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
                QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
    }

    // Records of the probe in the data directory's archive; -1 when it cannot be read.
    int ArchivedRecords() const
    {
        kestrel::archive::Archive archive;
        if (!archive.Open(dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite"))))
            return -1;
        const QVector<kestrel::archive::ArchivedProbe> probes = archive.Probes(kSerial);
        return probes.isEmpty() ? 0 : int(probes.first().records);
    }

    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CliTruth, ACompleteDownloadSucceedsAndNamesItsFile)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const CliRun run = Download();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Printed(run.out, QStringLiteral("records")), 40);
    ExpectCountsMatchTheFile(run, DatabasePath());
}

// Items whose time no clock gives are stored and counted, in the text and
// in the JSON object alike; the download still succeeds.
TEST_F(CliTruth, ItemsWithAnInvalidTimeAreCountedAndTheRunSucceeds)
{
    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("--odd-time"), QStringLiteral("record:17"), QStringLiteral("--odd-time"),
                                   QStringLiteral("record:40:0xFFFF1234"), QStringLiteral("--odd-time"),
                                   QStringLiteral("spectrum:7")}));
    const CliRun text = Download();
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(Printed(text.out, QStringLiteral("records")), 40);
    EXPECT_TRUE(text.out.contains(QStringLiteral("stored with an invalid time: 2 records, 1 spectra"))) << text.out.toStdString();
    ExpectCountsMatchTheFile(text, DatabasePath());

    const CliRun json = Run({QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("completed")), QJsonValue(true)) << json.out.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("records_stored")).toInt(), 40);
    EXPECT_EQ(o.value(QStringLiteral("spectra_stored")).toInt(), 7);
    EXPECT_EQ(o.value(QStringLiteral("records_time_invalid")).toInt(), 2);
    EXPECT_EQ(o.value(QStringLiteral("spectra_time_invalid")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("database")).toString(), DatabasePath());
}

TEST_F(CliTruth, AProbeThatStopsAnsweringBeforeTheDialogFailsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    Inject(QStringLiteral("fault noreply Z 1"));
    const CliRun run = Download();
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("not communicating"))) << run.err.toStdString();
    ExpectCountsMatchTheFile(run, DatabasePath());
}

TEST_F(CliTruth, AnUnreadableSdCardFailsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    Inject(QStringLiteral("fault sdfail Z 1"));
    const CliRun run = Download();
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    ExpectCountsMatchTheFile(run, DatabasePath());
}

TEST_F(CliTruth, ADatabaseThatCannotBeCreatedFailsTheRun)
{
    // a one-character serial gets no file; a directory may stand in the file's place
    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("--serial"), QStringLiteral("7")}));
    const CliRun oneCharacter = Download();
    EXPECT_EQ(oneCharacter.exitCode, 1) << oneCharacter.out.toStdString();
    EXPECT_TRUE(oneCharacter.err.contains(QStringLiteral("storing failed"))) << oneCharacter.err.toStdString();
    EXPECT_EQ(Printed(oneCharacter.out, QStringLiteral("records")), 0);
    ExpectCountsMatchTheFile(oneCharacter, DatabasePath(QStringLiteral("7")));

    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(QDir().mkpath(DatabasePath()));
    const CliRun directory = Download();
    EXPECT_EQ(directory.exitCode, 1) << directory.out.toStdString();
    EXPECT_EQ(Printed(directory.out, QStringLiteral("records")), 0);
    EXPECT_FALSE(directory.out.contains(QStringLiteral("database: "))) << directory.out.toStdString();
}

// A file size limit on the program stands for a full disk: the write-ahead
// log stops growing at 64 KiB, a few dozen blocks into the download.
TEST_F(CliTruth, AFullDiskFailsTheRunAndCountsOnlyTheRowsStored)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, 3000, 0));
    CliSetting smallDisk;
    smallDisk.inChild = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const CliRun run = Download(smallDisk);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("storing failed"))) << run.err.toStdString();
    const int stored = Printed(run.out, QStringLiteral("records"));
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 3000);
    EXPECT_EQ(stored % 16, 0) << "whole blocks only";
    ExpectCountsMatchTheFile(run, DatabasePath());
}

TEST_F(CliTruth, SpectraOnlyLeavesTheStoredRecordsAlone)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_EQ(Download().exitCode, 0);
    const CliRun spectra = Run({QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--spectra-only")});
    EXPECT_EQ(spectra.exitCode, 0) << spectra.err.toStdString();
    EXPECT_EQ(Printed(spectra.out, QStringLiteral("spectra")), 7);
    EXPECT_EQ(Rows(DatabasePath(), QStringLiteral("S_zaznam")), 40);
    EXPECT_EQ(Rows(DatabasePath(), QStringLiteral("S_spektrum")), 7);  // replaced, not appended
}

// Ctrl-C, a closed terminal (SIGHUP) and a stop request (SIGTERM) end the
// download after the current block; what was read is in the working copy
// and in the archive alike.
TEST_F(CliTruth, AStopSignalEndsTheDownloadAfterTheCurrentBlockAndKeepsWhatWasRead)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("--pace")}, 20000, 0));
        QFile::remove(DatabasePath());
        QDir(dir.filePath(QStringLiteral("ARCHIVE"))).removeRecursively();
        QProcess cli;
        ASSERT_NO_FATAL_FAILURE(StartDownloadUnderWay(cli));
        ::kill(pid_t(cli.processId()), signal);
        const CliRun run = Finished(cli, 30000);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("cancelled"))) << run.err.toStdString();
        const int stored = Printed(run.out, QStringLiteral("records"));
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, 20000);
        ExpectCountsMatchTheFile(run, DatabasePath());
        EXPECT_EQ(ArchivedRecords(), stored);
    }
}

// An archive that cannot be written fails the run with a status of its
// own; a working copy that cannot be archived is kept, and nothing is read.
TEST_F(CliTruth, AnArchiveThatCannotBeWrittenFailsTheRunWithItsOwnStatus)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    QFile blocker(dir.filePath(QStringLiteral("ARCHIVE")));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun first = Download();
    EXPECT_EQ(first.exitCode, 3) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(QStringLiteral("not written to the archive"))) << first.err.toStdString();
    ExpectCountsMatchTheFile(first, DatabasePath());

    const CliRun again = Download();
    EXPECT_EQ(again.exitCode, 3) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("could not be added to the archive"))) << again.err.toStdString();
    EXPECT_EQ(Rows(DatabasePath(), QStringLiteral("S_zaznam")), 40);

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("ARCHIVE"))));
    const CliRun spectra = Run({QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--spectra-only")});
    EXPECT_EQ(spectra.exitCode, 0) << spectra.err.toStdString();
    EXPECT_EQ(ArchivedRecords(), 40);  // the working copy's records, archived before its spectra were replaced
}

// Another probe behind the open port by the end of the records: none of
// them is kept under the first serial, and the run fails naming both.
TEST_F(CliTruth, AProbeSwappedBehindThePortFailsTheRunNamingBothSerials)
{
    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("--pace")}, 3000, 0));
    QProcess cli;
    ASSERT_NO_FATAL_FAILURE(StartDownloadUnderWay(cli));
    Inject(QStringLiteral("swap ML00099999"));
    const CliRun run = Finished(cli, 60000);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Probe %1 was replaced by probe ML00099999").arg(kSerial)))
        << run.err.toStdString();
    EXPECT_EQ(Printed(run.out, QStringLiteral("records")), 0);
    ExpectCountsMatchTheFile(run, DatabasePath());
    EXPECT_EQ(ArchivedRecords(), 0);
}

TEST_F(CliTruth, ExportingMoreRecordsThanTheHistoryShowsFails)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("DATABASE"))));
    ASSERT_TRUE(kestrel::CreateProbeDatabase(DatabasePath(), nullptr));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cli-fill"));
        db.setDatabaseName(DatabasePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20001) "
                                          "INSERT INTO S_zaznam (ID_Z, Cas, ARn, ACRn, T, H) "
                                          "SELECT i, '2021-03-25 14:05:00', 100, 90, 20, 40 FROM n")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli-fill"));

    const CliRun history = Run({QStringLiteral("history")});
    const QString target = dir.filePath(QStringLiteral("all.tab"));
    const CliRun exported = Run({QStringLiteral("export"), QStringLiteral("records"), target});
    EXPECT_EQ(exported.exitCode, 1) << exported.out.toStdString();
    EXPECT_EQ(history.exitCode, 1);
    EXPECT_EQ(exported.err, history.err);
    EXPECT_TRUE(exported.err.contains(QStringLiteral("more than 20000 records"))) << exported.err.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    // a range the history can show is exported
    EXPECT_EQ(Run({QStringLiteral("export"), QStringLiteral("records"), target, QStringLiteral("--to"),
                   QStringLiteral("20000")}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(target));
}

// The probe keeps the PC's local time: the JSON carries that time with the
// PC's offset, here one that is not UTC.
TEST_F(CliTruth, LiveJsonTimesCarryThePcsUtcOffset)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    CliSetting prague;
    prague.environment << QStringLiteral("TZ=Europe/Prague");
    const CliRun run = Run({QStringLiteral("live"), QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--json")}, prague);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString time = QJsonDocument::fromJson(run.out.trimmed().toUtf8()).object().value(QStringLiteral("time")).toString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)([+-]\\d\\d:\\d\\d)$")).match(time);
    ASSERT_TRUE(m.hasMatch()) << time.toStdString();
    const QDateTime wallClock = QDateTime::fromString(m.captured(1), Qt::ISODate);
    const QTimeZone zone(QByteArrayLiteral("Europe/Prague"));
    const int offset = QDateTime(wallClock.date(), wallClock.time(), zone).offsetFromUtc();
    EXPECT_EQ(m.captured(2), offset == 7200 ? QStringLiteral("+02:00") : QStringLiteral("+01:00"));
}

TEST_F(CliTruth, ControlCharactersFromTheProbeAreShownEscapedAndKeptOutOfFileNames)
{
    const QString serial = QStringLiteral("AB\x1b[2J\x07") + u'C';
    ASSERT_NO_FATAL_FAILURE(Start({QStringLiteral("--serial"), serial}, 5, 0));
    const CliRun detect = Run({QStringLiteral("detect")});
    ASSERT_EQ(detect.exitCode, 0) << detect.err.toStdString();
    EXPECT_TRUE(detect.out.contains(QStringLiteral("serial: AB\\x1b[2J\\x07C"))) << detect.out.toStdString();
    EXPECT_FALSE(detect.out.contains(QChar(0x1b)));

    const CliRun download = Download();
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("DATABASE"))).entryList(QDir::Files), QStringList{QStringLiteral("SN_AB_[2J_C.MDB")});
    EXPECT_FALSE(download.out.contains(QChar(0x1b)));
    EXPECT_FALSE(download.err.contains(QChar(0x1b)));
}

}  // namespace
