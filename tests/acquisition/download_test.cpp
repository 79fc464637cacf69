// Downloads from the simulated probe into a real SQLite file.
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "acquisition/download.h"
#include "archive/archive.h"
#include "shell/data_directory.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "views/record_history_model.h"
#include "store/probe_columns.h"
#include "store/probe_store.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// One read of a download database: the ID_Z values of both tables in ascending order, and the
// first row of SQLite's integrity check, which reads "ok" for a sound file. A field stays empty
// when the connection does not open or its query yields no rows.
struct DbRows {
    QList<qint64> records;
    QList<qint64> spectra;
    QString integrity;
};

// Reads through a named connection of its own, separate from the default one, so it can run from a
// progress hook while the download is still writing and see only what has been committed.
DbRows ReadDatabase(const QString& path)
{
    DbRows rows;
    {
        // The braces end the QSqlDatabase and QSqlQuery objects before removeDatabase below; Qt
        // warns about, and keeps, a connection that is still referenced when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("download-test"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // Ordered by ID_Z so the list compares directly with Range(1, n).
            q.exec(QStringLiteral("SELECT ID_Z FROM S_zaznam ORDER BY ID_Z"));
            while (q.next())
                rows.records << q.value(0).toLongLong();
            q.exec(QStringLiteral("SELECT ID_Z FROM S_spektrum ORDER BY ID_Z"));
            while (q.next())
                rows.spectra << q.value(0).toLongLong();
            // integrity_check returns the single row "ok" for a sound file and one row per problem
            // otherwise; only the first row is kept, which is enough to tell the two apart.
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            if (q.next())
                rows.integrity = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("download-test"));
    return rows;
}

// Inclusive list from..to, e.g. Range(1, 3) is {1, 2, 3}; when from > to, as in Range(1, 0), the
// loop never runs and the list is empty, which is what a test expects when nothing was stored.
QList<qint64> Range(int from, int to)
{
    QList<qint64> ids;
    for (int i = from; i <= to; ++i)
        ids << i;
    return ids;
}

// Start may run several times in one test (the loops below). Each call replaces link and data, but
// the directory stays the same temporary one, so loops remove the database file between cases.
class Download : public ::testing::Test {
protected:
    // Extra simulator arguments go after the record and spectra counts. The ASSERTs here only
    // return from Start, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
    void Start(const char* preset, int records, int spectra, const QStringList& more = {})
    {
        link = std::make_unique<LinkFixture>(Preset(QString::fromLatin1(preset),
            QStringList{QStringLiteral("--records"), QString::number(records), QStringLiteral("--spectra"),
                        QString::number(spectra)} + more));
        ASSERT_TRUE(link->sim.started());
        ASSERT_TRUE(link->Detect());
        // The "V" exchange fills ProbeSerial, which the next line needs.
        ASSERT_TRUE(link->Send(QStringLiteral("V")));
        // ProbeList[1] holds the serial with trailing NULs trimmed; DatabasePath builds on it,
        // e.g. serial X gives <database directory>/SN_X.MDB.
        link->state.ProbeList[1] = QString::fromLatin1(TrimTrailingNuls(link->state.ProbeSerial));
        data = std::make_unique<DataDirectory>(dir.path());
        ASSERT_TRUE(data->EnsureWorkingDirectories().isEmpty());
    }
    // A fresh ProbeStore and Downloader each call; the refresh callback counts how often the
    // download asks for the views to be refreshed.
    DownloadOutcome Run()
    {
        ProbeStore store(link->state, link->frontend, *data);
        Downloader downloader(link->link, store, [this] { ++refreshes; });
        return downloader.DownloadProbeMemory();
    }
    QString DatabasePath() const
    {
        return data->DatabaseDirectory() + QStringLiteral("/SN_") + link->state.ProbeList[1] + QStringLiteral(".MDB");
    }
    // EXPECT rather than ASSERT, so a rejected control line is reported with the simulator's reply
    // and the test goes on.
    void Inject(const QString& line)
    {
        QString reply;
        EXPECT_TRUE(link->sim.control(line, &reply)) << reply.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<DataDirectory> data;
    std::unique_ptr<LinkFixture> link;
    // Not reset by Start, so it only means one run's count in tests that call Run once.
    int refreshes = 0;
};

// One dialog answer: with no spectra the program asks only the records question.
TEST_F(Download, SingleReadProbeStoresRecordsInTheirOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start("kavor", 3, 0));
    RecordingFrontend& fe = link->frontend;
    LinkFixture& l = *link;
    fe.dialogAnswers << 1;
    const DownloadOutcome outcome = Run();

