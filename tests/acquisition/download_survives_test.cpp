// A download that the probe walks away from: the port disappears in the
// middle of a phase. The download must end as a failure with a sound
// database; once the probe is back, reading its records again the way the
// panel button does (working copy deleted, download repeated) must leave a
// database equal, row by row and column by column, to the probe's memory.
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "acquisition/download.h"
#include "acquisition/panel_actions.h"
#include "protocol/models.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "store/probe_columns.h"
#include "store/probe_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

constexpr int kRecordsPerBlock = 16;
constexpr int kSpectraPerBlock = 5;

using Rows = QList<QVariantList>;

struct Tables {
    Rows records;
    Rows spectra;
    QString integrity;
};

Rows SelectAll(QSqlDatabase& db, const QString& table)
{
    Rows rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID_Z").arg(table));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

Tables ReadTables(const QString& path)
{
    Tables tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("survives-test"));
        db.setDatabaseName(path);
        if (db.open()) {
            tables.records = SelectAll(db, QStringLiteral("S_zaznam"));
            tables.spectra = SelectAll(db, QStringLiteral("S_spektrum"));
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            if (q.next())
                tables.integrity = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("survives-test"));
    return tables;
}

// A stored value and the value the probe gave, compared by kind: numbers
// as numbers (SQLite hands back integers and reals), text and bytes as such.
bool SameValue(const QVariant& stored, const QVariant& expected)
{
    if (expected.typeId() == QMetaType::QByteArray)
        return stored.toByteArray() == expected.toByteArray();
    if (expected.typeId() == QMetaType::QString)
        return stored.toString() == expected.toString();
    return stored.toDouble() == expected.toDouble();
}

void ExpectSameRows(const Rows& stored, const Rows& expected, const char* table)
{
    ASSERT_EQ(stored.size(), expected.size()) << table;
    for (qsizetype r = 0; r < stored.size(); ++r) {
        ASSERT_EQ(stored[r].size(), expected[r].size()) << table << " row " << r + 1;
        for (qsizetype c = 0; c < stored[r].size(); ++c)
            EXPECT_TRUE(SameValue(stored[r][c], expected[r][c]))
                << table << " row " << r + 1 << " column " << c << ": " << stored[r][c].toString().toStdString()
                << " != " << expected[r][c].toString().toStdString();
    }
}

QList<qint64> Ids(const Rows& rows)
{
    QList<qint64> ids;
    for (const QVariantList& row : rows)
        ids << row.value(0).toLongLong();
    return ids;
}

QList<qint64> Range(int from, int to)
{
    QList<qint64> ids;
    for (int i = from; i <= to; ++i)
        ids << i;
    return ids;
}

struct Case {
    const char* preset;
    int records;
    int spectra;
    bool inSpectra;  // the probe goes away in the spectra phase, else in the records phase
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.preset << (c.inSpectra ? " spectra" : " records");
}

class DownloadSurvives : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const Case& c = GetParam();
        portPath = dir.filePath(QStringLiteral("probe"));
        link = std::make_unique<LinkFixture>(Preset(QString::fromLatin1(c.preset),
            {QStringLiteral("--records"), QString::number(c.records), QStringLiteral("--spectra"),
             QString::number(c.spectra), QStringLiteral("--link"), portPath}));
        ASSERT_TRUE(link->sim.started());
        data = std::make_unique<DataDirectory>(dir.filePath(QStringLiteral("data")));
        ASSERT_TRUE(data->EnsureWorkingDirectories().isEmpty());
        ASSERT_TRUE(FindProbe());
    }
    // The search the live cycle runs, then the serial number it reads.
    bool FindProbe()
    {
        if (!link->Detect() || !link->Send(QStringLiteral("V")))
            return false;
        link->state.ProbeList[1] = QString::fromLatin1(TrimTrailingNuls(link->state.ProbeSerial));
        return true;
    }
    // "Read records from the probe": the working copy goes, then the download.
    DownloadOutcome ReadRecords()
    {
        PrepareReadingOfRecords(link->state, link->frontend, *data);
        EXPECT_FALSE(QFile::exists(DatabasePath()));
        link->frontend.dialogAnswers = {};
        link->frontend.dialogAnswers << 1 << 1;
        ProbeStore store(link->state, link->frontend, *data);
        Downloader downloader(link->link, store, [] {});
        return downloader.DownloadProbeMemory();
    }
    QString DatabasePath() const
    {
        return data->DatabaseDirectory() + QStringLiteral("/SN_") + link->state.ProbeList[1] + QStringLiteral(".MDB");
    }
    void Control(const QString& line)
    {
        QString reply;
        EXPECT_TRUE(link->sim.control(line, &reply)) << reply.toStdString();
    }
    Tables ProbeMemory();

    QTemporaryDir dir;
    QString portPath;
    std::unique_ptr<LinkFixture> link;
    std::unique_ptr<DataDirectory> data;
};

