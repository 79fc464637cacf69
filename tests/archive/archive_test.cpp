// The lasting archive on a real SQLite file: what a download adds, what it
// never changes, ranges, the chart's extremes, deletion, live readings,
// imported working copies and foreign files.
#include "archive/archive.h"
#include "archive/archive_formats.h"
#include "archive/archive_time.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"
#include "store/probe_store.h"
#include "support/qt_printers.h"
#include "support/recording_frontend.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace kestrel;
using namespace kestrel::archive;

namespace {

QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A record at a probe-local wall-clock time.
ProbeRecord RecordAt(const char* localIso, float rnA, int16_t t = 21)
{
    ProbeRecord r;
    r.time = DateTimeToProbeTime(QDateTime::fromString(QString::fromLatin1(localIso), Qt::ISODate));
    r.ARn = rnA;
    r.ACRn = rnA * 0.9f;
    r.T = t;
    r.H = 45;
    r.N = {100000, 2000, 300, 40};
    r.HV = 1;
    r.Alg = 1;
    return r;
}

const ProbeIdentity kProbe{QStringLiteral("ML00012345"), QStringLiteral("MELTIKA"), QStringLiteral("S21")};

class ArchiveFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(archive.Open(Path())) << archive.ErrorText().toStdString(); }
    QString Path() const { return dir.path() + QStringLiteral("/ARCHIVE/archive.sqlite"); }
    void Download(const ProbeIdentity& probe, const char* at, const QList<ProbeRecord>& records)
    {
        ASSERT_TRUE(archive.BeginDownload(probe, At(at)));
        for (const ProbeRecord& r : records)
            ASSERT_TRUE(archive.AddRecord(r)) << archive.ErrorText().toStdString();
        ASSERT_TRUE(archive.Commit());
        archive.EndDownload();
    }
    QTemporaryDir dir;
    Archive archive;
};

TEST_F(ArchiveFile, SameItemsAgainAddNothingAndChangeNothing)
{
    Download(kProbe, "2026-03-01T15:00:00+01:00",
             {RecordAt("2026-03-01T12:00:00", 100), RecordAt("2026-03-01T13:00:00", 200), RecordAt("2026-03-01T14:00:00", 300)});
    EXPECT_EQ(archive.RecordCounts().added, 3);

    // The probe's memory grew, the PC moved to summer time, and an item read
    // again comes back different: the archived one stays as it was.
    const ProbeIdentity updated{kProbe.serial, kProbe.deviceCode, QStringLiteral("S22")};
    Download(updated, "2026-04-01T10:00:00+02:00",
             {RecordAt("2026-03-01T13:00:00", 999), RecordAt("2026-03-01T14:00:00", 300), RecordAt("2026-04-01T09:00:00", 400)});
    EXPECT_EQ(archive.RecordCounts().added, 1);
    EXPECT_EQ(archive.RecordCounts().known, 2);

    const QVector<ArchivedRecord> records = archive.Records(kProbe.serial, {});
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[1].rnA, 200);
    EXPECT_EQ(IsoWithOffset(records[0].time), QStringLiteral("2026-03-01T12:00:00+01:00"));
    EXPECT_EQ(IsoWithOffset(records[3].time), QStringLiteral("2026-04-01T09:00:00+02:00"));
    EXPECT_EQ(records[0].pulses[0], 100000);  // whole, not through a float
    EXPECT_EQ(records[0].algorithm, 1);

    const QVector<ArchivedProbe> probes = archive.Probes();
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes[0].identity.firmware, QStringLiteral("S22"));  // as of its latest download
    EXPECT_EQ(probes[0].records, 4);
    EXPECT_EQ(probes[0].firstRecord, records[0].time);
    EXPECT_EQ(probes[0].lastRecord, records[3].time);

    // A closed range of instants, given in UTC: 13:00+01:00 to 09:00+02:00.
    const QVector<ArchivedRecord> middle =
        archive.Records(kProbe.serial, {At("2026-03-01T12:00:00Z"), At("2026-04-01T07:00:00Z")});
    ASSERT_EQ(middle.size(), 3);
    EXPECT_EQ(middle[0].rnA, 200);
    EXPECT_EQ(middle[2].rnA, 400);
    EXPECT_TRUE(archive.Records(QStringLiteral("unknown"), {}).isEmpty());
}