    EXPECT_TRUE(outcome.probeAnswered);
    EXPECT_EQ(outcome.recordsStored, 3);
    ASSERT_EQ(fe.dialogs.size(), 1);
    EXPECT_TRUE(fe.dialogs.first().startsWith(QStringLiteral("Records : 3 | ")));
    EXPECT_EQ(l.state.HistoryToText, QStringLiteral("3"));
    // One gauge step per record, rounded: 100·1/3 = 33.3 gives 33, 100·2/3 = 66.7 gives 67, then
    // 100.
    EXPECT_EQ(fe.gauges, (QList<int>{33, 67, 100}));
    EXPECT_EQ(fe.progressTexts.last(), QStringLiteral("Reading probe records\r\n") + l.state.ProbeList[1] + QStringLiteral(" (3/3)"));
    // no spectra: a warning, and no spectrum rows
    ASSERT_FALSE(fe.messages.isEmpty());
    // With zero spectra the spectra question is replaced by this warning, so it is the last
    // message.
    EXPECT_EQ(fe.messages.last().text, QStringLiteral("Number of spectra :0"));
    const DbRows rows = ReadDatabase(DatabasePath());
    EXPECT_EQ(rows.records, Range(1, 3));
    EXPECT_TRUE(rows.spectra.isEmpty());
    // A completed download asks for exactly one refresh.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(l.state.LinkBusy);
}

}  // namespace

