// The archive commands: a download's records read back from CSV with
// Python's csv module, JSON Lines, import, the probe list and deletion.
#include "support/cli_runner.h"
#include "support/recording_frontend.h"
#include "support/sim_process.h"

#include "archive/archive.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"
#include "store/probe_store.h"

#include <QTimeZone>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kestrel;
using namespace kestrel::test;

namespace {

const QString kSerial = QStringLiteral("ML00012345");

// The report of a probe's whole archive, as a reader of the PDF finds its words.
QString ReportWords(const std::function<CliRun(const QStringList&)>& run, const QString& pdf, const QString& serial)
{
    // The report command writes the PDF at the given path. A nonzero exit is recorded as a
    // failure, but the function still runs pdftotext on the path, so later expectations see
    // whatever it prints.
    const CliRun report = run({QStringLiteral("report"), QStringLiteral("--serial"), serial, QStringLiteral("--out"), pdf});
    EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();
    QProcess text;
    // "-layout" keeps the page's columns in place, and "-" sends the text to standard output,
    // which readAllStandardOutput then collects once the process has finished.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(30000));
    // simplified() collapses line breaks and runs of spaces into single spaces. Callers can then
    // search for a phrase such as "(method AC)" even where the layout split it across lines or
    // padded it.
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

// Each test of this fixture starts a simulated probe holding 50 records and 5 spectra and
// downloads them once into an empty temporary data directory. Every test therefore begins with an
// archive of exactly those items under kSerial.
class CliArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator runs as its own process. Run passes its ptyPath as --port, so every
        // command of a test talks to this one probe.
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--preset"), QStringLiteral("meltika-sd"),
                                                       QStringLiteral("--records"), QStringLiteral("50"),
                                                       QStringLiteral("--spectra"), QStringLiteral("5")});
        ASSERT_TRUE(sim->started());
        // --yes answers the download's confirmation so the command needs no input. The "0 already
        // archived" counts checked next show the archive was empty before.
        const CliRun download = Run({QStringLiteral("download"), QStringLiteral("--yes")});
        ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();
        EXPECT_TRUE(download.out.contains(QStringLiteral("archived records: 50 new, 0 already archived")))
            << download.out.toStdString();
        EXPECT_TRUE(download.out.contains(QStringLiteral("archived spectra: 5 new, 0 already archived")));
    }
    CliRun Run(const QStringList& args)
    {
        // Every call uses the same port and the same temporary data directory. What one command
        // writes, such as the archive or the working copy under DATABASE, is seen by the next.
        return RunCli(QStringList{QStringLiteral("--port"), sim->ptyPath(), QStringLiteral("--data-dir"), dir.path()} + args);
    }
    QVector<archive::ArchivedRecord> Archived()
    {
        // A fresh Archive is opened on each call, so the vector reflects what the commands have
        // written up to that moment.
        archive::Archive archive;
        EXPECT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
        // The tests index this vector as if it were in time order: records[10] is earlier than
        // records[19], and last() is the newest record.
        return archive.Records(kSerial, {});
    }
    // The file as Python's csv module reads it.
    QJsonObject ReadWithPython(const QString& path)
    {
        // KESTREL_TEST_DATA is a macro string joined to the literal to locate the script. The
        // script prints one JSON object with "columns" and "rows", which the test compares with
        // the archive.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(KESTREL_TEST_DATA "/archive/read_archive_csv.py"), path});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // If the script fails or prints no JSON, fromJson yields a null document and object() an
        // empty one. The row checks then fail on size instead of reading garbage.
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }
    // sim is declared after dir, so it is destroyed first: the simulator stops before the
    // temporary directory is removed with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(CliArchive, CsvReadBackWithPythonEqualsTheArchive)
{
    const QVector<archive::ArchivedRecord> records = Archived();
    ASSERT_EQ(records.size(), 50);
    // There are two passes. false exports in Bq/m³ with no --unit option, and true adds "--unit
    // pci". The file names differ, so both exports stay side by side.
    for (const bool pci : {false, true}) {
        const QString out = dir.filePath(pci ? QStringLiteral("pci.csv") : QStringLiteral("bq.csv"));
        QStringList args{QStringLiteral("archive"), QStringLiteral("records"), QStringLiteral("--serial"), kSerial,
                         QStringLiteral("--out"), out};
        if (pci)
            args << QStringLiteral("--unit") << QStringLiteral("pci");
        const CliRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject read = ReadWithPython(out);
        const QString a = pci ? QStringLiteral("rn_a_pci_l") : QStringLiteral("rn_a_bq_m3");
        const QString ac = pci ? QStringLiteral("rn_ac_pci_l") : QStringLiteral("rn_ac_bq_m3");
        // Column 1 is the method A column, whose name carries the unit. Checking its name proves
        // that --unit reached the header.
        EXPECT_EQ(read.value(QStringLiteral("columns")).toArray().at(1).toString(), a);
        const QJsonArray rows = read.value(QStringLiteral("rows")).toArray();
        ASSERT_EQ(rows.size(), records.size());
        // The archive holds Bq/m³ and 1 pCi/L is 37 Bq/m³, so the pCi pass expects the archived
        // value divided by 37. For example, 370 Bq/m³ must read back as 10 pCi/L within the
        // tolerance.
        const double scale = pci ? 37.0 : 1.0;
        const double tolerance = pci ? 0.0005 : 1e-4;
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            // Rows are compared by index, so the CSV must list records in the same order as the
            // archive returns them.
            const archive::ArchivedRecord& r = records[i];
            // utc_s and offset_s split each time into an instant and the probe's offset, and both
            // must match the archive. Large integer columns are read as doubles and cast, because
            // QJsonValue::toInt returns 0 for a number outside int's range.
            EXPECT_EQ(qint64(row.value(QStringLiteral("utc_s")).toDouble()), r.time.toSecsSinceEpoch());
            EXPECT_EQ(row.value(QStringLiteral("offset_s")).toInt(), r.time.offsetFromUtc());
            // rnA and rnAC are dereferenced unchecked, so every record of this preset must carry
            // both values.
            EXPECT_NEAR(row.value(a).toDouble(), *r.rnA / scale, tolerance);
            EXPECT_NEAR(row.value(ac).toDouble(), *r.rnAC / scale, tolerance);
            EXPECT_EQ(row.value(QStringLiteral("temperature_c")).toInt(), r.temperature);
            EXPECT_EQ(row.value(QStringLiteral("humidity_pct")).toInt(), r.humidity);
            EXPECT_EQ(qint64(row.value(QStringLiteral("n1")).toDouble()), r.pulses[0]);
            EXPECT_EQ(qint64(row.value(QStringLiteral("n4")).toDouble()), r.pulses[3]);
            EXPECT_EQ(row.value(QStringLiteral("hv")).toInt(), r.hv);
            // A probe at 115200 measures both methods and names none.
            EXPECT_EQ(row.value(QStringLiteral("method")).toString(), QString());
        }
    }
}

