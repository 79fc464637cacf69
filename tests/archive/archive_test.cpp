// The lasting archive on a real SQLite file: what a download adds, what it
// never changes, ranges, the chart's extremes, deletion, live readings,
// imported working copies and foreign files.
#include "archive/archive.h"
#include "archive/archive_schema.h"
#include "archive/archive_formats.h"
#include "archive/archive_schema.h"
#include "archive/archive_time.h"
#include "archive/archive_values.h"
#include "archive/measurements.h"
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

// Qt::ISODate gives a time in the offset written in the text ("Z" or "+01:00"); text without an
// offset gives local time. Text it cannot parse gives an invalid QDateTime.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A record of a 115200 probe (both methods, no method byte) at a
// probe-local wall-clock time.
ProbeRecord RecordAt(const char* localIso, float rnA, int16_t t = 21)
{
    // ACRn is set to nine tenths of ARn, so both methods carry a value and each method's column
    // can be told apart in what is read back. The defaults t = 21 and H = 45 are among the values
    // that ArchiveValues expects to stay unflagged.
    ProbeRecord r;
    // The text has no offset, so it is parsed as local time, and DateTimeToProbeTime turns that
    // wall-clock reading into the probe's own count of seconds. The archive gives that count an
    // offset later, when the record is added.
    r.time = DateTimeToProbeTime(QDateTime::fromString(QString::fromLatin1(localIso), Qt::ISODate));
    r.ARn = rnA;
    r.ACRn = rnA * 0.9f;
    r.T = t;
    r.H = 45;
    r.N = {100000, 2000, 300, 40};
    r.HV = 1;
    return r;
}

// A record of a 19200 probe: one concentration, in the column of its method.
ProbeRecord SlowRecordAt(const char* localIso, float value, uint8_t method)
{
    // Example: SlowRecordAt(t, 660, 1) gives ARn 0 and ACRn 660. At 19200 the archive reads this
    // as rnA absent and rnAC 660, as AMethodThatWasNotMeasuredIsAbsent checks.
    ProbeRecord r = RecordAt(localIso, 0);
    r.Alg = method;
    r.ARn = method == 1 ? 0 : value;
    r.ACRn = method == 1 ? value : 0;
    return r;
}

// The fourth field, 115200 or 19200, is what decides whether both methods count as measured or
// only the one named by the method byte.
const ProbeIdentity kProbe{QStringLiteral("ML00012345"), QStringLiteral("MELTIKA"), QStringLiteral("S21"), 115200};
const ProbeIdentity kSlowProbe{QStringLiteral("KV00000777"), QStringLiteral("KAVOR"), QStringLiteral("K10"), 19200};

// Each test gets a fresh temporary directory, and the ARCHIVE folder under it does not exist yet.
// SetUp asserts that Open succeeds, so Open must create the folder as well as the file.
class ArchiveFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(archive.Open(Path())) << archive.LastFailure().Text().toStdString(); }
    // The path lies under the temporary directory, so every test starts on an empty archive and
    // the file is removed when the fixture is destroyed.
    QString Path() const { return dir.path() + QStringLiteral("/ARCHIVE/archive.sqlite"); }
    // Runs one whole download: BeginDownload, one AddRecord per record, Commit, then EndDownload.
    // RecordCounts then describes this download alone, which is why the second download in the
    // first test reports 1 added rather than 4. An ASSERT inside a void helper returns only from
    // the helper, so the test body goes on after a failed step.
    void Download(const ProbeIdentity& probe, const char* at, const QList<ProbeRecord>& records)
    {
        ASSERT_TRUE(archive.BeginDownload(probe, At(at)));
        for (const ProbeRecord& r : records)
            ASSERT_TRUE(archive.AddRecord(r)) << archive.LastFailure().Text().toStdString();
        ASSERT_TRUE(archive.Commit());
        archive.EndDownload();
    }
    QTemporaryDir dir;
    Archive archive;
};