// Every record and spectrum read straight from the probe, one command per
// item or block, in the rows a download would make of them.
Tables DownloadSurvives::ProbeMemory()
{
    ApplicationState& s = link->state;
    EXPECT_TRUE(link->Send(QStringLiteral("D")));
    const int records = static_cast<int>(s.RecordCount);
    const int spectra = static_cast<int>(s.SpectrumCount);
    Tables memory;
    const bool sd = IsSdCardProbe(s);
    for (int n = 1; n <= records; n += sd ? kRecordsPerBlock : 1) {
        s.BlockNumber = static_cast<float>((n - 1) / kRecordsPerBlock + 1);
        s.RecordNumber = static_cast<float>(n);
        EXPECT_TRUE(link->Send(QStringLiteral("Z"))) << "record " << n;
        for (int slot = 0; slot < (sd ? kRecordsPerBlock : 1) && n + slot <= records; ++slot)
            memory.records << RecordColumnValues(sd ? s.RecordBlock[slot] : s.LastRecord, n + slot);
    }
    for (int n = 1; n <= spectra; n += sd ? kSpectraPerBlock : 1) {
        s.BlockNumber = static_cast<float>((n - 1) / kSpectraPerBlock + 1);
        s.SpectrumNumber = static_cast<float>(n);
        EXPECT_TRUE(link->Send(QStringLiteral("S"))) << "spectrum " << n;
        for (int slot = 0; slot < (sd ? kSpectraPerBlock : 1) && n + slot <= spectra; ++slot)
            memory.spectra << SpectrumColumnValues(sd ? s.SpectrumBlock[slot] : s.LastSpectrum, n + slot);
    }
    return memory;
}

TEST_P(DownloadSurvives, InterruptedDownloadFailsSoundlyAndTheRepeatEqualsTheProbe)
{
    const Case& c = GetParam();
    RecordingFrontend& fe = link->frontend;
    // the probe goes away while the fifth item of the chosen phase is stored
    const int goneAt = (c.inSpectra ? c.records : 0) + 5;
    fe.onProgress = [&](int shown) {
        if (shown == goneAt)
            Control(QStringLiteral("unplug"));
    };
    const DownloadOutcome broken = ReadRecords();
    fe.onProgress = nullptr;

    EXPECT_TRUE(broken.readFailed);
    EXPECT_FALSE(link->state.LinkBusy);
    EXPECT_LT(broken.recordsStored + broken.spectraStored, c.records + c.spectra);
    EXPECT_EQ(broken.recordsStored, c.inSpectra ? c.records : broken.recordsStored);
    const Tables partial = ReadTables(DatabasePath());
    EXPECT_EQ(partial.integrity, QStringLiteral("ok"));
    EXPECT_EQ(Ids(partial.records), Range(1, broken.recordsStored));
    EXPECT_EQ(Ids(partial.spectra), Range(1, broken.spectraStored));

    Control(QStringLiteral("plug"));
    ASSERT_TRUE(FindProbe());
    const DownloadOutcome repeated = ReadRecords();
    EXPECT_FALSE(repeated.readFailed);
    EXPECT_EQ(repeated.recordsStored, c.records);
    EXPECT_EQ(repeated.spectraStored, c.spectra);

    const Tables stored = ReadTables(DatabasePath());
    EXPECT_EQ(stored.integrity, QStringLiteral("ok"));
    const Tables memory = ProbeMemory();
    ASSERT_EQ(memory.records.size(), c.records);
    ASSERT_EQ(memory.spectra.size(), c.spectra);
    ExpectSameRows(stored.records, memory.records, "S_zaznam");
    ExpectSameRows(stored.spectra, memory.spectra, "S_spektrum");
}

INSTANTIATE_TEST_SUITE_P(Probes, DownloadSurvives,
    ::testing::Values(Case{"kavor", 24, 4, false}, Case{"kavor", 6, 9, true},
                      Case{"meltika-sd", 40, 7, false}, Case{"meltika-sd", 20, 12, true}),
    [](const auto& info) {
        return std::string(info.param.preset == std::string("kavor") ? "SingleRead" : "SdCard")
            + (info.param.inSpectra ? "GoneInSpectra" : "GoneInRecords");
    });

}  // namespace