TEST_F(CliArchive, RangesJsonLinesProbesAndImport)
{
    const QVector<archive::ArchivedRecord> records = Archived();
    // --from / --to given in another offset select by instant, both ends included.
    const QString from = records[10].time.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
    const QString to = records[19].time.toUTC().toString(Qt::ISODate);
    const CliRun jsonl = Run({QStringLiteral("archive"), QStringLiteral("records"), QStringLiteral("--serial"), kSerial,
                              QStringLiteral("--from"), from, QStringLiteral("--to"), to, QStringLiteral("--format"),
                              QStringLiteral("jsonl")});
    ASSERT_EQ(jsonl.exitCode, 0) << jsonl.err.toStdString();
    // Without --out the JSON Lines go to standard output. SkipEmptyParts drops the empty piece
    // after the final newline.
    const QStringList lines = jsonl.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10);
    const QJsonObject first = QJsonDocument::fromJson(lines.first().toUtf8()).object();
    // QDateTime equality compares instants, so this holds whatever offset the first line's time is
    // written in.
    EXPECT_EQ(QDateTime::fromString(first.value(QStringLiteral("time")).toString(), Qt::ISODate), records[10].time);

    const CliRun spectra = Run({QStringLiteral("archive"), QStringLiteral("spectra"), QStringLiteral("--serial"), kSerial,
                                QStringLiteral("--format"), QStringLiteral("jsonl")});
    ASSERT_EQ(spectra.exitCode, 0) << spectra.err.toStdString();
    const QStringList spectrumLines = spectra.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(spectrumLines.size(), 5);
    // Five lines prove that all spectra were written. The first spectrum's channel array must have
    // the length the simulated probe sends.
    EXPECT_EQ(QJsonDocument::fromJson(spectrumLines[0].toUtf8()).object().value(QStringLiteral("channels")).toArray().size(), 96);

    // The working copy imported again adds nothing; the probe list counts it once.
    const CliRun import = Run({QStringLiteral("archive"), QStringLiteral("import"),
                               dir.filePath(QStringLiteral("DATABASE/SN_") + kSerial + QStringLiteral(".MDB"))});
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    EXPECT_TRUE(import.out.contains(QStringLiteral("records: 0 new, 50 already archived"))) << import.out.toStdString();
    // --json prints one array of probes. A single entry with 50 records and 5 spectra shows that
    // the re-import neither made a second probe nor doubled the counts.
    const CliRun probes = Run({QStringLiteral("archive"), QStringLiteral("probes"), QStringLiteral("--json")});
    const QJsonArray list = QJsonDocument::fromJson(probes.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("records")).toInt(), 50);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("spectra")).toInt(), 5);

    // A day-first date is not ISO 8601. The command exits with 2, as these tests expect for a
    // wrong request, and its error names the format it wants.
    const CliRun wrong = Run({QStringLiteral("archive"), QStringLiteral("records"), QStringLiteral("--serial"), kSerial,
                              QStringLiteral("--from"), QStringLiteral("01.03.2026")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("ISO 8601")));
}