TEST_F(ArchiveFile, SameItemsAgainAddNothingAndChangeNothing)
{
    // The download time carries +01:00. With no probe clock read, that offset converts each
    // record's wall-clock time to an instant, so 12:00 becomes 12:00+01:00.
    Download(kProbe, "2026-03-01T15:00:00+01:00",
             {RecordAt("2026-03-01T12:00:00", 100), RecordAt("2026-03-01T13:00:00", 200), RecordAt("2026-03-01T14:00:00", 300)});
    EXPECT_EQ(archive.RecordCounts().added, 3);

    // The probe's memory grew and the PC moved to summer time (no probe
    // clock was read, so the PC's offset converts the new items).
    const ProbeIdentity updated{kProbe.serial, kProbe.deviceCode, QStringLiteral("S22"), 115200};
    // The first two records repeat the first download and count as known. Only the April record is
    // new, and it takes this download's +02:00; the stored March records keep their +01:00.
    Download(updated, "2026-04-01T10:00:00+02:00",
             {RecordAt("2026-03-01T13:00:00", 200), RecordAt("2026-03-01T14:00:00", 300), RecordAt("2026-04-01T09:00:00", 400)});
    EXPECT_EQ(archive.RecordCounts().added, 1);
    EXPECT_EQ(archive.RecordCounts().known, 2);
    EXPECT_EQ(archive.RecordCounts().conflicting, 0);

    const QVector<ArchivedRecord> records = archive.Records(kProbe.serial, {});
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[1].rnA, 200);
    EXPECT_EQ(IsoWithOffset(records[0].time), QStringLiteral("2026-03-01T12:00:00+01:00"));
    EXPECT_EQ(IsoWithOffset(records[3].time), QStringLiteral("2026-04-01T09:00:00+02:00"));
    EXPECT_EQ(records[0].pulses[0], 100000);  // whole, not through a float
    EXPECT_EQ(records[0].flags, 0);

    const QVector<ArchivedProbe> probes = archive.Probes();
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes[0].identity.firmware, QStringLiteral("S22"));  // as of its latest download
    EXPECT_EQ(probes[0].records, 4);
    EXPECT_EQ(probes[0].firstRecord, records[0].time);
    EXPECT_EQ(probes[0].lastRecord, records[3].time);

    // A closed range of instants, given in UTC: 13:00+01:00 to 09:00+02:00.
    const QVector<ArchivedRecord> middle =
        archive.Records(kProbe.serial, {At("2026-03-01T12:00:00Z"), At("2026-04-01T07:00:00Z")});
    // Both ends are closed. 12:00Z is the second record's instant and 07:00Z is the fourth's, so
    // exactly the records holding 200, 300 and 400 fall inside the range.
    ASSERT_EQ(middle.size(), 3);
    EXPECT_EQ(middle[0].rnA, 200);
    EXPECT_EQ(middle[2].rnA, 400);
    // A serial with no downloads gives an empty list, not a failure.
    EXPECT_TRUE(archive.Records(QStringLiteral("unknown"), {}).isEmpty());
}

// The stored spectrum's channels are compared byte for byte after reading back. Adding the very
// same spectrum twice in one download counts once as added and once as known.
TEST_F(ArchiveFile, SpectraKeepEveryChannelByte)
{
    ProbeSpectrum s;
    s.time = DateTimeToProbeTime(At("2026-03-01T12:00:00"));
    s.measuringTime = 3600;
    // i * 37 % 256 gives 0 at i = 0 and values above 127 at i = 4 (148) and later. A text-based or
    // signed-char path would lose or change such bytes.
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

// A 19200 probe measures the one method its method byte names; the other
// column of the probe's reply is 0 only because the format needs a value.
// At 115200 both are measured, and a 0 is a reading like any other.
TEST_F(ArchiveFile, AMethodThatWasNotMeasuredIsAbsent)
{
    // The first two records name method 1, so only their AC column holds a reading, and the second
    // of them reads 0. The third names method 0 and holds A only.
    Download(kSlowProbe, "2026-03-01T15:00:00+01:00",
             {SlowRecordAt("2026-03-01T12:00:00", 660, 1), SlowRecordAt("2026-03-01T13:00:00", 0, 1),
              SlowRecordAt("2026-03-01T14:00:00", 120, 0)});
    // The fast probe's record has ARn 0 and ACRn 0 * 0.9 = 0. Both are readings, because at 115200
    // both methods are measured.
    Download(kProbe, "2026-03-01T15:00:00+01:00", {RecordAt("2026-03-01T12:00:00", 0)});
    const QVector<ArchivedRecord> slow = archive.Records(kSlowProbe.serial, {});
    ASSERT_EQ(slow.size(), 3);
    // Method 1 at 19200 leaves A unmeasured. The 0 the record carried in ARn becomes absent rather
    // than a zero reading.
    EXPECT_EQ(slow[0].rnA, std::nullopt);
    EXPECT_EQ(slow[0].rnAC, 660);
    EXPECT_EQ(slow[1].rnAC, 0);  // measured: zero
    EXPECT_EQ(slow[2].rnA, 120);
    EXPECT_EQ(slow[2].rnAC, std::nullopt);
    const QVector<ArchivedRecord> fast = archive.Records(kProbe.serial, {});
    ASSERT_EQ(fast.size(), 1);
    EXPECT_EQ(fast[0].rnA, 0);
    EXPECT_EQ(fast[0].rnAC, 0);

    // Two records measured only AC (660 and 0) and one measured only A (120). Both kinds occur for
    // this probe, so Mixed() holds.
    MethodCounts counts;
    ASSERT_TRUE(archive.CountMethods(kSlowProbe.serial, {}, &counts));
    EXPECT_EQ(counts.onlyAC, 2);
    EXPECT_EQ(counts.onlyA, 1);
    EXPECT_TRUE(counts.Mixed());
    // The chart of method A holds the one record that measured it.
    const QVector<ColumnExtremes> a = archive.Extremes(kSlowProbe.serial, {}, Quantity::RnA, 10);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].min, 120);
}