TEST_F(ArchiveFile, SpectraKeepEveryChannelByte)
{
    ProbeSpectrum s;
    s.time = DateTimeToProbeTime(At("2026-03-01T12:00:00"));
    s.measuringTime = 3600;
    for (int i = 0; i < 96; ++i)
        s.channels[size_t(i)] = uint8_t(i * 37 % 256);  // 0 and bytes above 127 among them
    ASSERT_TRUE(archive.BeginDownload(kProbe, At("2026-03-01T13:00:00+01:00")));
    ASSERT_TRUE(archive.AddSpectrum(s));
    ASSERT_TRUE(archive.AddSpectrum(s));
    ASSERT_TRUE(archive.Commit());
    EXPECT_EQ(archive.SpectrumCounts().added, 1);
    EXPECT_EQ(archive.SpectrumCounts().known, 1);
    QVector<ArchivedSpectrum> read;
    ASSERT_TRUE(archive.ForEachSpectrum(kProbe.serial, {}, [&](const ArchivedSpectrum& a) {
        read.append(a);
        return true;
    }));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].channels, s.channels);
    EXPECT_EQ(read[0].measuringTime, 3600);
}

// Each column's extremes against a plain scan of the same records.
TEST_F(ArchiveFile, ExtremesAreEachColumnsMinimumAndMaximumWithTheirTimes)
{
    std::mt19937 random(7);
    QList<ProbeRecord> records;
    const QDateTime start = At("2026-01-01T00:00:00");
    for (int i = 0; i < 3000; ++i) {
        ProbeRecord r;
        r.time = DateTimeToProbeTime(start.addSecs(600LL * i + int(random() % 300)));
        r.ARn = float(random() % 5000);
        r.T = int16_t(int(random() % 40) - 10);
        records << r;
    }
    Download(kProbe, "2026-02-01T00:00:00+01:00", records);
    const QVector<ArchivedRecord> all = archive.Records(kProbe.serial, {});
    for (const TimeRange& range : {TimeRange{}, TimeRange{all[500].time, all[1700].time}}) {
        for (const int columns : {1, 37, 1000}) {
            const QVector<ColumnExtremes> got = archive.Extremes(kProbe.serial, range, Quantity::RnA, columns);
            const qint64 from = (range.from.isValid() ? range.from : all.first().time).toSecsSinceEpoch();
            const qint64 to = (range.to.isValid() ? range.to : all.last().time).toSecsSinceEpoch();
            std::map<qint64, std::pair<double, double>> expected;
            for (const ArchivedRecord& r : all) {
                const qint64 t = r.time.toSecsSinceEpoch();
                if (t < from || t > to)
                    continue;
                auto [it, fresh] = expected.try_emplace((t - from) * columns / (to - from + 1), r.rnA, r.rnA);
                it->second = {std::min(it->second.first, r.rnA), std::max(it->second.second, r.rnA)};
            }
            ASSERT_EQ(got.size(), qsizetype(expected.size())) << columns;
            int i = 0;
            for (const auto& [slot, extremes] : expected) {
                EXPECT_EQ(got[i].min, extremes.first) << "column " << slot << " of " << columns;
                EXPECT_EQ(got[i].max, extremes.second) << "column " << slot << " of " << columns;
                const QVector<ArchivedRecord> atMin = archive.Records(kProbe.serial, {got[i].minTime, got[i].minTime});
                ASSERT_EQ(atMin.size(), 1);
                EXPECT_EQ(atMin[0].rnA, got[i].min);
                ++i;
            }
        }
    }
    EXPECT_TRUE(archive.Extremes(QStringLiteral("unknown"), {}, Quantity::RnA, 100).isEmpty());
}

TEST_F(ArchiveFile, DeleteRangeRemovesOnlyThatProbeInThatRange)
{
    const ProbeIdentity other{QStringLiteral("KV00000001"), {}, {}};
    const QList<ProbeRecord> day{RecordAt("2026-03-01T10:00:00", 1), RecordAt("2026-03-01T11:00:00", 2),
                                 RecordAt("2026-03-01T12:00:00", 3), RecordAt("2026-03-01T13:00:00", 4)};
    Download(kProbe, "2026-03-02T00:00:00Z", day);
    Download(other, "2026-03-02T00:00:00Z", day);
    qint64 removed = -1;
    ASSERT_TRUE(archive.DeleteRange(kProbe.serial, {At("2026-03-01T11:00:00Z"), At("2026-03-01T12:00:00Z")}, &removed));
    EXPECT_EQ(removed, 2);
    const QVector<ArchivedRecord> left = archive.Records(kProbe.serial, {});
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].rnA, 1);
    EXPECT_EQ(left[1].rnA, 4);
    EXPECT_EQ(archive.Records(other.serial, {}).size(), 4);
    // Downloading the deleted items again brings them back: the deletion was explicit, not a mark.
    Download(kProbe, "2026-03-03T00:00:00Z", day);
    EXPECT_EQ(archive.RecordCounts().added, 2);
}