// The archive's own files read back: export, delete the range, import,
// export again gives the same bytes, for records and spectra, CSV and JSON
// Lines; a row that cannot be read is refused with its line and reason.
TEST_F(CliArchive, ExportDeleteImportExportGivesTheSameFile)
{
    // The loops run four rounds: CSV and JSON Lines, each for records and for spectra.
    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("jsonl")}) {
        for (const QString& what : {QStringLiteral("records"), QStringLiteral("spectra")}) {
            const QString first = dir.filePath(what + QStringLiteral("-1.") + format);
            const QString second = dir.filePath(what + QStringLiteral("-2.") + format);
            // The lambda captures what and format by reference, so each call exports the kind and
            // format of the current round.
            const auto exportTo = [&](const QString& path) {
                const CliRun run = Run({QStringLiteral("archive"), what, QStringLiteral("--serial"), kSerial,
                                        QStringLiteral("--format"), format, QStringLiteral("--out"), path});
                EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            };
            exportTo(first);
            // With no --from or --to, the delete covers the serial's whole archive, records and
            // spectra alike.
            const CliRun removed = Run({QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--serial"),
                                        kSerial, QStringLiteral("--yes")});
            ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
            // The export file is imported with --serial; without that option this import exits
            // with 2, as checked after the malformed file below. The "50 new" or "5 new" count
            // proves the delete had emptied that kind.
            const CliRun import = Run({QStringLiteral("archive"), QStringLiteral("import"), first,
                                       QStringLiteral("--serial"), kSerial});
            ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
            EXPECT_TRUE(import.out.contains(what == QLatin1String("records") ? QStringLiteral("records: 50 new")
                                                                            : QStringLiteral("spectra: 5 new")))
                << import.out.toStdString();
            exportTo(second);
            QFile a(first), b(second);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            // Equal bytes mean export wrote everything import needs. Times, offsets, values and
            // flags all survive the round trip unchanged.
            EXPECT_EQ(a.readAll(), b.readAll()) << (what + u' ' + format).toStdString();
            // The other kind was deleted with the range: bring it back for the next round.
            const CliRun again = Run({QStringLiteral("archive"), QStringLiteral("import"),
                                      dir.filePath(QStringLiteral("DATABASE/SN_") + kSerial + QStringLiteral(".MDB"))});
            // The working copy still holds 50 records and 5 spectra, so this import restores both
            // kinds for the next round.
            ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        }
    }

    // The file has a header and three rows. The first row's humidity is 300, the second row's time
    // has no offset, and only the third row is valid.
    QFile bad(dir.filePath(QStringLiteral("bad.csv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("time,rn_a_bq_m3,rn_ac_bq_m3,temperature_c,humidity_pct,n1,n2,n3,n4,hv,method,flags,probe_seconds\r\n"
              "2026-03-01T14:00:00+01:00,12,,21,300,1,2,3,4,1,A,,825771600\r\n"
              "2026-03-01T15:00:00,12,,21,30,1,2,3,4,1,A,,825775200\r\n"
              "2026-03-01T16:00:00+01:00,12,,21,30,1,2,3,4,1,A,,825778800\r\n");
    bad.close();
    // A separate serial keeps this import apart from kSerial's archive, so "1 new" counts only
    // this file's valid row.
    const CliRun refused = Run({QStringLiteral("archive"), QStringLiteral("import"), bad.fileName(),
                                QStringLiteral("--serial"), QStringLiteral("OTHER-1")});
    // Refused rows do not fail the command: it exits with 0 and reports the new and refused
    // counts.
    ASSERT_EQ(refused.exitCode, 0) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.contains(QStringLiteral("1 new"))) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(QStringLiteral("2 refused")));
    EXPECT_TRUE(refused.out.contains(QStringLiteral("line 2: humidity_pct \"300\"")));  // never wrapped into a byte
    EXPECT_TRUE(refused.out.contains(QStringLiteral("line 3: time")));
    const CliRun noSerial = Run({QStringLiteral("archive"), QStringLiteral("import"), bad.fileName()});
    // Import of this CSV without --serial is a wrong request and exits with 2.
    EXPECT_EQ(noSerial.exitCode, 2);
}