// A probe clock set back repeats probe times: an item of other content at
// a known time is kept beside the first, both are marked, and the counts
// say so; the same content again still adds nothing.
TEST_F(ArchiveFile, SameProbeTimeOtherContentKeepsBoth)
{
    // Two records at two distinct probe times form the base that the second download is checked
    // against.
    Download(kProbe, "2026-10-25T12:00:00+01:00",
             {RecordAt("2026-10-25T01:00:00", 100), RecordAt("2026-10-25T02:00:00", 200)});
    // The 01:00 record at 100 is known. 250 at 02:00 differs from the stored 200, so it is added
    // as a conflict. The second 250 repeats what was just added and is known. 260 is another
    // conflict. That makes 2 added, 2 conflicting and 2 known.
    Download(kProbe, "2026-10-26T12:00:00+01:00",
             {RecordAt("2026-10-25T01:00:00", 100), RecordAt("2026-10-25T02:00:00", 250),
              RecordAt("2026-10-25T02:00:00", 250), RecordAt("2026-10-25T02:00:00", 260)});
    const AddCounts counts = archive.RecordCounts();
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.conflicting, 2);
    EXPECT_EQ(counts.known, 2);
    const QVector<ArchivedRecord> records = archive.Records(kProbe.serial, {});
    ASSERT_EQ(records.size(), 4);
    // Only items sharing a probe time with differing content are marked. The 200 at 02:00 gains
    // the mark once a conflicting item arrives, so three items carry it, while the 01:00 item does
    // not.
    EXPECT_FALSE(records[0].Has(kConflict));
    QList<double> atTwo;
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(records[i].Has(kConflict)) << i;
        atTwo << *records[i].rnA;
    }
    EXPECT_EQ(atTwo, (QList<double>{200, 250, 260}));  // in download order
    // The probe's conflict count counts marked items: the 200, 250 and 260 at 02:00.
    EXPECT_EQ(archive.Probes().value(0).conflicts, 3);

    // Spectra follow the same rule. The first spectrum is added; changing channel 60 makes a
    // second one at the same time, added and conflicting; the third call repeats the second and is
    // known. The counts are still readable after EndDownload.
    ProbeSpectrum s;
    s.time = records[0].probeSeconds;
    ASSERT_TRUE(archive.BeginDownload(kProbe, At("2026-10-26T12:00:00+01:00")));
    ASSERT_TRUE(archive.AddSpectrum(s));
    s.channels[60] = 9;
    ASSERT_TRUE(archive.AddSpectrum(s));
    ASSERT_TRUE(archive.AddSpectrum(s));
    archive.EndDownload();
    EXPECT_EQ(archive.SpectrumCounts().added, 2);
    EXPECT_EQ(archive.SpectrumCounts().conflicting, 1);
    EXPECT_EQ(archive.SpectrumCounts().known, 1);
}

// Erased flash reads as all ones: such an item is kept with its raw time,
// flagged and counted, and no time range (chart, report, export of a
// period) holds it.
TEST_F(ArchiveFile, AnItemWithoutAValidTimeIsKeptOutsideEveryRange)
{
    // 4294967295 is 32 bits all set, the reading of erased flash. H = 255 is one of the humidity
    // values that ArchiveValues expects to be flagged.
    ProbeRecord erased = RecordAt("2026-03-01T12:00:00", 0);
    erased.time = 4294967295.0;
    erased.timeInvalid = true;
    erased.H = 255;
    Download(kProbe, "2026-03-01T15:00:00+01:00", {RecordAt("2026-03-01T12:00:00", 100), erased});
    EXPECT_EQ(archive.RecordCounts().added, 2);
    EXPECT_EQ(archive.RecordCounts().invalidTime, 1);
    // The empty range returns only records with a valid time, so the erased item is left out here.
    const QVector<ArchivedRecord> timed = archive.Records(kProbe.serial, {});
    ASSERT_EQ(timed.size(), 1);
    QVector<ArchivedRecord> untimed;
    // The untimed item is reached only through this walk. It keeps its raw probe seconds and has
    // no instant.
    ASSERT_TRUE(archive.ForEachUntimedRecord(kProbe.serial, [&](const ArchivedRecord& r) {
        untimed.append(r);
        return true;
    }));
    ASSERT_EQ(untimed.size(), 1);
    EXPECT_EQ(untimed[0].probeSeconds, 4294967295LL);
    EXPECT_FALSE(untimed[0].time.isValid());
    EXPECT_TRUE(untimed[0].Has(kTimeInvalid) && untimed[0].Has(kHumidityOutOfRange));
    const ArchivedProbe probe = archive.Probes().value(0);
    EXPECT_EQ(probe.records, 2);
    EXPECT_EQ(probe.invalidTimes, 1);
    // The untimed item counts toward records and invalidTimes but not toward lastRecord, which
    // stays at the one timed record.
    EXPECT_EQ(probe.lastRecord, timed[0].time);
    qint64 records = 0, spectra = 0, readings = 0;
    // CountRange over the empty range counts both records, the untimed one included, unlike
    // Records above.
    ASSERT_TRUE(archive.CountRange(kProbe.serial, {}, &records, &spectra, &readings));
    EXPECT_EQ(records, 2);
}