namespace {

// Records come in whole blocks, and the gauge steps once per block: 32 records fill two blocks of
// 16 (50, 100), 33 need a third, partly used block (33, 67, 100), and the stored count still stops
// at 33.
TEST_F(Download, SdCardProbeReadsWholeBlocksAndStopsAtTheCount)
{
    struct Case {
        int records;
        QList<int> gauges;
    };
    // Two answers: records and spectra questions.
    for (const Case& c : {Case{32, {50, 100}}, Case{33, {33, 67, 100}}}) {
        ASSERT_NO_FATAL_FAILURE(Start("meltika-sd", c.records, 7));
        RecordingFrontend& fe = link->frontend;
        fe.dialogAnswers << 1 << 1;
        const DownloadOutcome outcome = Run();
        EXPECT_EQ(outcome.recordsStored, c.records);
        EXPECT_EQ(outcome.spectraStored, 7);
        // records: blocks 1..n; spectra: 2 blocks
        EXPECT_EQ(fe.gauges, c.gauges + QList<int>({50, 100}));
        EXPECT_EQ(link->state.HistoryToText, QString::number(c.records));
        const DbRows rows = ReadDatabase(DatabasePath());
        EXPECT_EQ(rows.records, Range(1, c.records));
        EXPECT_EQ(rows.spectra, Range(1, 7));
        EXPECT_EQ(rows.integrity, QStringLiteral("ok"));
        // Removed so the next case, in the same directory, starts without a database.
        QFile::remove(DatabasePath());
    }
}

// While the download runs, the history's From and To fields show the "0"
// of the new file and, once the records are read, the last record number,
// whatever the user had typed there.
TEST_F(Download, FromAndToShowTheNewFileAndTheRecordsRead)
{
    // Each expected range is "from|to" as the history fields were set during the download.
    struct Case {
        const char* preset;
        int records;
        QList<int> answers;  // records dialog, spectra dialog
        QStringList ranges;
    };
    // torven-gps answers 2 to the records question, skipping them, so the To field never receives
    // a record number and only "0|0" is shown.
    for (const Case& c : {Case{"kavor", 3, {1, 1}, {"0|0", "0|3"}}, Case{"meltika-sd", 33, {1, 1}, {"0|0", "0|33"}},
                          Case{"torven-gps", 5, {2, 1}, {"0|0"}}}) {
        ASSERT_NO_FATAL_FAILURE(Start(c.preset, c.records, 2));
        ApplicationState& s = link->state;
        RecordingFrontend& fe = link->frontend;
        // Values the user could have typed; the expected ranges show they are overwritten.
        s.HistoryFromText = QStringLiteral("5");
        s.HistoryToText = QStringLiteral("9");
        for (int answer : c.answers)
            fe.dialogAnswers << answer;
        Run();
        EXPECT_EQ(fe.historyRanges, c.ranges) << c.preset;
        QFile::remove(DatabasePath());
    }
}

// The end shows the values of the download's own D reply in the live labels,
// each as the live cycle shows it at that link speed.
TEST_F(Download, TheEndShowsTheValuesOfItsLiveDataReply)
{
    // The two presets run at different link speeds; fast is decided from the BaudRate the
    // detection left in the state.
    for (const char* preset : {"kavor", "zimov"}) {
        ASSERT_NO_FATAL_FAILURE(Start(preset, 2, 0));
        const ApplicationState& s = link->state;
        RecordingFrontend& fe = link->frontend;
        fe.dialogAnswers << 1;
        Run();
        const bool fast = s.BaudRate == 115200;
        // At 115200 the long-term label uses RnLongConcentrationAC; requiring the two values to
        // differ makes the check below tell which one was shown.
        if (fast) {
            ASSERT_NE(WholeNumberText(s.RnLongConcentrationAC), WholeNumberText(s.RnLongConcentration));
        }
        EXPECT_EQ(fe.fields.value(ProbeField::RnNow), WholeNumberText(s.RnConcentration)) << preset;
        EXPECT_EQ(fe.fields.value(ProbeField::RnLong),
                  WholeNumberText(fast ? s.RnLongConcentrationAC : s.RnLongConcentration)) << preset;
        // Captions are local texts 5 and 6 in the chosen language, followed by a colon.
        EXPECT_EQ(fe.fields.value(ProbeField::TemperatureCaption), LocalText(5, s.LanguageIndex) + u':');
        EXPECT_EQ(fe.fields.value(ProbeField::HumidityCaption), LocalText(6, s.LanguageIndex) + u':');
        EXPECT_EQ(fe.fields.value(ProbeField::Temperature), QString::number(s.Temperature)) << preset;
        EXPECT_EQ(fe.fields.value(ProbeField::Humidity), QString::number(s.Humidity)) << preset;
        EXPECT_EQ(fe.fields.value(ProbeField::ProbeTime), FormatProbeTime(s.ProbeTime)) << preset;
        QFile::remove(DatabasePath());
    }
}

// No dialog answers are queued: with zero records and zero spectra no question is asked, only two
// warnings.
TEST_F(Download, EmptyProbeWarnsTwiceAndCreatesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(Start("zimov", 0, 0));
    RecordingFrontend& fe = link->frontend;
    const DownloadOutcome outcome = Run();
    EXPECT_TRUE(outcome.probeAnswered);
    EXPECT_TRUE(fe.dialogs.isEmpty());
    ASSERT_EQ(fe.messages.size(), 2);
    EXPECT_EQ(fe.messages.at(0).text, QStringLiteral("Number of records :0"));
    EXPECT_EQ(fe.messages.at(1).text, QStringLiteral("Number of spectra :0"));
    EXPECT_EQ(fe.messages.at(0).icon, MessageIcon::Warning);
    EXPECT_FALSE(QFile::exists(DatabasePath()));
}

// Answer 2 skips the records, answer 1 reads the spectra.
TEST_F(Download, SkippedRecordsAndReadSpectraFillOnlyTheSpectrumTable)
{
    ASSERT_NO_FATAL_FAILURE(Start("torven-gps", 5, 4));
    RecordingFrontend& fe = link->frontend;
    fe.dialogAnswers << 2 << 1;
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.recordsStored, 0);
    EXPECT_EQ(outcome.spectraStored, 4);
    ASSERT_EQ(fe.dialogs.size(), 2);
    EXPECT_TRUE(fe.dialogs.at(1).startsWith(QStringLiteral("Spectra : 4 | ")));
    const DbRows rows = ReadDatabase(DatabasePath());
    EXPECT_TRUE(rows.records.isEmpty());
    EXPECT_EQ(rows.spectra, Range(1, 4));
}

TEST_F(Download, CancelStopsAfterTheCurrentItemAndStillOffersSpectra)
{
    ASSERT_NO_FATAL_FAILURE(Start("kavor", 10, 2));
    RecordingFrontend& fe = link->frontend;
    // Answer 1 reads the records; answer 2 declines the spectra question, which must still be
    // asked after the cancel.
    fe.dialogAnswers << 1 << 2;
    // Record 4 is shown stored while record 5 is on the line: the cancel is
    // pressed while record 5 is the current item.
    fe.onProgress = [&fe](int shown) {
        // The hook gets the number of items shown as stored so far.
        if (shown == 4)
            fe.cancel = true;
    };
    const DownloadOutcome outcome = Run();
    // The cancel lets record 5, already on the line, finish, so five rows are stored, not four.
    EXPECT_EQ(outcome.recordsStored, 5);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(link->state.HistoryToText, QStringLiteral("5"));
    ASSERT_EQ(fe.dialogs.size(), 2);
    EXPECT_TRUE(fe.dialogs.at(1).startsWith(QStringLiteral("Spectra : 2")));
    EXPECT_EQ(ReadDatabase(DatabasePath()).records, Range(1, 5));
}