// Deleting the probe's memory while the archive lacks items of the working
// copy names their count and needs more than a blanket yes.
TEST_F(CliArchive, DeletingTheProbesMemoryKeepsWhatTheArchiveLacks)
{
    // Records from records[40] on are removed from the archive, ten of the fifty. The probe's
    // memory still holds all fifty.
    const CliRun forget = Run({QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--serial"), kSerial,
                               QStringLiteral("--from"), Archived()[40].time.toString(Qt::ISODate), QStringLiteral("--yes")});
    ASSERT_EQ(forget.exitCode, 0) << forget.err.toStdString();
    // This top-level delete erases the probe's memory, not the archive. With 10 records missing
    // from the archive, --yes alone is refused with exit 1 and the missing count.
    const CliRun refused = Run({QStringLiteral("delete"), QStringLiteral("records"), QStringLiteral("--yes")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("The archive lacks 10 records"))) << refused.err.toStdString();
    QString state;
    // control("state") asks the simulator for its memory. "records=50" shows that the refused
    // delete erased nothing.
    ASSERT_TRUE(sim->control(QStringLiteral("state"), &state));
    EXPECT_TRUE(state.contains(QStringLiteral("records=50"))) << state.toStdString();

    // --discard-unarchived is the extra consent beyond --yes. With it, both deletes exit with 0.
    const CliRun spectra = Run({QStringLiteral("delete"), QStringLiteral("spectra"), QStringLiteral("--yes"),
                                QStringLiteral("--discard-unarchived")});
    EXPECT_EQ(spectra.exitCode, 0) << spectra.err.toStdString();
    const CliRun discarded = Run({QStringLiteral("delete"), QStringLiteral("records"), QStringLiteral("--yes"),
                                  QStringLiteral("--discard-unarchived")});
    EXPECT_EQ(discarded.exitCode, 0) << discarded.err.toStdString();
    ASSERT_TRUE(sim->control(QStringLiteral("state"), &state));
    // Both kinds are now gone from the probe's memory.
    EXPECT_TRUE(state.contains(QStringLiteral("records=0 spectra=0"))) << state.toStdString();
}