// Values at a field's sentinel or beyond what a sensor reports are archived
// as read and flagged, each quantity on its own.
TEST(ArchiveValues, SentinelsAndImpossibleValuesAreFlagged)
{
    struct Case {
        float arn;
        int16_t t;
        uint8_t h;
        int flags;
    };
    // The rows mark the edges. Temperatures from -40 to 85 and humidities from 0 to 100 pass
    // unflagged, while -128, 86, 101 and 255 do not. A concentration of 2147483647 is flagged.
    const Case cases[] = {
        {300, 21, 45, 0},
        {0, -40, 100, 0},
        {300, 85, 0, 0},
        {2147483647.0f, 21, 45, kRnAOutOfRange},
        {300, -128, 45, kTemperatureOutOfRange},
        {300, 86, 45, kTemperatureOutOfRange},
        {300, 21, 101, kHumidityOutOfRange},
        {300, 21, 255, kHumidityOutOfRange},
    };
    for (const Case& c : cases) {
        ProbeRecord r;
        r.ARn = c.arn;
        r.ACRn = c.arn;
        r.T = c.t;
        r.H = c.h;
        // At 115200 ACRn is checked as well, and here it holds the same value as ARn.
        const RecordMeaning fast = MeaningOf(r, 115200);
        // `&` binds tighter than `?:`, so kRnACOutOfRange is expected exactly when kRnAOutOfRange
        // is. At 19200 only c.flags itself is expected.
        EXPECT_EQ(fast.flags, c.flags | (c.flags & kRnAOutOfRange ? kRnACOutOfRange : 0)) << c.arn << " " << c.t;
        EXPECT_EQ(MeaningOf(r, 19200).flags, c.flags) << c.arn << " " << c.t;
    }
}

// Each column's extremes against a plain scan of the same records.
TEST_F(ArchiveFile, ExtremesAreEachColumnsMinimumAndMaximumWithTheirTimes)
{
    // A fixed seed makes the 3000 records the same on every run. Each time is 600 s · i plus under
    // 300 s, so times strictly increase and no two records share one.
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
    // A value no sensor reports is left out of the chart.
    records[1234].ARn = 2147483647.0f;
    records[2345].H = 255;
    Download(kProbe, "2026-02-01T00:00:00+01:00", records);
    // The two values planted above are the only ones outside their ranges, so exactly two flagged
    // values are counted.
    EXPECT_EQ(archive.RecordCounts().flaggedValues, 2);
    QVector<ArchivedRecord> all = archive.Records(kProbe.serial, {});
    ASSERT_TRUE(all[1234].Has(kRnAOutOfRange));
    ASSERT_TRUE(all[2345].Has(kHumidityOutOfRange));
    // Record 2345 holds humidity 255, yet no humidity column may show more than 100.
    for (const ColumnExtremes& c : archive.Extremes(kProbe.serial, {}, Quantity::Humidity, 50))
        EXPECT_LE(c.max, 100);
    all.removeAt(1234);  // the scan below reads method A
    // An empty TimeRange spans all records. The second range runs between the times of records 500
    // and 1700 of the list after the removal.
    for (const TimeRange& range : {TimeRange{}, TimeRange{all[500].time, all[1700].time}}) {
        // One column puts all records together; 1000 columns over 3000 records leaves some columns
        // with one or two records.
        for (const int columns : {1, 37, 1000}) {
            const QVector<ColumnExtremes> got = archive.Extremes(kProbe.serial, range, Quantity::RnA, columns);
            // An unset end of the range falls back to the first or last record's time, as the
            // archive's range does.
            const qint64 from = (range.from.isValid() ? range.from : all.first().time).toSecsSinceEpoch();
            const qint64 to = (range.to.isValid() ? range.to : all.last().time).toSecsSinceEpoch();
            std::map<qint64, std::pair<double, double>> expected;
            for (const ArchivedRecord& r : all) {
                const qint64 t = r.time.toSecsSinceEpoch();
                if (t < from || t > to)
                    continue;
                const double v = *r.rnA;
                // The slot is the share of the span, rounded down. Example: 37 columns over a span
                // of 1001 s put a record 500 s after from into 500 · 37 / 1001 = 18. try_emplace
                // starts a slot at the first value, and the next line widens it.
                auto [it, fresh] = expected.try_emplace((t - from) * columns / (to - from + 1), v, v);
                it->second = {std::min(it->second.first, v), std::max(it->second.second, v)};
            }
            // Extremes returns only columns that hold records, in time order. That matches the
            // keys of the ordered map.
            ASSERT_EQ(got.size(), qsizetype(expected.size())) << columns;
            int i = 0;
            for (const auto& [slot, extremes] : expected) {
                EXPECT_EQ(got[i].min, extremes.first) << "column " << slot << " of " << columns;
                EXPECT_EQ(got[i].max, extremes.second) << "column " << slot << " of " << columns;
                // A one-instant closed range at minTime must return the single record holding the
                // minimum. This relies on the record times being distinct.
                const QVector<ArchivedRecord> atMin = archive.Records(kProbe.serial, {got[i].minTime, got[i].minTime});
                ASSERT_EQ(atMin.size(), 1);
                EXPECT_EQ(atMin[0].rnA, got[i].min);
                ++i;
            }
        }
    }
    // An unknown serial gives no columns.
    EXPECT_TRUE(archive.Extremes(QStringLiteral("unknown"), {}, Quantity::RnA, 100).isEmpty());
}

