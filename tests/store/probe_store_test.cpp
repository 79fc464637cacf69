#include "store/probe_store.h"

#include "store/database_path.h"
#include "store/probe_database.h"
#include "store/probe_db_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace kestrel::test {
namespace {

const QVariantList kNoValues;

class ProbeStoreTest : public ProbeDbFixture {
protected:
    void StoreRecords(ProbeStore& store, int count)
    {
        for (int i = 0; i < count; ++i) {
            state_.LastRecord.time = 1000.0 * i;
            state_.LastRecord.N[0] = i;
            ASSERT_TRUE(store.StoreRecord(1)) << frontend_.linkStatus().toStdString();
        }
    }

    // The file with the two tables and records numbered as given.
    void PrepareRecordIds(const QVariantList& ids)
    {
        ASSERT_TRUE(CreateProbeDatabase(DatabasePath(), nullptr));
        RawDatabase raw(DatabasePath());
        for (const QVariant& id : ids)
            raw.Run(QStringLiteral("INSERT INTO S_zaznam (ID_Z) VALUES (?)"), {id});
    }

    QVariantList RecordIds() const
    {
        QVariantList ids;
        for (const QVariantList& row : RawDatabase(DatabasePath()).Run(QStringLiteral("SELECT ID_Z FROM S_zaznam ORDER BY ID_Z")))
            ids << row[0].toInt();
        return ids;
    }

    int RowCount(const QString& path, const QString& table) const
    {
        return RawDatabase(path).Value(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }
};

TEST_F(ProbeStoreTest, CreatesTheFileWithBothTablesAndNumbersFromOne)
{
    {
        ProbeStore store(state_, frontend_, data_);
        state_.HistoryFromText = state_.HistoryToText = QStringLiteral("7");
        StoreRecords(store, 3);
    }
    EXPECT_EQ(RecordIds(), (QVariantList{1, 2, 3}));
    RawDatabase raw(DatabasePath());
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'S_zaznam'")).toString(),
              QStringLiteral("CREATE TABLE S_zaznam (ID_Z LONG, Cas DATE, ARn SINGLE, ACRn SINGLE, T SHORT, "
                             "H BYTE, N1 SINGLE, N2 SINGLE, N3 SINGLE, N4 SINGLE, VN BYTE, Alg BYTE)"));
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'S_spektrum'")).toString(),
              QStringLiteral("CREATE TABLE S_spektrum (ID_Z LONG, Cas DATE, T SHORT, Spe TEXT(96))"));
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT count(*) FROM S_spektrum")).toInt(), 0);
    EXPECT_EQ(state_.ProbeDatabasePath, DatabasePath());
    // Creating the file resets the history's From and To fields.
    EXPECT_EQ(state_.HistoryFromText, QStringLiteral("0"));
    EXPECT_EQ(state_.HistoryToText, QStringLiteral("0"));
}

TEST_F(ProbeStoreTest, ContinuesAfterTheLargestNumberPresent)
{
    PrepareRecordIds({1, 2, 7});
    {
        ProbeStore store(state_, frontend_, data_);
        StoreRecords(store, 2);
    }
    EXPECT_EQ(RecordIds(), (QVariantList{1, 2, 7, 8, 9}));
}

TEST_F(ProbeStoreTest, WritesEveryRecordColumn)
{
    state_.LastRecord.time = ProbeSeconds(2021, 3, 25, 14, 5, 0);
    state_.LastRecord.ARn = 120.25f;
    state_.LastRecord.ACRn = 0.1f;
    state_.LastRecord.T = -12;
    state_.LastRecord.H = 255;
    state_.LastRecord.N = {16777217, 16777216, 0, -3};
    state_.LastRecord.HV = 200;
    state_.LastRecord.Alg = 1;
    {
        ProbeStore store(state_, frontend_, data_);
        ASSERT_TRUE(store.StoreRecord(1));
    }
    const QVariantList row = RawDatabase(DatabasePath()).Run(QStringLiteral("SELECT * FROM S_zaznam"))[0];
    EXPECT_EQ(row[1].toString(), QStringLiteral("2021-03-25 14:05:00"));
    EXPECT_EQ(row[2].toDouble(), double(120.25f));
    EXPECT_EQ(row[3].toDouble(), double(0.1f));  // the float, not 0.1
    EXPECT_EQ(row[4].toInt(), -12);
    EXPECT_EQ(row[5].toInt(), 255);
    EXPECT_EQ(row[6].toDouble(), 16777216.0);  // a 32-bit float cannot hold 16777217
    EXPECT_EQ(row[7].toDouble(), 16777216.0);
    EXPECT_EQ(row[8].toDouble(), 0.0);
    EXPECT_EQ(row[9].toDouble(), -3.0);
    EXPECT_EQ(row[10].toInt(), 200);
    EXPECT_EQ(row[11].toInt(), 1);
}