TEST_F(CliArchive, DeleteNeedsASerialAndAYes)
{
    // Without --serial, --yes is not enough: the command exits with 2 as a wrong request.
    const CliRun everything = Run({QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--yes")});
    EXPECT_EQ(everything.exitCode, 2);
    const CliRun unasked = Run({QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--serial"), kSerial});
    // With a serial but no --yes, the command exits with 1, and the size check below shows nothing
    // was deleted.
    EXPECT_EQ(unasked.exitCode, 1);
    EXPECT_EQ(Archived().size(), 50);

    const QVector<archive::ArchivedRecord> records = Archived();
    // --from includes its own end, so deleting from records[45] removes 45 through 49. That leaves
    // 45 records, the last of them records[44].
    const CliRun part = Run({QStringLiteral("archive"), QStringLiteral("delete"), QStringLiteral("--serial"), kSerial,
                             QStringLiteral("--from"), records[45].time.toString(Qt::ISODate), QStringLiteral("--yes")});
    ASSERT_EQ(part.exitCode, 0) << part.err.toStdString();
    const QVector<archive::ArchivedRecord> left = Archived();
    ASSERT_EQ(left.size(), 45);
    EXPECT_EQ(left.last().time, records[44].time);
}

// A probe at 19200 measuring by method AC: its records carry AC alone. The
// report is of method AC, not a mean of the zeros the reply format puts in
// the other column, and method A is refused as a wrong request.
TEST(CliArchiveSlowProbe, AMethodNotMeasuredIsNeverAFigure)
{
    QTemporaryDir dir;
    // The simulator starts with an empty memory. Its records are made later by the "measure 60"
    // control, after the method has been set.
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"), QStringLiteral("0"),
                    QStringLiteral("--spectra"), QStringLiteral("0")});
    ASSERT_TRUE(sim.started());
    const auto run = [&](const QStringList& args) {
        return RunCli(QStringList{QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--data-dir"), dir.path()} + args);
    };
    // The method is written to the probe through the settings command; --yes confirms the write.
    const CliRun set = run({QStringLiteral("settings"), QStringLiteral("--set"), QStringLiteral("method=AC"),
                            QStringLiteral("--yes")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    ASSERT_TRUE(sim.control(QStringLiteral("measure 60")));
    // --records-only skips the spectra, and the simulator was started with none.
    const CliRun download = run({QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--records-only")});
    ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();

    // Without --out or --format, the CSV goes to standard output with CRLF line ends, which the
    // split below relies on.
    const CliRun csv = run({QStringLiteral("archive"), QStringLiteral("records"), QStringLiteral("--serial"),
                            QStringLiteral("KV00012345")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QStringList lines = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The output has 61 lines: the header plus the sixty records made by "measure 60".
    ASSERT_EQ(lines.size(), 61) << csv.out.toStdString();
    // Each record row is checked by column position, in the header order of the CSV written
    // further up: cell 1 is method A, cell 2 is method AC, and cell 10 is the method name.
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(u',');
        EXPECT_EQ(cells.value(1), QString()) << line.toStdString();  // method A: not measured
        EXPECT_GT(cells.value(2).toDouble(), 0) << line.toStdString();
        EXPECT_EQ(cells.value(10), QStringLiteral("AC"));
    }

    const QString words = ReportWords(run, dir.filePath(QStringLiteral("r.pdf")), QStringLiteral("KV00012345"));
    EXPECT_TRUE(words.contains(QStringLiteral("(method AC)"))) << words.toStdString();
    // A zero mean in the report would show that the empty A column had been averaged as zeros.
    EXPECT_FALSE(words.contains(QStringLiteral("Mean 0.0 Bq/m³"))) << words.toStdString();

    const CliRun wrong = run({QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("KV00012345"),
                              QStringLiteral("--method"), QStringLiteral("A"), QStringLiteral("--out"),
                              dir.filePath(QStringLiteral("a.pdf"))});
    // Asking for an unmeasured method exits with 2 and leaves no PDF behind.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("no record of method A"))) << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.pdf"))));
}

// A probe whose clock was set back repeats probe times with other values,
// and a failing sensor sends its sentinel: every record is kept, the
// repeated times and the flagged values are counted and said, and a second
// download of the same memory adds nothing.
TEST(CliArchiveSlowProbe, ARepeatedTimeAndASentinelAreKeptAndSaid)
{
    QTemporaryDir dir;
    // The simulator makes twenty records, with its clock set back partway and sentinel values in
    // two of them.
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--records"), QStringLiteral("20"),
                    QStringLiteral("--spectra"), QStringLiteral("0"), QStringLiteral("--clock-set-back"),
                    QStringLiteral("11:36000"), QStringLiteral("--sentinel"), QStringLiteral("5:humidity"),
                    QStringLiteral("--sentinel"), QStringLiteral("6:concentration")});
    ASSERT_TRUE(sim.started());
    const auto run = [&](const QStringList& args) {
        return RunCli(QStringList{QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--data-dir"), dir.path()} + args);
    };
    const CliRun first = run({QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--records-only")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The download reports 10 conflicting probe times. Each is shared by two records of other
    // values, which is why all 20 records carry the conflict flag below.
    EXPECT_TRUE(first.out.contains(QStringLiteral("archived records: 20 new, 0 already archived, 10 conflicting")))
        << first.out.toStdString();
    // The two sentinel records are counted as values outside what the sensors report; they are
    // kept, not dropped.
    EXPECT_TRUE(first.out.contains(QStringLiteral("2 with values outside what the sensors report")));
    // Reading the same memory again must match all 20 stored records, including the ones whose
    // times repeat.
    const CliRun second = run({QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--records-only")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("archived records: 0 new, 20 already archived")))
        << second.out.toStdString();

    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
    const QVector<archive::ArchivedRecord> records = archive.Records(QStringLiteral("KV00012345"), {});
    ASSERT_EQ(records.size(), 20);
    // The three flags are counted separately. Each sentinel flags only its own field, so humidity
    // and radon come to one each.
    int conflicts = 0, humidity = 0, radon = 0;
    for (const archive::ArchivedRecord& r : records) {
        conflicts += r.Has(archive::kConflict) ? 1 : 0;
        humidity += r.Has(archive::kHumidityOutOfRange) ? 1 : 0;
        radon += r.Has(archive::kRnAOutOfRange) ? 1 : 0;
    }
    EXPECT_EQ(conflicts, 20);
    EXPECT_EQ(humidity, 1);
    EXPECT_EQ(radon, 1);

    // Every record shares its probe time with one of other values: which
    // belongs to the period cannot be told, so the report counts none and
    // says why, rather than that there is no record.
    const CliRun report = run({QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("KV00012345"),
                               QStringLiteral("--out"), dir.filePath(QStringLiteral("r.pdf"))});
    // With every record in conflict, the report refuses with exit 2 and writes no PDF.
    EXPECT_EQ(report.exitCode, 2);
    EXPECT_TRUE(report.err.contains(QStringLiteral("(20 records at 10 probe times: the clock was set back")))
        << report.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.pdf"))));
}

// A probe set in summer and read in winter runs an hour ahead of the PC:
// its times are converted with its own offset, measured at the download,
// and the download says that it differs from the PC's.
TEST(CliArchiveClock, AProbeClockAheadOfThePcKeepsItsOwnOffset)
{
    // Both zones are tried, so the probe offset text is built once with a plus sign and once with
    // a minus sign.
    for (const QString& zone : {QStringLiteral("Europe/Prague"), QStringLiteral("America/New_York")}) {
        QTemporaryDir dir;
        // The PC's offset is taken for the current moment, so it follows the zone's season at test
        // time.
        const int pcOffset = QTimeZone(zone.toLatin1()).offsetFromUtc(QDateTime::currentDateTimeUtc());
        const int probeOffset = pcOffset + 3600;
        // The offset text is a sign, the hours padded to two digits, and ":00". For example, a
        // pcOffset of -18000 gives a probeOffset of -14400, which becomes "-04:00". The probe
        // offset is a whole number of hours, so the minutes are always 00.
        const QString offsetText = QStringLiteral("%1%2:00").arg(QChar(probeOffset < 0 ? u'-' : u'+'))
                                       .arg(std::abs(probeOffset) / 3600, 2, 10, QLatin1Char('0'));
        SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd"), QStringLiteral("--records"),
                        QStringLiteral("20"), QStringLiteral("--spectra"), QStringLiteral("2"),
                        QStringLiteral("--clock-offset"), offsetText});
        ASSERT_TRUE(sim.started());
        CliSetting setting;
        // TZ sets the command's local zone, so the PC runs one hour behind the probe.
        setting.environment << QStringLiteral("TZ=") + zone;
        const CliRun download = RunCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("--data-dir"), dir.path(),
                                        QStringLiteral("download"), QStringLiteral("--yes")},
                                       setting);
        ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();
        // The download names the probe's offset and also says where the PC's offset stands.
        EXPECT_TRUE(download.out.contains(QStringLiteral("probe clock: UTC") + offsetText)) << download.out.toStdString();
        EXPECT_TRUE(download.out.contains(QStringLiteral("the PC is at UTC"))) << download.out.toStdString();

        archive::Archive archive;
        ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
        const QVector<archive::ArchivedRecord> records = archive.Records(QStringLiteral("ML00012345"), {});
        ASSERT_EQ(records.size(), 20);
        // The newest record carries the probe's own offset, not the PC's.
        EXPECT_EQ(records.last().time.offsetFromUtc(), probeOffset) << zone.toStdString();
        // The newest record was taken within its record period before now, not an hour off.
        const qint64 age = records.last().time.secsTo(QDateTime::currentDateTimeUtc());
        EXPECT_GE(age, -60) << zone.toStdString();
        EXPECT_LT(age, 3600) << zone.toStdString();
    }
}

// A fixed-offset clock's 02:30 on the day summer time begins, and the hour
// that repeats when it ends, are ordinary times: none is dropped, shifted or
// merged, whatever the PC's zone, and an import given the offset agrees.
TEST(CliArchiveClock, DaylightSavingChangesAreOrdinaryTimesOfTheProbeClock)
{
    // This test writes the working copy directly through ProbeStore, without any simulator.
    QTemporaryDir dir;
    ApplicationState state;
    const DataDirectory data(dir.path());
    ASSERT_TRUE(data.EnsureWorkingDirectories().isEmpty());
    // Slot 1 of ProbeList gets the serial, and StoreRecord(1) files each record under that slot.
    state.ProbeList[1] = QStringLiteral("KV00000100");
    {
        RecordingFrontend quiet;
        ProbeStore store(state, quiet, data);
        // The six wall times are three around each of the two daylight-saving changes: one an hour
        // before each change, one within the changed hour, and one an hour after.
        for (const char* wall : {"2026-03-29T01:30:00", "2026-03-29T02:30:00", "2026-03-29T03:30:00",
                                 "2026-10-25T01:30:00", "2026-10-25T02:30:00", "2026-10-25T03:30:00"}) {
            // LastRecord is reset each time so no field from the previous wall time carries over.
            state.LastRecord = ProbeRecord{};
            state.LastRecord.time = DateTimeToProbeTime(QDateTime::fromString(QString::fromLatin1(wall), Qt::ISODate));
            state.LastRecord.ARn = 100;
            ASSERT_TRUE(store.StoreRecord(1));
        }
        // Flush and the end of the block close the store before the import, so the import finds
        // all six records on disk.
        ASSERT_TRUE(store.Flush());
    }
    CliSetting setting;
    setting.environment << QStringLiteral("TZ=Europe/Prague");
    // --offset +01:00 tells the import the probe clock's fixed offset instead of one taken from a
    // probe. The output confirms that the offset came from the option.
    const CliRun import = RunCli({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("archive"), QStringLiteral("import"),
                                  CurrentProbeDatabasePath(state, data), QStringLiteral("--offset"), QStringLiteral("+01:00")},
                                 setting);
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    EXPECT_TRUE(import.out.contains(QStringLiteral("UTC+01:00 (given with --offset)"))) << import.out.toStdString();
    const CliRun csv = RunCli({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("archive"), QStringLiteral("records"),
                               QStringLiteral("--serial"), QStringLiteral("KV00000100")},
                              setting);
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    QStringList times;
    for (const QString& line : csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1))
        times << line.section(u',', 0, 0);
    // All six keep their wall time and +01:00, in their original order, whatever the TZ setting.
    // The time inside each change's hour appears once per day, neither shifted nor merged.
    EXPECT_EQ(times, (QStringList{QStringLiteral("2026-03-29T01:30:00+01:00"), QStringLiteral("2026-03-29T02:30:00+01:00"),
                                  QStringLiteral("2026-03-29T03:30:00+01:00"), QStringLiteral("2026-10-25T01:30:00+01:00"),
                                  QStringLiteral("2026-10-25T02:30:00+01:00"), QStringLiteral("2026-10-25T03:30:00+01:00")}));
}

}  // namespace