TEST_F(ArchiveFile, DeleteRangeRemovesOnlyThatProbeInThatRange)
{
    // A second probe with the same items shows that the deletion is limited by serial.
    const ProbeIdentity other{QStringLiteral("KV00000001"), {}, {}};
    const QList<ProbeRecord> day{RecordAt("2026-03-01T10:00:00", 1), RecordAt("2026-03-01T11:00:00", 2),
                                 RecordAt("2026-03-01T12:00:00", 3), RecordAt("2026-03-01T13:00:00", 4)};
    // The download time is in Z, so the wall-clock times convert with offset zero. The records
    // land at 10:00Z to 13:00Z, and the closed range 11:00Z to 12:00Z holds those with 2 and 3.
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
    // Two days of readings every 20 s make 8640 readings. Only those at even multiples of 40 s
    // carry a battery voltage.
    const QDateTime now = At("2026-03-03T00:00:00+01:00");
    const QDateTime start = now.addSecs(-2 * 86400);
    int added = 0;
    for (qint64 s = 0; s < 2 * 86400; s += 20, ++added) {
        LiveReading r;
        r.time = start.addSecs(s);
        r.rnA = double(s % 1000);
        if (s % 40 == 0)
            r.batteryMillivolts = 3900;
        ASSERT_TRUE(archive.AddReading(kProbe, r)) << archive.LastFailure().Text().toStdString();
    }
    // Readings before now minus one day are thinned; the later ones stay as they are.
    ASSERT_TRUE(archive.ThinReadings(now));
    int older = 0, recent = 0;
    qint64 lastMinute = -1;
    bool onePerMinute = true, nullsKept = false;
    ASSERT_TRUE(archive.ForEachReading(kProbe.serial, {}, [&](const LiveReading& r) {
        const qint64 t = r.time.toSecsSinceEpoch();
        // The older day keeps one reading per minute, the one on the minute, which gives 1440. The
        // recent day keeps all 86400 / 20 = 4320.
        if (t < now.toSecsSinceEpoch() - 86400) {
            ++older;
            onePerMinute = onePerMinute && t / 60 != lastMinute && t % 60 == 0;
            lastMinute = t / 60;
        } else {
            ++recent;
        }
        // A reading at minute 60 s has no battery value (60 is not a multiple of 40). Finding such
        // a reading shows that an absent value survives thinning and is not filled in.
        nullsKept = nullsKept || !r.batteryMillivolts.has_value();
        // Readings come back in the +01:00 offset they were added with. Temperature was never set,
        // so it stays absent.
        EXPECT_EQ(r.time.offsetFromUtc(), 3600);
        EXPECT_FALSE(r.temperature.has_value());
        return true;
    }));
    EXPECT_EQ(older, 24 * 60);
    EXPECT_EQ(recent, 86400 / 20);
    EXPECT_TRUE(onePerMinute);
    EXPECT_TRUE(nullsKept);
}

// A working copy in the data directory holding these records and one spectrum.
QString WorkingCopy(const QString& dataDir, const QString& serial, const QList<ProbeRecord>& stored)
{
    // Builds the copy through the same ProbeStore the download uses. Each record is placed in
    // state.LastRecord before StoreRecord(1), which stores under the serial in ProbeList[1].
    // `stored` must not be empty, since the spectrum takes stored[0]'s time.
    ApplicationState state;
    test::RecordingFrontend frontend;
    const DataDirectory data(dataDir);
    EXPECT_TRUE(data.EnsureWorkingDirectories().isEmpty());
    state.ProbeList[1] = serial;
    ProbeStore store(state, frontend, data);
    for (const ProbeRecord& r : stored) {
        state.LastRecord = r;
        EXPECT_TRUE(store.StoreRecord(1));
    }
    state.LastSpectrum.time = stored[0].time;
    EXPECT_TRUE(store.StoreSpectrum(1));
    // Flush comes before the path is returned, so the import reads the stored rows.
    EXPECT_TRUE(store.Flush());
    return CurrentProbeDatabasePath(state, data);
}