TEST_F(ArchiveFile, ReadingsOlderThanADayAreThinnedToOneAMinute)
{
    const QDateTime now = At("2026-03-03T00:00:00+01:00");
    const QDateTime start = now.addSecs(-2 * 86400);
    int added = 0;
    for (qint64 s = 0; s < 2 * 86400; s += 20, ++added) {
        LiveReading r;
        r.time = start.addSecs(s);
        r.rnA = double(s % 1000);
        if (s % 40 == 0)
            r.batteryMillivolts = 3900;
        ASSERT_TRUE(archive.AddReading(kProbe, r)) << archive.ErrorText().toStdString();
    }
    ASSERT_TRUE(archive.ThinReadings(now));
    int older = 0, recent = 0;
    qint64 lastMinute = -1;
    bool onePerMinute = true, nullsKept = false;
    ASSERT_TRUE(archive.ForEachReading(kProbe.serial, {}, [&](const LiveReading& r) {
        const qint64 t = r.time.toSecsSinceEpoch();
        if (t < now.toSecsSinceEpoch() - 86400) {
            ++older;
            onePerMinute = onePerMinute && t / 60 != lastMinute && t % 60 == 0;
            lastMinute = t / 60;
        } else {
            ++recent;
        }
        nullsKept = nullsKept || !r.batteryMillivolts.has_value();
        EXPECT_EQ(r.time.offsetFromUtc(), 3600);
        EXPECT_FALSE(r.temperature.has_value());
        return true;
    }));
    EXPECT_EQ(older, 24 * 60);
    EXPECT_EQ(recent, 86400 / 20);
    EXPECT_TRUE(onePerMinute);
    EXPECT_TRUE(nullsKept);
}

TEST_F(ArchiveFile, ImportedWorkingCopyTakesThePcZoneOffsetOfEachTime)
{
    ApplicationState state;
    test::RecordingFrontend frontend;
    const DataDirectory data(dir.path());
    ASSERT_TRUE(data.EnsureWorkingDirectories().isEmpty());
    state.ProbeList[1] = QStringLiteral("KV00000042");
    QList<ProbeRecord> stored{RecordAt("2026-01-15T08:00:00", 55.5f), RecordAt("2026-07-15T08:00:00", 66)};
    {
        ProbeStore store(state, frontend, data);
        for (const ProbeRecord& r : stored) {
            state.LastRecord = r;
            ASSERT_TRUE(store.StoreRecord(1));
        }
        state.LastSpectrum.time = stored[0].time;
        ASSERT_TRUE(store.StoreSpectrum(1));
        ASSERT_TRUE(store.Flush());
    }
    const QString file = CurrentProbeDatabasePath(state, data);
    AddCounts records, spectra;
    ASSERT_TRUE(archive.ImportWorkingCopy(file, &records, &spectra)) << archive.ErrorText().toStdString();
    EXPECT_EQ(records.added, 2);
    EXPECT_EQ(spectra.added, 1);
    ASSERT_TRUE(archive.ImportWorkingCopy(file, &records, &spectra));
    EXPECT_EQ(records.added, 0);
    EXPECT_EQ(records.known, 2);

    const QVector<ArchivedRecord> read = archive.Records(QStringLiteral("KV00000042"), {});
    ASSERT_EQ(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QDateTime wall = ProbeTimeToDateTime(stored[i].time);
        const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
        EXPECT_EQ(read[i].time.toSecsSinceEpoch(), local.toSecsSinceEpoch());
        EXPECT_EQ(read[i].time.offsetFromUtc(), local.offsetFromUtc());
        EXPECT_EQ(read[i].time.time(), wall.time());
    }
    EXPECT_FLOAT_EQ(float(read[0].rnA), 55.5f);
    EXPECT_EQ(archive.Probes().value(0).identity.deviceCode, QString());

    EXPECT_FALSE(archive.ImportWorkingCopy(dir.path() + QStringLiteral("/other.db"), nullptr, nullptr));
    EXPECT_FALSE(archive.ImportWorkingCopy(dir.path() + QStringLiteral("/SN_missing.MDB"), nullptr, nullptr));
}