TEST_F(ProbeStoreTest, KeepsEverySpectrumCountAndTheFoldedMeasuringTime)
{
    state_.LastSpectrum.time = ProbeSeconds(2021, 3, 25, 14, 5, 0);
    state_.LastSpectrum.measuringTime = 40000 - 65535;
    for (int c = 0; c < 96; ++c)
        state_.LastSpectrum.channels[size_t(c)] = uint8_t((c * 37 + 128) % 256);
    state_.LastSpectrum.channels[0] = 0;
    state_.LastSpectrum.channels[1] = 1;
    state_.LastSpectrum.channels[2] = 255;
    {
        ProbeStore store(state_, frontend_, data_);
        ASSERT_TRUE(store.StoreSpectrum(1));
        state_.LastSpectrum.channels.fill(0);
        ASSERT_TRUE(store.StoreSpectrum(1));
    }
    const QList<QVariantList> rows = RawDatabase(DatabasePath()).Run(QStringLiteral("SELECT ID_Z, Cas, T, Spe FROM S_spektrum ORDER BY ID_Z"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("2021-03-25 14:05:00"));
    EXPECT_EQ(rows[0][2].toInt(), -25535);
    const QByteArray spe = rows[0][3].toByteArray();
    ASSERT_EQ(spe.size(), 96);
    EXPECT_EQ(uint8_t(spe[0]), 0);
    EXPECT_EQ(uint8_t(spe[1]), 1);
    EXPECT_EQ(uint8_t(spe[2]), 255);
    for (int c = 3; c < 96; ++c)
        EXPECT_EQ(uint8_t(spe[c]), (c * 37 + 128) % 256) << "channel " << c + 1;
    EXPECT_EQ(rows[1][3].toByteArray(), QByteArray(96, '\0'));
}

TEST_F(ProbeStoreTest, ASerialPaddedWithNulsNamesTheFileWithoutThem)
{
    state_.ProbeList[1] = QString::fromLatin1("123\0\0\0", 6);
    {
        ProbeStore store(state_, frontend_, data_);
        ASSERT_TRUE(store.StoreRecord(1));
    }
    EXPECT_TRUE(QFileInfo::exists(DatabasePath()));
    EXPECT_EQ(QDir(data_.DatabaseDirectory()).entryList(QDir::Files), QStringList{QStringLiteral("SN_123.MDB")});
}

TEST_F(ProbeStoreTest, AnEmptySerialStoresNothingAndSaysNothing)
{
    state_.ProbeList[1].clear();
    ProbeStore store(state_, frontend_, data_);
    EXPECT_FALSE(store.StoreRecord(1));
    EXPECT_FALSE(store.StoreSpectrum(1));
    EXPECT_FALSE(store.StoreRecord(5));  // no such entry
    EXPECT_TRUE(QDir(data_.DatabaseDirectory()).isEmpty());
    EXPECT_TRUE(frontend_.linkStatusLines.isEmpty());
    EXPECT_EQ(state_.RecordDialogState, 0);
}

TEST_F(ProbeStoreTest, AOneCharacterSerialWithoutFileCreatesNothingAndReports)
{
    state_.ProbeList[1] = QStringLiteral("7");
    ProbeStore store(state_, frontend_, data_);
    EXPECT_FALSE(store.StoreRecord(1));
    EXPECT_TRUE(QDir(data_.DatabaseDirectory()).isEmpty());
    EXPECT_TRUE(frontend_.linkStatus().contains(QStringLiteral("SN_7.MDB"))) << frontend_.linkStatus().toStdString();
    EXPECT_EQ(state_.RecordDialogState, 0);
}

TEST_F(ProbeStoreTest, CreationInAMissingDirectoryEndsTheDownloadLoop)
{
    const DataDirectory elsewhere(temp_.path() + QStringLiteral("/missing"));
    state_.RecordDialogState = 1;
    ProbeStore store(state_, frontend_, elsewhere);
    EXPECT_FALSE(store.StoreRecord(1));
    EXPECT_EQ(state_.RecordDialogState, 55);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.DatabaseDirectory()));
    EXPECT_TRUE(frontend_.linkStatus().startsWith(QStringLiteral("Error in file "))) << frontend_.linkStatus().toStdString();
}