// Each reply is in the file before the next one is read: a download killed
// at any point keeps every item it counted.
TEST_F(Download, EveryReplyIsCommittedBeforeTheNextIsRead)
{
    // For the SD preset the rows of a block are committed together: while the 17th item, the first
    // of block 2, is shown, another reader sees the 16 of block 1.
    struct Case {
        const char* preset;
        int shown;      // progress shown for this many items
        int committed;  // rows another reader sees then
    };
    for (const Case c : {Case{"kavor", 4, 4}, Case{"meltika-sd", 17, 16}}) {
        SCOPED_TRACE(c.preset);
        ASSERT_NO_FATAL_FAILURE(Start(c.preset, 40, 0));
        // Removed so the rows counted come only from this run.
        QFile::remove(DatabasePath());
        RecordingFrontend& fe = link->frontend;
        fe.dialogAnswers << 1;
        // -1 marks a hook that never fired, so a missed progress call fails the comparison.
        int seen = -1;
        fe.onProgress = [&](int shown) {
            if (shown == c.shown)
                seen = int(ReadDatabase(DatabasePath()).records.size());
        };
        const DownloadOutcome outcome = Run();
        EXPECT_TRUE(outcome.completed());
        EXPECT_EQ(outcome.recordsStored, 40);
        EXPECT_EQ(seen, c.committed);
    }
}

// A reply is stored while the next request is on the line, so storing adds
// nothing to an exchange; the last one is stored when the loop ends.
TEST_F(Download, EachReplyIsStoredWhileTheNextIsOnTheLine)
{
    struct Case {
        const char* preset;
        int shown;              // progress shown for this many items
        const char* nextAsked;  // the request already sent then
    };
    // When record 4 is shown, the request for record 5 is already the last status line; for the SD
    // preset, the request for block 2 is out when the 16th item, the end of block 1, is shown.
    for (const Case c : {Case{"kavor", 4, "Read record No.: 5"}, Case{"meltika-sd", 16, "Read bloc No.: 2"}}) {
        SCOPED_TRACE(c.preset);
        ASSERT_NO_FATAL_FAILURE(Start(c.preset, 40, 0));
        QFile::remove(DatabasePath());
        RecordingFrontend& fe = link->frontend;
        fe.dialogAnswers << 1;
        QString askedWhenShown;
        fe.onProgress = [&](int shown) {
            if (shown == c.shown)
                askedWhenShown = fe.mainStatusLines.last();
        };
        const DownloadOutcome outcome = Run();
        EXPECT_TRUE(outcome.completed());
        EXPECT_EQ(outcome.recordsStored, 40);
        EXPECT_TRUE(askedWhenShown.endsWith(QString::fromLatin1(c.nextAsked))) << askedWhenShown.toStdString();
        EXPECT_EQ(ReadDatabase(DatabasePath()).records, Range(1, 40));
        // One progress text per item, records only, since there are no spectra.
        EXPECT_EQ(fe.progressTexts.size(), 40);
    }
}

TEST_F(Download, BadCommandInASpectraBlockAbandonsThePhase)
{
    // The fault is injected when the spectra question appears, so it hits the first block read of
    // the spectra loop; the three records read before stay stored.
    ASSERT_NO_FATAL_FAILURE(Start("pelix-sd", 3, 12));
    RecordingFrontend& fe = link->frontend;
    fe.dialogAnswers << 1 << 1;
    fe.onDialog = [this](const QString& caption) {
        if (caption.startsWith(QStringLiteral("Spectra")))
            Inject(QStringLiteral("fault badcmd S"));  // the loop's first block read
    };
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.recordsStored, 3);
    EXPECT_EQ(outcome.spectraStored, 0);
    // The bad command also marks the SD card as unreadable in the state.
    EXPECT_EQ(link->state.SdCardReadable, 0);
    ASSERT_FALSE(fe.messages.isEmpty());
    EXPECT_EQ(fe.messages.last().text, QStringLiteral("The SD card cannot be read, please turn ON the probe to read."));
    EXPECT_TRUE(ReadDatabase(DatabasePath()).spectra.isEmpty());
}