// The probe's clock runs at one offset all year: an import converts every
// time of a working copy with one offset, and says which.
TEST_F(ArchiveFile, ImportedWorkingCopyTakesOneOffsetForTheProbeClock)
{
    // One record in January and one in July check that both get the same offset, even if the PC's
    // offset differs between those months.
    const QList<ProbeRecord> stored{RecordAt("2026-01-15T08:00:00", 55.5f), RecordAt("2026-07-15T08:00:00", 66)};
    const QString file = WorkingCopy(dir.path(), QStringLiteral("KV00000042"), stored);
    AddCounts records, spectra;
    ClockOffset used;
    ASSERT_TRUE(archive.ImportWorkingCopy(file, &records, &spectra, std::nullopt, &used))
        << archive.LastFailure().Text().toStdString();
    EXPECT_EQ(records.added, 2);
    EXPECT_EQ(spectra.added, 1);
    // With no offset given and none measured for this serial, the import uses the PC clock's
    // offset as it is now.
    EXPECT_EQ(used.source, OffsetSource::PcClock);
    EXPECT_EQ(used.seconds, QDateTime::currentDateTime().offsetFromUtc());
    // A second import of the same file adds nothing; both records are known.
    ASSERT_TRUE(archive.ImportWorkingCopy(file, &records, &spectra));
    EXPECT_EQ(records.added, 0);
    EXPECT_EQ(records.known, 2);

    const QVector<ArchivedRecord> read = archive.Records(QStringLiteral("KV00000042"), {});
    ASSERT_EQ(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read[i].time.offsetFromUtc(), used.seconds);
        // The probe's 08:00 wall-clock time is kept, and only the offset is attached.
        EXPECT_EQ(read[i].time.time(), QTime(8, 0));
    }
    EXPECT_FLOAT_EQ(float(*read[0].rnA), 55.5f);
    // The working copy gives no device code, so the probe is archived without one.
    EXPECT_EQ(archive.Probes().value(0).identity.deviceCode, QString());

    // Given, and else the one last measured on the probe's clock.
    Archive given;
    ASSERT_TRUE(given.Open(dir.path() + QStringLiteral("/given.sqlite")));
    // A given offset of -18000 s wins, and the July record reads 08:00-05:00.
    ASSERT_TRUE(given.ImportWorkingCopy(file, nullptr, nullptr, -5 * 3600, &used));
    EXPECT_EQ(used.source, OffsetSource::Given);
    EXPECT_EQ(IsoWithOffset(given.Records(QStringLiteral("KV00000042"), {}).value(1).time),
              QStringLiteral("2026-07-15T08:00:00-05:00"));
    Archive measured;
    ASSERT_TRUE(measured.Open(dir.path() + QStringLiteral("/measured.sqlite")));
    ASSERT_TRUE(measured.BeginDownload({QStringLiteral("KV00000042"), {}, {}, 19200}, At("2026-08-01T12:00:00+02:00")));
    // The probe clock reads 13:00:07 at 10:00Z, 3 h 7 s ahead. The import into this archive then
    // reports 10800 s, so the seven seconds are not in the offset used.
    measured.SetClockOffset(MeasureClockOffset(DateTimeToProbeTime(At("2026-08-01T13:00:07")), At("2026-08-01T10:00:00Z")));
    ASSERT_TRUE(measured.AddRecord(RecordAt("2026-08-01T11:00:00", 1)));
    measured.EndDownload();
    ASSERT_TRUE(measured.ImportWorkingCopy(file, nullptr, nullptr, std::nullopt, &used));
    EXPECT_EQ(used.source, OffsetSource::LastMeasured);
    EXPECT_EQ(used.seconds, 3 * 3600);

    // Neither path holds a file, and both imports return false.
    EXPECT_FALSE(archive.ImportWorkingCopy(dir.path() + QStringLiteral("/other.db"), nullptr, nullptr));
    EXPECT_FALSE(archive.ImportWorkingCopy(dir.path() + QStringLiteral("/SN_missing.MDB"), nullptr, nullptr));
}

// An archive of schema 2 (no measurements, an index of times without seq)
// gains the measurements and the new index on opening and keeps its records.
TEST(ArchiveOpen, AnArchiveOfSchemaTwoGainsMeasurements)
{
    // A current archive is written first and then cut back by hand to what schema 2 looked like.
    // This tests the upgrade on the real file layout.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(path));
        ASSERT_TRUE(archive.BeginDownload({QStringLiteral("ML00000002"), QStringLiteral("MELTIKA"), QStringLiteral("B07")},
                                          QDateTime(QDate(2026, 2, 10), QTime(9, 0), Qt::OffsetFromUTC, 3600)));
        ProbeRecord r;
        r.time = 823305600.0;
        r.ARn = 120;
        ASSERT_TRUE(archive.AddRecord(r));
        archive.EndDownload();
    }
    {
        // The inner scope ends the QSqlDatabase handle before removeDatabase, which Qt expects
        // when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("to-schema-2"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // Dropping the three tables and rebuilding records_by_utc without seq, then setting
        // user_version 2, gives the shape that Open must upgrade.
        for (const char* sql : {"DROP TABLE measurements", "DROP TABLE calibrations", "DROP TABLE issued_reports",
                                "DROP INDEX records_by_utc",
                                "CREATE INDEX records_by_utc ON records (probe_id, utc_s, rn_a, rn_ac, temperature, "
                                "humidity, flags)",
                                "PRAGMA user_version = 2"})
            ASSERT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("to-schema-2"));
    Archive archive;
    ASSERT_TRUE(archive.Open(path)) << archive.LastFailure().Text().toStdString();
    EXPECT_EQ(archive.Records(QStringLiteral("ML00000002"), {}).size(), 1);
    archive::MeasurementBook book(archive);
    archive::Measurement m;
    m.serial = QStringLiteral("ML00000002");
    m.from = QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);
    m.to = m.from.addDays(2);
    m.room = QStringLiteral("Cellar");
    // Add can only return an id if opening recreated the measurements table.
    const std::optional<qint64> id = book.Add(m);
    ASSERT_TRUE(id.has_value()) << book.LastFailure().Text().toStdString();
    EXPECT_EQ(book.Find(*id)->room, QStringLiteral("Cellar"));
    // The query runs on the archive's own connection, found by name, and reads the index as SQLite
    // stores it.
    QSqlQuery index(QSqlDatabase::database(archive.ConnectionName()));
    ASSERT_TRUE(index.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'records_by_utc'")) && index.next());
    EXPECT_TRUE(index.value(0).toString().contains(QStringLiteral("utc_s, seq,")));
}