TEST_F(ProbeStoreTest, AFileThatIsNoDatabaseIsReportedAndLeftAlone)
{
    QFile file(DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray text("Some text of a file that only carries the name of a database. ");
    file.write(text.repeated(100));
    file.close();

    ProbeStore store(state_, frontend_, data_);
    EXPECT_FALSE(store.StoreRecord(1));
    EXPECT_TRUE(frontend_.linkStatus().contains(QStringLiteral("not a database"))) << frontend_.linkStatus().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.repeated(100));
    EXPECT_EQ(state_.RecordDialogState, 0);
}

TEST_F(ProbeStoreTest, RowsAreCommittedOnFlushAndCounted)
{
    ProbeStore store(state_, frontend_, data_);
    StoreRecords(store, 3);
    EXPECT_EQ(RowCount(DatabasePath(), QStringLiteral("S_zaznam")), 0);  // not yet committed
    EXPECT_EQ(store.RecordsCommitted(), 0);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(RowCount(DatabasePath(), QStringLiteral("S_zaznam")), 3);
    EXPECT_EQ(store.RecordsCommitted(), 3);
    EXPECT_TRUE(store.StoreSpectrum(1));
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.SpectraCommitted(), 1);
    EXPECT_EQ(store.RecordsCommitted(), 3);
}

// A power cut or a kill leaves the files as they are at that moment: a copy
// taken with a reply still open holds every flushed reply and nothing else.
TEST_F(ProbeStoreTest, FilesCaughtMidReplyHoldEveryCommittedRowIntact)
{
    const QString copyDir = temp_.path() + QStringLiteral("/copy");
    ASSERT_TRUE(QDir().mkpath(copyDir));
    ProbeStore store(state_, frontend_, data_);
    for (int reply = 0; reply < 2; ++reply) {
        StoreRecords(store, 16);
        ASSERT_TRUE(store.Flush());
    }
    StoreRecords(store, 5);
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        if (!QFileInfo::exists(DatabasePath() + suffix))
            continue;
        ASSERT_TRUE(QFile::copy(DatabasePath() + suffix, copyDir + QStringLiteral("/SN_123.MDB") + suffix));
    }
    const QString copy = copyDir + QStringLiteral("/SN_123.MDB");
    RawDatabase raw(copy);
    EXPECT_EQ(raw.Value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT count(*) FROM S_zaznam")).toInt(), 32);
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT max(ID_Z) FROM S_zaznam")).toInt(), 32);
}