TEST_F(Download, VanishingProbeKeepsWhatWasStored)
{
    ASSERT_NO_FATAL_FAILURE(Start("kavor", 12, 3));
    RecordingFrontend& fe = link->frontend;
    fe.dialogAnswers << 1 << 1;
    // Record 5 is shown stored while record 6 is on the line; the probe is
    // gone when asked for record 7.
    fe.onProgress = [this](int shown) {
        if (shown == 5)
            Inject(QStringLiteral("fault vanish Z"));
    };
    const DownloadOutcome outcome = Run();
    EXPECT_TRUE(outcome.readFailed);
    EXPECT_EQ(outcome.recordsStored, 6);
    EXPECT_TRUE(fe.mainStatus().startsWith(QStringLiteral("There was an error reading the probe records")));
    const DbRows rows = ReadDatabase(DatabasePath());
    EXPECT_EQ(rows.records, Range(1, 6));
    EXPECT_EQ(rows.integrity, QStringLiteral("ok"));
    // The failed read must not leave the link marked busy, or later exchanges would be blocked.
    EXPECT_FALSE(link->state.LinkBusy);
}

// The Cas column of one table as text, in ID_Z order, through its own named connection removed the
// same way as in ReadDatabase.
QStringList CasColumn(const QString& path, const QString& table)
{
    QStringList times;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("download-cas"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT Cas FROM %1 ORDER BY ID_Z").arg(table));
            while (q.next())
                times << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("download-cas"));
    return times;
}

// A record or spectrum whose time the probe's clock cannot have given
// (erased flash reads as all ones, a record cut short keeps half a time) is
// read, stored with its raw time at its own number, and counted, and every
// item after it is read too, whether it lies in the middle or last, single
// or in an SD block.
TEST_F(Download, AnItemWithATimeNoClockGivesIsKeptAndCounted)
{
    struct Case {
        const char* preset;
        int records, spectra;
        int oddRecord, oddSpectrum;
        const char* raw;
    };
    // Odd items lie in the middle or last, e.g. record 6 of 6, record 20 of 20, spectrum 7 of 7,
    // single reads and SD blocks alike.
    const Case cases[] = {
        {"kavor", 6, 4, 3, 4, "0xFFFFFFFF"},
        {"kavor", 6, 4, 6, 2, "0xFFFF1234"},
        {"zimov", 5, 3, 5, 1, "0xFFFFFFFF"},
        {"meltika-sd", 20, 7, 9, 7, "0xFFFFFFFF"},
        {"meltika-sd", 20, 7, 20, 3, "0xFFFF1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " record " + std::to_string(c.oddRecord) + " spectrum "
                     + std::to_string(c.oddSpectrum));
        const QString raw = QString::fromLatin1(c.raw);
        ASSERT_NO_FATAL_FAILURE(Start(c.preset, c.records, c.spectra,
                                      {QStringLiteral("--odd-time"), QStringLiteral("record:%1:%2").arg(c.oddRecord).arg(raw),
                                       QStringLiteral("--odd-time"), QStringLiteral("spectrum:%1:%2").arg(c.oddSpectrum).arg(raw)}));
        // Both the working copy and the archive are cleared so the archived counts below come from
        // this run alone.
        QFile::remove(DatabasePath());
        QDir(data->ArchiveDirectory()).removeRecursively();
        link->frontend.dialogAnswers << 1 << 1;
        const DownloadOutcome outcome = Run();
        EXPECT_TRUE(outcome.completed());
        EXPECT_EQ(outcome.recordsStored, c.records);
        EXPECT_EQ(outcome.spectraStored, c.spectra);
        EXPECT_EQ(outcome.recordsTimeInvalid, 1);
        EXPECT_EQ(outcome.spectraTimeInvalid, 1);
        EXPECT_EQ(outcome.recordsArchived, c.records);
        EXPECT_EQ(outcome.spectraArchived, c.spectra);
        const DbRows rows = ReadDatabase(DatabasePath());
        EXPECT_EQ(rows.records, Range(1, c.records));
        EXPECT_EQ(rows.spectra, Range(1, c.spectra));
        // The expected text: the raw hex parsed base 16 and formatted by CasText as any other time
        // would be.
        const QString rawTime = CasText(double(raw.toUInt(nullptr, 16)));
        // ID_Z starts at 1 and the list at 0; value() gives an empty string for a missing row, so
        // a short table fails the comparison instead of crashing.
        EXPECT_EQ(CasColumn(DatabasePath(), QStringLiteral("S_zaznam")).value(c.oddRecord - 1), rawTime);
        EXPECT_EQ(CasColumn(DatabasePath(), QStringLiteral("S_spektrum")).value(c.oddSpectrum - 1), rawTime);
    }
}