// An archive of schema 3 keeps its measurements and gains the mitigation
// system observed on opening.
TEST(ArchiveOpen, AnArchiveOfSchemaThreeGainsTheMitigationField)
{
    // The measurement is set up outside the scopes so the same serial and room can be checked
    // after the reopen.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    archive::Measurement m;
    m.serial = QStringLiteral("ML00000003");
    m.from = QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);
    m.to = m.from.addDays(2);
    m.room = QStringLiteral("Cellar");
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(path));
        ASSERT_TRUE(archive.BeginDownload({m.serial, QStringLiteral("MELTIKA"), QStringLiteral("B07")}, m.from));
        ProbeRecord r;
        r.time = 823305600.0;
        r.ARn = 120;
        ASSERT_TRUE(archive.AddRecord(r));
        archive.EndDownload();
        archive::MeasurementBook book(archive);
        ASSERT_TRUE(book.Add(m)) << book.LastFailure().Text().toStdString();
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema-3"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // Without the mitigation column and issued_reports, and marked as version 3, the file is
        // what Open must bring forward while keeping the measurement row.
        for (const char* sql :
             {"ALTER TABLE measurements DROP COLUMN mitigation", "DROP TABLE issued_reports", "PRAGMA user_version = 3"})
            ASSERT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema-3"));
    Archive archive;
    ASSERT_TRUE(archive.Open(path)) << archive.LastFailure().Text().toStdString();
    archive::MeasurementBook book(archive);
    QVector<archive::Measurement> kept;
    ASSERT_TRUE(book.List(m.serial, &kept));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].room, QStringLiteral("Cellar"));
    kept[0].mitigation = QStringLiteral("sub-slab fan running");
    // Update succeeds only if the mitigation column was added back on opening.
    ASSERT_TRUE(book.Update(kept[0])) << book.LastFailure().Text().toStdString();
    EXPECT_EQ(book.Find(kept[0].id)->mitigation, QStringLiteral("sub-slab fan running"));
}

// An archive the previous version wrote (schema 1: both methods kept, the
// one a 19200 probe did not measure as 0; one item per probe time) is brought
// to this schema when opened, and what was read again is still known.
TEST(ArchiveOpen, AnArchiveOfThePreviousVersionIsMigrated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREL_TEST_DATA "/archive/fixtures/archive_v1.sqlite"), path));
    // Open migrates the file in place, so the copied fixture is made writable by its owner first.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Archive archive;
    ASSERT_TRUE(archive.Open(path)) << archive.LastFailure().Text().toStdString();
    const QVector<ArchivedProbe> probes = archive.Probes();
    ASSERT_EQ(probes.size(), 2);
    const QString slow = QStringLiteral("KV00012345"), fast = QStringLiteral("ML00012345");
    const QVector<ArchivedRecord> ac = archive.Records(slow, {});
    const QVector<ArchivedRecord> both = archive.Records(fast, {});
    ASSERT_EQ(ac.size(), 24);
    ASSERT_EQ(both.size(), 40);
    // After migration the slow probe's records hold AC only. The 0 that schema 1 stored for A is
    // gone, and no flags are added.
    for (const ArchivedRecord& r : ac) {
        EXPECT_FALSE(r.rnA.has_value());
        ASSERT_TRUE(r.rnAC.has_value());
        EXPECT_GT(*r.rnAC, 0);
        EXPECT_EQ(r.flags, 0);
    }
    for (const ArchivedRecord& r : both)
        EXPECT_TRUE(r.rnA.has_value() && r.rnAC.has_value());
    MethodCounts counts;
    ASSERT_TRUE(archive.CountMethods(slow, {}, &counts));
    EXPECT_EQ(counts.onlyAC, 24);
    qint64 spectra = 0;
    // The callback always returns true, so the walk visits every spectrum.
    ASSERT_TRUE(archive.ForEachSpectrum(fast, {}, [&](const ArchivedSpectrum&) { return ++spectra > 0; }));
    EXPECT_EQ(spectra, 4);

    // The probe hands the same record over again: it is known, not a conflict.
    ProbeRecord again;
    again.time = double(ac[5].probeSeconds);
    again.ACRn = float(*ac[5].rnAC);
    again.T = int16_t(ac[5].temperature);
    again.H = uint8_t(ac[5].humidity);
    for (int i = 0; i < 4; ++i)
        again.N[size_t(i)] = int32_t(ac[5].pulses[size_t(i)]);
    again.HV = uint8_t(ac[5].hv);
    again.Alg = 1;
    ASSERT_TRUE(archive.BeginDownload({slow, QStringLiteral("KAVOR"), QStringLiteral("B03"), 19200},
                                      QDateTime::currentDateTime()));
    ASSERT_TRUE(archive.AddRecord(again));
    archive.EndDownload();
    EXPECT_EQ(archive.RecordCounts().known, 1);
    EXPECT_EQ(archive.RecordCounts().added, 0);

    // A separate connection reads user_version. The query is finished, the connection closed and
    // the handle dropped before removeDatabase.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("migrated-version"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery version(QStringLiteral("PRAGMA user_version"), db);
    ASSERT_TRUE(version.next());
    EXPECT_EQ(version.value(0).toInt(), archive::kSchemaVersion);
    version.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("migrated-version"));
}

