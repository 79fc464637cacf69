// A download that the probe walks away from: the port disappears in the
// middle of a phase. The download must end as a failure with a sound
// database; once the probe is back, reading its records again the way the
// panel button does (working copy deleted, download repeated) must leave a
// database equal, row by row and column by column, to the probe's memory.
#include "support/download_tables.h"
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "acquisition/download.h"
#include "acquisition/panel_actions.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "store/probe_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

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

// A probe with the given memory, found as the live cycle finds it.
class DownloadFixture : public ::testing::Test {
protected:
    void Start(const char* preset, int records, int spectra)
    {
        ASSERT_TRUE(dir.isValid());
        portPath = dir.filePath(QStringLiteral("probe"));
        link = std::make_unique<LinkFixture>(Preset(QString::fromLatin1(preset),
            {QStringLiteral("--records"), QString::number(records), QStringLiteral("--spectra"),
             QString::number(spectra), QStringLiteral("--link"), portPath}));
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
    Tables ProbeMemory() { return ReadProbeMemory(*link); }

    QTemporaryDir dir;
    QString portPath;
    std::unique_ptr<LinkFixture> link;
    std::unique_ptr<DataDirectory> data;
};

class DownloadSurvives : public DownloadFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override { Start(GetParam().preset, GetParam().records, GetParam().spectra); }
};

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

// One reply of the reading loop comes late (after the program gave up on it)
// or twice. The program may fail the download, but whatever it stores is the
// probe's memory, row for row, and a download it calls complete is all of it.
struct FaultCase {
    const char* preset;
    const char* fault;  // "late" or "dup"
    const char* code;   // Z (records) or S (spectra)
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.preset << ' ' << c.fault << ' ' << c.code;
}

class DownloadUnderFaults : public DownloadFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    static constexpr int kRecords = 40;
    static constexpr int kSpectra = 12;
    void SetUp() override { Start(GetParam().preset, kRecords, kSpectra); }
};

TEST_P(DownloadUnderFaults, StoresTheProbeMemoryOrReportsFailure)
{
    const FaultCase& c = GetParam();
    const bool records = c.code == std::string("Z");
    // the fault hits the read that follows the third item of its phase
    const int faultAt = (records ? 0 : kRecords) + 3;
    link->frontend.onProgress = [&](int shown) {
        if (shown == faultAt)
            Control(QStringLiteral("fault %1 %2 1").arg(QLatin1String(c.fault), QLatin1String(c.code)));
    };
    const DownloadOutcome outcome = ReadRecords();
    link->frontend.onProgress = nullptr;

    const bool complete = outcome.recordsStored == kRecords && outcome.spectraStored == kSpectra;
    EXPECT_TRUE(complete || !outcome.completed()) << outcome.recordsStored << " records, " << outcome.spectraStored
                                                  << " spectra stored, no failure reported";
    const Tables stored = ReadTables(DatabasePath());
    const Tables memory = ProbeMemory();
    ASSERT_EQ(memory.records.size(), kRecords);
    ASSERT_EQ(memory.spectra.size(), kSpectra);
    EXPECT_EQ(stored.records.size(), outcome.recordsStored);
    EXPECT_EQ(stored.spectra.size(), outcome.spectraStored);
    ExpectSameRows(stored.records, memory.records.mid(0, stored.records.size()), "S_zaznam");
    ExpectSameRows(stored.spectra, memory.spectra.mid(0, stored.spectra.size()), "S_spektrum");
}

INSTANTIATE_TEST_SUITE_P(LateAndRepeated, DownloadUnderFaults,
    ::testing::Values(FaultCase{"kavor", "late", "Z"}, FaultCase{"kavor", "dup", "Z"},
                      FaultCase{"kavor", "late", "S"}, FaultCase{"kavor", "dup", "S"},
                      FaultCase{"kavor9t", "late", "Z"}, FaultCase{"kavor9t", "dup", "S"},
                      FaultCase{"meltika-sd", "late", "Z"}, FaultCase{"meltika-sd", "dup", "Z"},
                      FaultCase{"meltika-sd", "late", "S"}, FaultCase{"meltika-sd", "dup", "S"}),
    [](const auto& info) {
        const std::string preset(info.param.preset);
        return (preset == "kavor" ? std::string("SingleRead19200") : preset == "kavor9t" ? std::string("SingleRead115200")
                                                                                         : std::string("SdCard"))
            + (info.param.fault == std::string("late") ? "Late" : "Repeated")
            + (info.param.code == std::string("Z") ? "Record" : "Spectrum");
    });

}  // namespace