// A probe swapped behind the open port (an adapter cable, no hang-up): the
// serial read at the end of the phase tells. Nothing of that phase stays
// under the first serial, in the working copy or in the archive, nothing
// more is read, and the user is told naming both serials; a phase checked
// before the swap is kept whole.
TEST_F(Download, ItemsOfAnotherProbeBehindThePortAreKeptNowhereUnderTheFirstSerial)
{
    struct Case {
        const char* preset;
        int records, spectra;
        bool inSpectra;  // the swap comes at the spectra question, else while records are read
    };
    const Case cases[] = {
        {"kavor", 8, 3, false}, {"kavor", 8, 3, true}, {"meltika-sd", 40, 7, false}, {"meltika-sd", 40, 7, true},
    };
    const QString other = QStringLiteral("SWAPPED001");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + (c.inSpectra ? " spectra" : " records"));
        ASSERT_NO_FATAL_FAILURE(Start(c.preset, c.records, c.spectra));
        QFile::remove(DatabasePath());
        QDir(data->ArchiveDirectory()).removeRecursively();
        RecordingFrontend& fe = link->frontend;
        fe.dialogAnswers << 1 << 1;
        const QString swap = QStringLiteral("swap ") + other;
        // The swap comes either when the spectra question is asked or after three records have
        // been shown.
        if (c.inSpectra)
            fe.onDialog = [&](const QString& caption) {
                if (caption.startsWith(QStringLiteral("Spectra")))
                    Inject(swap);
            };
        else
            fe.onProgress = [&](int shown) {
                if (shown == 3)
                    Inject(swap);
            };
        const DownloadOutcome outcome = Run();
        const QString first = link->state.ProbeList[1];
        // A swap at the spectra question comes after the records phase was checked, so all records
        // stay; a swap during the records keeps none of them.
        const int kept = c.inSpectra ? c.records : 0;
        EXPECT_FALSE(outcome.completed());
        EXPECT_TRUE(outcome.probeChanged);
        EXPECT_EQ(outcome.probeSerial, first);
        EXPECT_EQ(outcome.otherSerial, other);
        EXPECT_EQ(outcome.recordsStored, kept);
        EXPECT_EQ(outcome.spectraStored, 0);
        // A swap during the records ends the download before the spectra question is asked.
        EXPECT_EQ(fe.dialogs.size(), c.inSpectra ? 2 : 1);
        const DbRows rows = ReadDatabase(DatabasePath());
        EXPECT_EQ(rows.records, Range(1, kept));
        EXPECT_TRUE(rows.spectra.isEmpty());
        // The archive must hold exactly the kept records under the first serial, no spectra, and
        // nothing under the other serial.
        archive::Archive archive;
        ASSERT_TRUE(archive.Open(archive::ArchivePath(*data)));
        EXPECT_EQ(archive.Records(first, {}).size(), kept);
        qint64 spectra = 0;
        // The callback counts each spectrum and returns true to keep the walk going.
        archive.ForEachSpectrum(first, {}, [&](const archive::ArchivedSpectrum&) { return ++spectra, true; });
        EXPECT_EQ(spectra, 0);
        EXPECT_FALSE(archive.HasProbe(other));
        ASSERT_FALSE(fe.messages.isEmpty());
        EXPECT_EQ(fe.messages.last().text,
                  QStringLiteral("Probe %1 was replaced by probe %2 during the download.\n"
                                 "The items read since the probe was last checked were not kept.").arg(first, other));
        EXPECT_EQ(fe.messages.last().icon, MessageIcon::Critical);
    }
}

TEST_F(Download, SilentProbeReadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start("kavor", 3, 3));
    // The probe gives no answer to D, the first exchange of the download, so nothing is asked,
    // created or refreshed.
    Inject(QStringLiteral("fault noreply D"));
    const DownloadOutcome outcome = Run();
    EXPECT_FALSE(outcome.probeAnswered);
    ASSERT_EQ(link->frontend.messages.size(), 1);
    EXPECT_EQ(link->frontend.messages.first().text, QStringLiteral("The probe is not communicating!\r\n"));
    EXPECT_FALSE(QFile::exists(DatabasePath()));
    EXPECT_EQ(refreshes, 0);
}

}  // namespace