// A file that is not ours is never written; a newer schema is not read.
TEST(ArchiveOpen, RefusesFilesThatAreNotOurArchive)
{
    QTemporaryDir dir;
    const QString text = dir.path() + QStringLiteral("/text.sqlite");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not an SQLite file at all.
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
        // One connection is pointed at each path in turn. The foreign file gets a table of its
        // own, and the archive made above gets a version of 99.
        for (const auto& [path, sql] : {std::pair{foreign, "CREATE TABLE t (x)"}, std::pair{newer, "PRAGMA user_version = 99"}}) {
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(QString::fromLatin1(sql));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("archive-open-test"));
    // Each file is refused with a failure text. A download cannot begin on an archive that failed
    // to open.
    for (const QString& path : {text, foreign, newer}) {
        Archive archive;
        EXPECT_FALSE(archive.Open(path)) << path.toStdString();
        EXPECT_FALSE(archive.LastFailure().Text().isEmpty());
        EXPECT_FALSE(archive.BeginDownload(kProbe, QDateTime::currentDateTime()));
    }
    // The size is unchanged, so the refused text file was not written.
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
    // A bare date is the start of that local day, or its last millisecond when it is an end.
    // Impossible dates or hours, an offset of +15:00, a dotted date, missing zero padding and
    // empty text give no value.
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
            // Comparing milliseconds since the epoch checks the instant, whatever offset or zone
            // each side is expressed in.
            EXPECT_EQ(got->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
        }
    }
    // -9000 s is -02:30, so the epoch instant prints as 21:30 on the previous day with a half-hour
    // offset.
    EXPECT_EQ(IsoWithOffset(QDateTime::fromSecsSinceEpoch(0, Qt::OffsetFromUTC, -9000)),
              QStringLiteral("1969-12-31T21:30:00-02:30"));
    EXPECT_EQ(IsoWithOffset(At("2026-03-01T14:00:00+01:00")), QStringLiteral("2026-03-01T14:00:00+01:00"));
}

TEST(ArchiveFormats, CsvAndJsonLinesNameTheirUnits)
{
    ArchivedRecord r;
    r.time = At("2026-03-01T14:00:00+01:00");
    r.probeSeconds = 825771600;
    // The value passes through a float, as a probe value does, and still prints as 123.4 in both
    // formats.
    r.rnA = double(123.4f);
    r.rnAC = 37;
    r.temperature = -5;
    r.humidity = 40;
    // 4000000000 does not fit in 32 signed bits. The CSV prints it whole, and JSON carries it as a
    // number equal to 4e9.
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
    // The header names each unit. With both methods present, the method cell stays empty, and the
    // flags cell is empty when no flag is set.
    EXPECT_EQ(csv.data(), QByteArray("time,rn_a_bq_m3,rn_ac_bq_m3,temperature_c,humidity_pct,n1,n2,n3,n4,hv,method,"
                                     "flags,probe_seconds\r\n"
                                     "2026-03-01T14:00:00+01:00,123.4,37,-5,40,1,2,3,4000000000,1,,,825771600\r\n"));
    EXPECT_TRUE(pci.data().startsWith("time,rn_a_pci_l,rn_ac_pci_l,"));
    // 37 Bq/m3 is 1 pCi/L, so 123.4 becomes 123.4 / 37 = 3.335 and 37 becomes 1.000, both printed
    // with three decimals.
    EXPECT_TRUE(pci.data().contains("+01:00,3.335,1.000,-5,")) << pci.data().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(jsonl.data()).object();
    EXPECT_TRUE(jsonl.data().endsWith("}\n"));
    EXPECT_EQ(object.value(QStringLiteral("time")).toString(), QStringLiteral("2026-03-01T14:00:00+01:00"));
    EXPECT_EQ(object.value(QStringLiteral("rn_a_bq_m3")).toDouble(), 123.4);
    EXPECT_EQ(object.value(QStringLiteral("n4")).toDouble(), 4e9);
    EXPECT_EQ(object.value(QStringLiteral("method")).toString(), QString());
}

// A method the probe did not measure is an empty cell and a JSON null, never
// 0; a 0 it measured is 0. Flags name what the item says beside its values.
TEST(ArchiveFormats, AbsentIsEmptyAndFlagsAreWords)
{
    ArchivedRecord r;
    r.time = At("2026-03-01T14:00:00+01:00");
    r.rnAC = 0;
    r.humidity = 101;
    r.flags = kConflict | kHumidityOutOfRange;
    QBuffer csv, jsonl;
    for (auto [buffer, format] : {std::pair{&csv, FileFormat::Csv}, std::pair{&jsonl, FileFormat::JsonLines}}) {
        buffer->open(QIODevice::WriteOnly);
        RecordWriter writer(*buffer, format, RadonUnit::BqPerM3);
        writer.Write(r);
        ASSERT_TRUE(writer.Finish());
    }
    // rn_a is empty while rn_ac is 0. Temperature, pulses and hv are 0 because they were never
    // set. With only AC present the method reads AC, and the flags are words separated by a space.
    EXPECT_TRUE(csv.data().endsWith("2026-03-01T14:00:00+01:00,,0,0,101,0,0,0,0,0,AC,conflict humidity-out-of-range,0\r\n"))
        << csv.data().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(jsonl.data()).object();
    EXPECT_TRUE(object.value(QStringLiteral("rn_a_bq_m3")).isNull());
    EXPECT_EQ(object.value(QStringLiteral("rn_ac_bq_m3")).toDouble(-1), 0);
    EXPECT_EQ(object.value(QStringLiteral("flags")).toString(), QStringLiteral("conflict humidity-out-of-range"));
    bool ok = false;
    // The words read back to the same bits, and an unknown word clears ok.
    EXPECT_EQ(FlagsOfWords(QStringLiteral("conflict humidity-out-of-range"), &ok), kConflict | kHumidityOutOfRange);
    EXPECT_TRUE(ok);
    FlagsOfWords(QStringLiteral("conflict bogus"), &ok);
    EXPECT_FALSE(ok);
}

}  // namespace