// A full disk: the reply that no longer fits is dropped whole, every reply
// before it stays, and the count is what the file holds.
TEST_F(ProbeStoreTest, AFullDiskKeepsEveryCommittedReplyAndDropsTheOneThatFailed)
{
    int committed = 0;
    {
        ProbeStore store(state_, frontend_, data_);
        StoreRecords(store, 16);
        ASSERT_TRUE(store.Flush());
        {
            QSqlDatabase db = QSqlDatabase::database(store.ConnectionName(), false);
            QSqlQuery limit(db);
            // The limit cannot go below the current size: no page may be added.
            ASSERT_TRUE(limit.exec(QStringLiteral("PRAGMA max_page_count = 1")));
        }
        bool failed = false;
        for (int reply = 0; reply < 500 && !failed; ++reply) {
            for (int slot = 0; slot < 16 && !failed; ++slot) {
                state_.LastRecord.N[0] = 16 + reply * 16 + slot;
                failed = !store.StoreRecord(1);
            }
            failed = failed || !store.Flush();
        }
        ASSERT_TRUE(failed) << "the page limit never bit";
        EXPECT_TRUE(frontend_.linkStatus().contains(QStringLiteral("full"))) << frontend_.linkStatus().toStdString();
        committed = store.RecordsCommitted();
    }
    EXPECT_EQ(committed % 16, 0);
    RawDatabase raw(DatabasePath());
    EXPECT_EQ(raw.Value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT count(*) FROM S_zaznam")).toInt(), committed);
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT max(ID_Z) FROM S_zaznam")).toInt(), committed);
}

TEST_F(ProbeStoreTest, SpectraAreClearedWithoutTouchingTheRecords)
{
    {
        ProbeStore store(state_, frontend_, data_);
        StoreRecords(store, 4);
        ASSERT_TRUE(store.StoreSpectrum(1));
    }
    QString error;
    EXPECT_TRUE(DeleteStoredSpectra(DatabasePath(), &error)) << error.toStdString();
    EXPECT_EQ(RowCount(DatabasePath(), QStringLiteral("S_zaznam")), 4);
    EXPECT_EQ(RowCount(DatabasePath(), QStringLiteral("S_spektrum")), 0);
    EXPECT_TRUE(DeleteStoredSpectra(temp_.path() + QStringLiteral("/none.MDB"), &error));
}

TEST_F(ProbeStoreTest, DeletionReleasesTheStoreAndTheNextStoreStartsAFreshFile)
{
    ProbeStore store(state_, frontend_, data_);
    StoreRecords(store, 5);  // still in an open batch
    ProbeDatabase reader;
    ASSERT_TRUE(reader.Open(DatabasePath()));

    EXPECT_TRUE(DeleteCurrentProbeDatabase(state_, data_));
    EXPECT_EQ(state_.ProbeDatabasePath, DatabasePath());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(QDir(data_.DatabaseDirectory()).isEmpty()) << QDir(data_.DatabaseDirectory()).entryList().join(u' ').toStdString();

    StoreRecords(store, 2);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(RecordIds(), (QVariantList{1, 2}));
    EXPECT_TRUE(DeleteProbeDatabase(temp_.path() + QStringLiteral("/no/such/file.MDB")));
}

// The deletion removes the file the store wrote, also for a serial with an
// inner NUL (a NUL cannot be part of a file name).
TEST_F(ProbeStoreTest, DeletionFindsTheFileOfASerialWithAnInnerNul)
{
    state_.ProbeList[1] = QString::fromLatin1("12\0" "3", 4);
    {
        ProbeStore store(state_, frontend_, data_);
        ASSERT_TRUE(store.StoreRecord(1));
    }
    const QString written = data_.DatabaseDirectory() + QStringLiteral("/SN_12 3.MDB");
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(DeleteCurrentProbeDatabase(state_, data_));
    EXPECT_FALSE(QFileInfo::exists(written));
}

TEST(ProbeDatabasePath, KeepsTheFileInsideTheDatabaseFolder)
{
    EXPECT_EQ(ProbeDatabaseFilePath(QStringLiteral("/d"), QStringLiteral("123")), QStringLiteral("/d/SN_123.MDB"));
    EXPECT_EQ(ProbeDatabaseFilePath(QStringLiteral("/d"), QStringLiteral("../a\\b")), QStringLiteral("/d/SN_.._a_b.MDB"));
    // text from the probe: no terminal controls in a file name
    EXPECT_EQ(ProbeDatabaseFilePath(QStringLiteral("/d"), QStringLiteral("A\x1b[2J\x7f\x85")), QStringLiteral("/d/SN_A_[2J__.MDB"));
}

}  // namespace
}  // namespace kestrel::test