// A file that is not ours is never written; a newer schema is not read.
TEST(ArchiveOpen, RefusesFilesThatAreNotOurArchive)
{
    QTemporaryDir dir;
    const QString text = dir.path() + QStringLiteral("/text.sqlite");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QString foreign = dir.path() + QStringLiteral("/foreign.sqlite");
    const QString newer = dir.path() + QStringLiteral("/newer.sqlite");
    {
        Archive made;
        ASSERT_TRUE(made.Open(newer));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("archive-open-test"));
        for (const auto& [path, sql] : {std::pair{foreign, "CREATE TABLE t (x)"}, std::pair{newer, "PRAGMA user_version = 99"}}) {
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(QString::fromLatin1(sql));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("archive-open-test"));
    for (const QString& path : {text, foreign, newer}) {
        Archive archive;
        EXPECT_FALSE(archive.Open(path)) << path.toStdString();
        EXPECT_FALSE(archive.ErrorText().isEmpty());
        EXPECT_FALSE(archive.BeginDownload(kProbe, QDateTime::currentDateTime()));
    }
    EXPECT_EQ(QFileInfo(text).size(), 4096);
}

TEST(ArchiveTimes, IsoBoundsOfTheCommandLine)
{
    const QDateTime localStart(QDate(2026, 3, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime localEnd(QDate(2026, 3, 1), QTime(23, 59, 59, 999), Qt::LocalTime);
    struct Case {
        const char* text;
        bool isEnd;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2026-03-01", false, localStart},
        {"2026-03-01", true, localEnd},
        {"2026-03-01T14:00", false, QDateTime(QDate(2026, 3, 1), QTime(14, 0), Qt::LocalTime)},
        {"2026-03-01 14:00:30", true, QDateTime(QDate(2026, 3, 1), QTime(14, 0, 30), Qt::LocalTime)},
        {"2026-03-01T14:00:00+01:00", false, At("2026-03-01T13:00:00Z")},
        {"2026-03-01T14:00:00-0530", false, At("2026-03-01T19:30:00Z")},
        {"2026-03-01T14:00:00Z", true, At("2026-03-01T14:00:00Z")},
        {"2026-03-01T14:00:00.250Z", false, At("2026-03-01T14:00:00.250Z")},
        {"2026-02-30", false, std::nullopt},
        {"2026-03-01T25:00", false, std::nullopt},
        {"2026-03-01T14:00+15:00", false, std::nullopt},
        {"01.03.2026", false, std::nullopt},
        {"2026-3-1", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> got = ParseTimeBound(QString::fromLatin1(c.text), c.isEnd);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
        }
    }
    EXPECT_EQ(IsoWithOffset(QDateTime::fromSecsSinceEpoch(0, Qt::OffsetFromUTC, -9000)),
              QStringLiteral("1969-12-31T21:30:00-02:30"));
    EXPECT_EQ(IsoWithOffset(At("2026-03-01T14:00:00+01:00")), QStringLiteral("2026-03-01T14:00:00+01:00"));
}

TEST(ArchiveFormats, CsvAndJsonLinesNameTheirUnits)
{
    ArchivedRecord r;
    r.time = At("2026-03-01T14:00:00+01:00");
    r.rnA = double(123.4f);
    r.rnAC = 37;
    r.temperature = -5;
    r.humidity = 40;
    r.pulses = {1, 2, 3, 4000000000LL};
    r.hv = 1;
    r.algorithm = 1;
    QBuffer csv, pci, jsonl;
    for (auto [buffer, format, unit] : {std::tuple{&csv, FileFormat::Csv, RadonUnit::BqPerM3},
                                        std::tuple{&pci, FileFormat::Csv, RadonUnit::PciPerL},
                                        std::tuple{&jsonl, FileFormat::JsonLines, RadonUnit::BqPerM3}}) {
        buffer->open(QIODevice::WriteOnly);
        RecordWriter writer(*buffer, format, unit);
        writer.Write(r);
        ASSERT_TRUE(writer.Finish());
    }
    EXPECT_EQ(csv.data(), QByteArray("time,rn_a_bq_m3,rn_ac_bq_m3,temperature_c,humidity_pct,n1,n2,n3,n4,hv,method\r\n"
                                     "2026-03-01T14:00:00+01:00,123.4,37,-5,40,1,2,3,4000000000,1,AC\r\n"));
    EXPECT_TRUE(pci.data().startsWith("time,rn_a_pci_l,rn_ac_pci_l,"));
    EXPECT_TRUE(pci.data().contains("+01:00,3.335,1.000,-5,")) << pci.data().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(jsonl.data()).object();
    EXPECT_TRUE(jsonl.data().endsWith("}\n"));
    EXPECT_EQ(object.value(QStringLiteral("time")).toString(), QStringLiteral("2026-03-01T14:00:00+01:00"));
    EXPECT_EQ(object.value(QStringLiteral("rn_a_bq_m3")).toDouble(), 123.4);
    EXPECT_EQ(object.value(QStringLiteral("n4")).toDouble(), 4e9);
    EXPECT_EQ(object.value(QStringLiteral("method")).toString(), QStringLiteral("AC"));
}

}  // namespace
