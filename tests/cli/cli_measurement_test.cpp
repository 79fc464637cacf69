// Measurements, issued reports and their verification through the real
// command line against a real archive: placement times, identities that
// last, one answer for one mistake, and text that cannot reach the terminal
// as control sequences.
#include "support/cli_runner.h"
#include "support/report_archive.h"

#include "archive/archive.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

const QString kSerial = QStringLiteral("RN-0042");

class CliMeasurement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FillReportArchive(Data(), 72)); }

    QString Data() const { return dir_.filePath(QStringLiteral("data")); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    CliRun Run(const QStringList& args, const QStringList& environment = {})
    {
        CliSetting setting;
        setting.environment = environment;
        return RunCli(QStringList{QStringLiteral("--data-dir"), Data()} + args, setting);
    }
    // A measurement of the archive's first two days; its ID.
    QString Add(const QStringList& more = {})
    {
        const CliRun run = Run(QStringList{QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"),
                                           kSerial, QStringLiteral("--from"), QStringLiteral("2026-02-02T00:00+01:00"),
                                           QStringLiteral("--to"), QStringLiteral("2026-02-03T23:00+01:00")}
                               + more);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out.trimmed();
    }

    QTemporaryDir dir_;
};

}  // namespace

// A date alone would place the probe at midnight; a local time that a
// daylight-saving change skips or repeats has no one offset.
TEST_F(CliMeasurement, APlacementIsATimeWithOneOffset)
{
    const QString id = Add();
    const QStringList prague{QStringLiteral("TZ=Europe/Prague")};
    const struct {
        QStringList args;
        const char* says;
    } refused[] = {
        {{QStringLiteral("add"), QStringLiteral("--serial"), kSerial, QStringLiteral("--from"), QStringLiteral("2026-02-02"),
          QStringLiteral("--to"), QStringLiteral("2026-02-04T12:00+01:00")},
         "--from 2026-02-02 is a date alone: give the time of day"},
        {{QStringLiteral("edit"), id, QStringLiteral("--to"), QStringLiteral("2026-02-04")}, "--to 2026-02-04 is a date alone"},
        {{QStringLiteral("edit"), id, QStringLiteral("--closed-since"), QStringLiteral("2026-02-01")}, "is a date alone"},
        {{QStringLiteral("add"), QStringLiteral("--serial"), kSerial, QStringLiteral("--from"),
          QStringLiteral("2026-03-29T02:30"), QStringLiteral("--to"), QStringLiteral("2026-03-31T12:00")},
         "--from 2026-03-29T02:30 does not exist in the PC's time zone"},
        {{QStringLiteral("edit"), id, QStringLiteral("--to"), QStringLiteral("2026-10-25T02:30")},
         "2026-10-25T02:30 occurs twice in the PC's time zone (at UTC+02:00 and at UTC+01:00"},
    };
    for (const auto& row : refused) {
        const CliRun run = Run(QStringList{QStringLiteral("measurement")} + row.args, prague);
        EXPECT_EQ(run.exitCode, 2) << row.says;
        EXPECT_TRUE(run.err.contains(QLatin1String(row.says))) << row.says << ": " << run.err.toStdString();
    }
    // With its offset the repeated hour is a time like any other.
    CliRun run = Run({QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--to"),
                      QStringLiteral("2026-10-25T02:30+01:00")},
                     prague);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Run({QStringLiteral("measurement"), QStringLiteral("show"), id});
    EXPECT_TRUE(run.out.contains(QStringLiteral("to: 2026-10-25T02:30:00+01:00"))) << run.out.toStdString();
    // A report's range may still be whole days.
    run = Run({QStringLiteral("report"), QStringLiteral("--serial"), kSerial, QStringLiteral("--from"),
               QStringLiteral("2026-02-03"), QStringLiteral("--out"), Path(QStringLiteral("day.pdf"))},
              prague);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// An ID once given is never given again, so a report's "M20" keeps naming
// one placement.
TEST_F(CliMeasurement, MeasurementIdsAreNeverReused)
{
    const QString first = Add(), second = Add();
    ASSERT_EQ(Run({QStringLiteral("measurement"), QStringLiteral("delete"), second}).exitCode, 0);
    const QString third = Add();
    EXPECT_EQ(first.toInt() + 1, second.toInt());
    EXPECT_EQ(third.toInt(), second.toInt() + 1);
}

// Every report is entered in the archive with its SHA-256; verify tells an
// issued file from an altered or a foreign one.
TEST_F(CliMeasurement, IssuedReportsAreRecordedAndVerified)
{
    const QString id = Add();
    QStringList identifiers;
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        CliRun run = Run({QStringLiteral("report"), QStringLiteral("--measurement"), id, QStringLiteral("--out"), Path(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        run = Run({QStringLiteral("report"), QStringLiteral("verify"), Path(name)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral(": unchanged: report KG-"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("(measurements %1; probes RN-0042)").arg(id))) << run.out.toStdString();
        identifiers.append(run.out.section(QStringLiteral("report "), 1).section(u' ', 0, 0));
    }
    EXPECT_NE(identifiers[0], identifiers[1]);

    // A copy with a line added: the file still names its report, but is not it.
    QFile original(Path(QStringLiteral("a.pdf")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll() + "% signed by nobody\n";
    QFile altered(Path(QStringLiteral("altered.pdf")));
    ASSERT_TRUE(altered.open(QIODevice::WriteOnly));
    altered.write(bytes);
    altered.close();
    CliRun run = Run({QStringLiteral("report"), QStringLiteral("verify"), Path(QStringLiteral("altered.pdf"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("ALTERED: it names report ") + identifiers[0])) << run.err.toStdString();

    run = Run({QStringLiteral("plot"), QStringLiteral("history"), QStringLiteral("--serial"), kSerial, QStringLiteral("--out"),
               Path(QStringLiteral("chart.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Run({QStringLiteral("report"), QStringLiteral("verify"), Path(QStringLiteral("chart.pdf"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("UNKNOWN: no report this archive issued"))) << run.err.toStdString();
    run = Run({QStringLiteral("report"), QStringLiteral("verify"), Path(QStringLiteral("missing.pdf"))});
    EXPECT_NE(run.exitCode, 0);
}

// The same wrong value gives the same answer wherever it is given.
TEST_F(CliMeasurement, OneMistakeGivesOneAnswer)
{
    const QString id = Add();
    const struct {
        QStringList args;
        const char* says;
    } wrong[] = {
        {{QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"), QStringLiteral("NOPE"),
          QStringLiteral("--from"), QStringLiteral("2026-02-02T08:00+01:00"), QStringLiteral("--to"),
          QStringLiteral("2026-02-04T08:00+01:00")},
         "the archive holds no probe NOPE"},
        {{QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--serial"), QStringLiteral("NOPE")},
         "the archive holds no probe NOPE"},
        {{QStringLiteral("calibration"), QStringLiteral("set"), QStringLiteral("--serial"), QStringLiteral("NOPE"),
          QStringLiteral("--date"), QStringLiteral("2026-01-10")},
         "the archive holds no probe NOPE"},
        {{QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--to"),
          QStringLiteral("2026-02-01T08:00+01:00")},
         "end must be after its start"},
        {{QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--room"), QStringLiteral("a\x1b[2Jb")},
         "room: the character U+001B is refused"},
        {{QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"), kSerial, QStringLiteral("--from"),
          QStringLiteral("2026-02-02T08:00+01:00"), QStringLiteral("--to"), QStringLiteral("2026-02-04T08:00+01:00"),
          QStringLiteral("--site"), QStringLiteral("\u202Eevil")},
         "site: the character U+202E is refused"},
        {{QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--notes"), QStringLiteral("one\rtwo")},
         "notes: the character U+000D is refused"},
        {{QStringLiteral("plot"), QStringLiteral("history"), QStringLiteral("--serial"), kSerial, QStringLiteral("--from"),
          QStringLiteral("2027-01-01"), QStringLiteral("--out"), QStringLiteral("x.png")},
         "no record in the period"},
        {{QStringLiteral("plot"), QStringLiteral("spectra"), QStringLiteral("--serial"), kSerial, QStringLiteral("--from"),
          QStringLiteral("2026-02-04T00:00+01:00"), QStringLiteral("--out"), QStringLiteral("x.png")},
         "no spectrum in the period"},
    };
    for (const auto& row : wrong) {
        QStringList args = row.args;
        args.replaceInStrings(QStringLiteral("x.png"), Path(QStringLiteral("x.png")));
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << row.says << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(row.says))) << row.says << ": " << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.png"))));
    // Line breaks belong in notes.
    EXPECT_EQ(Run({QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--notes"),
                   QStringLiteral("first line\nsecond line")})
                  .exitCode,
              0);
}

TEST_F(CliMeasurement, APlotsTitleGivesTheOffsetOfItsTimes)
{
    const CliRun run = Run({QStringLiteral("plot"), QStringLiteral("history"), QStringLiteral("--serial"), kSerial,
                            QStringLiteral("--out"), Path(QStringLiteral("h.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {Path(QStringLiteral("h.pdf")), QStringLiteral("-")});
    pdftotext.waitForFinished(30000);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("2026-02-02 00:00 UTC+01:00 – 2026-02-04 23:00 UTC+01:00")))
        << text.toStdString();
}

// Deleting items that measurements use names them and needs a second yes
// that --yes does not give.
TEST_F(CliMeasurement, DeletingMeasuredItemsNamesTheMeasurementsAndAsksAgain)
{
    const QString id = Add({QStringLiteral("--room"), QStringLiteral("Cellar")});
    const QStringList range{QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--serial"), kSerial,
                            QStringLiteral("--from"), QStringLiteral("2026-02-03T00:00+01:00"), QStringLiteral("--to"),
                            QStringLiteral("2026-02-03T05:00+01:00"), QStringLiteral("--yes")};
    CliRun run = Run(range);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("measurements %1 (Cellar, 2026-02-02T00:00:00+01:00").arg(id)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--measured-too")));
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(Data()))));
    EXPECT_EQ(archive.Records(kSerial, {}).size(), 72);

    run = Run(range + QStringList{QStringLiteral("--measured-too")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(archive.Records(kSerial, {}).size(), 66);
    // A range no measurement uses goes after the first yes.
    run = Run({QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--serial"), kSerial,
               QStringLiteral("--from"), QStringLiteral("2026-02-04T20:00+01:00"), QStringLiteral("--yes")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(archive.Records(kSerial, {}).size(), 62);
}

// Text kept before controls were refused never reaches the terminal raw,
// and a line break never splits a listing's row.
TEST_F(CliMeasurement, OlderTextWithControlsIsListedHarmlessly)
{
    const QString id = Add();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older-text"));
        db.setDatabaseName(archive::ArchivePath(DataDirectory(Data())));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE measurements SET room = ?, notes = ? WHERE id = ?"));
        q.addBindValue(QStringLiteral("\x1b]0;owned\x07" "Cellar\nfake\trow \u202Eevil"));
        q.addBindValue(QStringLiteral("line one\nclient: injected"));
        q.addBindValue(id.toLongLong());
        ASSERT_TRUE(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older-text"));
    CliRun run = Run({QStringLiteral("measurement"), QStringLiteral("list")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QChar(0x1b)));
    EXPECT_FALSE(run.out.contains(QChar(0x202E)));
    EXPECT_EQ(run.out.trimmed().split(u'\n').size(), 1) << run.out.toStdString();
    EXPECT_EQ(run.out.trimmed().split(u'\t').size(), 5) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Cellar\\nfake\\trow \\u202eevil"))) << run.out.toStdString();
    run = Run({QStringLiteral("measurement"), QStringLiteral("show"), id});
    EXPECT_FALSE(run.out.contains(QStringLiteral("\nclient: injected")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("notes: line one\\nclient: injected")));
}
