// A chart's records read by several connections at once, one slice of time
// each, against the one reader on the archive's own connection: the same
// records in the same order, the same extremes in every column, the same
// lines and gaps drawn.
#include "archive/archive.h"
#include "archive/archive_slices.h"
#include "archive/archive_time.h"
#include "archive/picture/archive_pictures.h"
#include "shell/application_state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace kestrel;
using namespace kestrel::archive;
using kestrel::picture::ThinnedHistory;

namespace {

// 2026-02-02 00:00 on the probe's clock.
constexpr double kStart = 823305600.0;
constexpr double kStep = 600;
constexpr int kOffset = 3600;  // the probe clock's UTC offset of the first two downloads

// Every download shares this moment. Only the UTC offset varies, and that offset decides how probe
// times map to UTC.
QDateTime DownloadedAt(int offset)
{
    return QDateTime(QDate(2026, 2, 10), QTime(9, 0), Qt::OffsetFromUTC, offset);
}

// Values that repeat within a column, so which of equal extremes is kept shows.
ProbeRecord RecordAt(double probeSeconds, int i, int method)
{
    // Values cycle with i, so equal extremes recur: ARn has period 50 (i and i+50 give the same
    // value), ACRn has period 60, T is 18..22 except -128 when i%17==5, and H is 50..56 except 255
    // when i%13==3.
    ProbeRecord r;
    r.time = probeSeconds;
    r.ARn = float(100 + (i * 37) % 50);
    r.ACRn = float(200 + (i * 53) % 60);
    r.T = int16_t(i % 17 == 5 ? -128 : 18 + i % 5);  // -128: the sensor's sentinel
    r.H = uint8_t(i % 13 == 3 ? 255 : 50 + i % 7);
    r.Alg = uint8_t(method);
    return r;
}

// Probe seconds are local clock seconds counted from kProbeEpochUtc. Subtracting the offset gives
// UTC, so at offset 3600 a probe time maps one hour earlier.
qint64 UtcOf(double probeSeconds, int offset = kOffset)
{
    return qint64(probeSeconds) + kProbeEpochUtc - offset;
}

// RN-SEAM: a 19200 probe's half day of method A, then AC, then A again, with
// flagged values; seven hours without records; a day of both methods whose
// clock was set back an hour after six hours (its probe times repeat with
// other values); a last download at another UTC offset; one record imported
// from a file, with values no probe gives.
// RN-ONLY-A: method A alone, humidity never within the sensor's range.
bool FillArchive(Archive& archive, qint64* repeatedUtc)
{
    // ok chains every step: after the first failure, the loops and later Begin calls are skipped.
    // EndDownload still runs after each block.
    bool ok = archive.BeginDownload({QStringLiteral("RN-SEAM"), QStringLiteral("KAVOR"), QStringLiteral("K10"), 19200},
                                    DownloadedAt(kOffset));
    for (int i = 0; i < 72 && ok; ++i) {
        // (i/24)%2 gives method 0 for i 0..23, 1 for 24..47 and 0 again for 48..71. That is 72
        // records 600 s apart, twelve hours.
        ProbeRecord r = RecordAt(kStart + kStep * i, i, (i / 24) % 2);
        if (i == 20)
            r.ARn = 2147483648.0f;  // above any reading: flagged
        ok = archive.AddRecord(r);
    }
    archive.EndDownload();
    // The first download ends at 71*600 s, 11 h 50 min. Starting the next at 19 h leaves the hole
    // of about seven hours.
    const double second = kStart + 19 * 3600;
    ok = ok && archive.BeginDownload({QStringLiteral("RN-SEAM"), QStringLiteral("MELTIKA"), QStringLiteral("B14"), 115200},
                                     DownloadedAt(kOffset));
    for (int j = 0; j < 72 && ok; ++j)
        ok = archive.AddRecord(RecordAt(second + kStep * j - (j >= 36 ? 3600 : 0), 1000 + j, 0));
    archive.EndDownload();
    *repeatedUtc = UtcOf(second + kStep * 33);
    ok = ok && archive.BeginDownload({QStringLiteral("RN-SEAM"), QStringLiteral("MELTIKA"), QStringLiteral("B14"), 115200},
                                     DownloadedAt(7200));
    // This download is read at offset 7200, so its probe times map one hour earlier in UTC than
    // the same times at kOffset.
    for (int k = 0; k < 24 && ok; ++k)
        ok = archive.AddRecord(RecordAt(kStart + 32 * 3600 + kStep * k, 2000 + k, 0));
    archive.EndDownload();
    // Read back from a file of another program: values no probe field holds.
    ok = ok && archive.BeginFileImport(QStringLiteral("RN-SEAM"));
    ArchivedRecord imported;
    // The instant is kStart+40 h at +1 h, which is kStart+39 h UTC, shown at UTC-12.
    imported.time = QDateTime::fromSecsSinceEpoch(UtcOf(kStart + 40 * 3600), Qt::OffsetFromUTC, -12 * 3600);
    // This is the same instant on a clock at UTC-12: kStart+27 h plus 12 h gives kStart+39 h UTC.
    imported.probeSeconds = qint64(kStart + 40 * 3600) - 13 * 3600;
    imported.rnAC = 0;
    imported.temperature = -40000;
    imported.humidity = -1;
    // Both flags are set because -40000 and -1 lie outside anything the probe's fields could hold.
    imported.flags = kTemperatureOutOfRange | kHumidityOutOfRange;
    ok = ok && archive.AddArchivedRecord(imported);
    archive.EndDownload();
    ok = ok && archive.BeginDownload({QStringLiteral("RN-ONLY-A"), QStringLiteral("KAVOR"), QStringLiteral("K10"), 19200},
                                     DownloadedAt(kOffset));
    for (int i = 0; i < 50 && ok; ++i) {
        ProbeRecord r = RecordAt(kStart + kStep * i, i, 0);
        // Every humidity here is 200, so the humidity series of RN-ONLY-A stays empty.
        r.H = 200;
        ok = archive.AddRecord(r);
    }
    archive.EndDownload();
    return ok;
}

// The visitor appends records in the order the archive's own reader delivers them. A failed read
// is recorded by EXPECT, but whatever was collected is still returned.
QVector<RecordValues> OneReader(Archive& archive, const QString& serial, const TimeRange& range)
{
    QVector<RecordValues> values;
    EXPECT_TRUE(archive.ForEachRecordValues(serial, range, [&](const RecordValues& r) {
        values.append(r);
        return true;
    }));
    return values;
}

// Each reader fills its own vector, and the vectors are joined in slice order. The result equals
// OneReader's only if earlier slices hold earlier records and each reader keeps the order.
QVector<RecordValues> InSlices(Archive& archive, const QString& serial, const TimeRange& range, int readers)
{
    // Sized before the lambdas capture references to the elements, and never resized afterwards,
    // so those references stay valid.
    QVector<QVector<RecordValues>> slices(readers);
    QVector<RecordValuesVisitor> visitors;
    for (QVector<RecordValues>& slice : slices)
        visitors.append([&slice](const RecordValues& r) {
            slice.append(r);
            return true;
        });
    QString error;
    EXPECT_TRUE(ForEachRecordValuesInSlices(archive, serial, range, visitors, &error)) << error.toStdString();
    QVector<RecordValues> values;
    // Slice i's records come before slice i+1's, matching the slices' order in time.
    for (const QVector<RecordValues>& slice : slices)
        values += slice;
    return values;
}

// Compares every field of RecordValues used here, the offset as well as the UTC second.
bool Same(const RecordValues& a, const RecordValues& b)
{
    return a.utcSeconds == b.utcSeconds && a.offsetSeconds == b.offsetSeconds && a.rnA == b.rnA && a.rnAC == b.rnAC
        && a.temperature == b.temperature && a.humidity == b.humidity && a.flags == b.flags;
}

// Columns are compared index by index, so both sides need the same column count before any pair is
// checked.
void ExpectSameColumns(const QVector<ColumnExtremes>& one, const QVector<ColumnExtremes>& sliced, const char* series)
{
    ASSERT_EQ(one.size(), sliced.size()) << series;
    for (qsizetype i = 0; i < one.size(); ++i) {
        const ColumnExtremes &a = one[i], &b = sliced[i];
        EXPECT_EQ(a.minTime, b.minTime) << series << " column " << i;
        EXPECT_EQ(a.maxTime, b.maxTime) << series << " column " << i;
        // QDateTime == compares only the instant, so the offsets the times are shown at are
        // checked separately.
        EXPECT_EQ(a.minTime.offsetFromUtc(), b.minTime.offsetFromUtc()) << series << " column " << i;
        EXPECT_EQ(a.maxTime.offsetFromUtc(), b.maxTime.offsetFromUtc()) << series << " column " << i;
        // An invalid minTime marks a column with no values. Its min and max are not compared.
        if (a.minTime.isValid()) {
            EXPECT_TRUE(a.min == b.min && a.max == b.max) << series << " column " << i;
        }
    }
}

// The chart's lines of the radon of `method`, temperature and humidity.
QVector<QVector<QPointF>> Lines(const ThinnedHistory& t, RadonMethod method, const TimeRange& range)
{
    // The chart frame spans the range, with series 0 for radon of the chosen method, 1 for
    // temperature and 2 for humidity.
    picture::HistoryChartData data =
        picture::HistoryFrame(range.from, range.to, method, ConcentrationUnit::BqPerM3, 1);
    data.series[0].columns = (method == RadonMethod::AC ? t.ac : t.a).Columns();
    data.series[1].columns = t.temperature.Columns();
    data.series[2].columns = t.humidity.Columns();
    // Gap threshold of 1200 s, two record intervals. The seven-hour hole exceeds it; neighbours
    // 600 s apart do not.
    data.gapSeconds = qint64(2 * kStep);
    QVector<QVector<QPointF>> lines;
    // Only polylines are kept, so the comparison covers the drawn lines and ignores every other
    // kind of drawing item.
    for (const picture::DrawItem& item : picture::DrawHistoryChart(data).items) {
        if (item.kind == picture::DrawItem::Kind::Polyline)
            lines.append(item.points);
    }
    return lines;
}

// Each test gets a fresh temporary directory holding an archive filled by FillArchive. An ASSERT
// failing in SetUp stops that test.
class HistoryReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archive_.Open(dir_.filePath(QStringLiteral("archive.sqlite"))));
        ASSERT_TRUE(FillArchive(archive_, &repeatedUtc_));
    }
    // Resolves the range that covers the serial's records. A failure is reported, and the range is
    // returned as it stands.
    TimeRange Span(const QString& serial)
    {
        TimeRange range;
        QString error;
        EXPECT_TRUE(picture::ResolveRange(archive_, serial, &range, nullptr, &error)) << error.toStdString();
        return range;
    }

    QTemporaryDir dir_;
    Archive archive_;
    qint64 repeatedUtc_ = 0;
};

}  // namespace

// TimeSlices cuts the inclusive range from..to into consecutive inclusive pairs.
TEST(TimeSlicesOfARange, FollowEachOtherAndCoverIt)
{
    struct Case {
        qint64 from, to;
        int count;
        int expected;
    };
    // 10..12 holds three seconds, so five readers get only three slices. 5..5 gives one slice, the
    // empty range 5..4 none, and a count of 0 still one. The whole qint64 range in four slices
    // must not overflow.
    for (const Case& c : {Case{0, 99, 2, 2}, Case{-7, 1000, 3, 3}, Case{10, 12, 5, 3}, Case{5, 5, 4, 1},
                          Case{5, 4, 2, 0}, Case{0, 1000, 0, 1},
                          Case{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 4, 4}}) {
        const auto slices = TimeSlices(c.from, c.to, c.count);
        ASSERT_EQ(slices.size(), c.expected) << c.from << ".." << c.to << " in " << c.count;
        for (qsizetype i = 0; i < slices.size(); ++i) {
            EXPECT_LE(slices[i].first, slices[i].second);
            // The first slice starts at from and each later one one second past its predecessor:
            // no overlap and no hole.
            EXPECT_EQ(slices[i].first, i == 0 ? c.from : slices[i - 1].second + 1);
        }
        if (!slices.isEmpty()) {
            EXPECT_EQ(slices.last().second, c.to);
        }
    }
    // Halves of equal length: a range of 2n seconds is cut at its n-th.
    EXPECT_EQ(TimeSlices(100, 219, 2)[1].first, 160);
    // The open range is cut at its true quarters, ends included.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min(), kMax = std::numeric_limits<qint64>::max();
    // The full range is 2^64 seconds, so quarter points must come out exactly at kMin/2, 0 and
    // kMax/2+1.
    const auto open = TimeSlices(kMin, kMax, 4);
    EXPECT_EQ(open[1].first, kMin / 2);
    EXPECT_EQ(open[2].first, 0);
    EXPECT_EQ(open[3].first, kMax / 2 + 1);
    // Three seconds at the top in three slices: the last is (kMax, kMax), reached without stepping
    // past kMax.
    const auto top = TimeSlices(kMax - 2, kMax, 3);
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[2], std::make_pair(kMax, kMax));
}

TEST_F(HistoryReaders, SlicesGiveTheOneReadersRecordsInItsOrder)
{
    const TimeRange span = Span(QStringLiteral("RN-SEAM"));
    // Cut where the clock was set back: two records at the seam's very second.
    const qint64 from = span.from.toSecsSinceEpoch(), to = from + 2 * (repeatedUtc_ - from) - 1;
    ASSERT_EQ(TimeSlices(from, to, 2)[1].first, repeatedUtc_);
    const TimeRange cutAtRepeat{QDateTime::fromSecsSinceEpoch(from, Qt::UTC), QDateTime::fromSecsSinceEpoch(to, Qt::UTC)};
    // Starting 17 s past a whole hour, the range begins between records, which lie on 600 s steps.
    const TimeRange part{span.from.addSecs(5 * 3600 + 17), span.to.addSecs(-4 * 3600)};
    struct Case {
        const char* serial;
        TimeRange range;
    };
    // An empty TimeRange reads all of a serial's records, as the count of 169 below shows. RN-NONE
    // has none, and the sliced read must still succeed and yield nothing.
    for (const Case& c : {Case{"RN-SEAM", TimeRange{}}, Case{"RN-SEAM", span}, Case{"RN-SEAM", cutAtRepeat},
                          Case{"RN-SEAM", part}, Case{"RN-ONLY-A", TimeRange{}}, Case{"RN-NONE", TimeRange{}}}) {
        const QString serial = QString::fromLatin1(c.serial);
        const QVector<RecordValues> one = OneReader(archive_, serial, c.range);
        // Every count from 2 to 6 readers has to reproduce the single reader exactly.
        for (int readers = 2; readers <= 6; ++readers) {
            const QVector<RecordValues> sliced = InSlices(archive_, serial, c.range, readers);
            ASSERT_EQ(sliced.size(), one.size()) << c.serial << " by " << readers;
            for (qsizetype i = 0; i < one.size(); ++i)
                EXPECT_TRUE(Same(one[i], sliced[i])) << c.serial << " by " << readers << ", record " << i;
        }
    }
    // The fixture holds what it says: a repeated time, absent and flagged values.
    const QVector<RecordValues> seam = OneReader(archive_, QStringLiteral("RN-SEAM"), {});
    // Exactly two records, j=33 and j=39 of the set-back download, fall on that second.
    EXPECT_EQ(std::count_if(seam.begin(), seam.end(), [&](const RecordValues& r) { return r.utcSeconds == repeatedUtc_; }), 2);
    // The fixture must hold records with only one radon value of each kind, and one flagged out of
    // range.
    EXPECT_TRUE(std::any_of(seam.begin(), seam.end(), [](const RecordValues& r) { return !r.rnA && r.rnAC; }));
    EXPECT_TRUE(std::any_of(seam.begin(), seam.end(), [](const RecordValues& r) { return r.rnA && !r.rnAC; }));
    EXPECT_TRUE(std::any_of(seam.begin(), seam.end(), [](const RecordValues& r) { return r.flags & kRnAOutOfRange; }));
}

// Compares the value rows with the full records that ForEachRecord gives, field by field and in
// the same order.
TEST_F(HistoryReaders, IndexRowsCarryTheRecordsOwnValues)
{
    QVector<ArchivedRecord> records;
    ASSERT_TRUE(archive_.ForEachRecord(QStringLiteral("RN-SEAM"), {}, [&](const ArchivedRecord& r) {
        records.append(r);
        return true;
    }));
    const QVector<RecordValues> values = OneReader(archive_, QStringLiteral("RN-SEAM"), {});
    ASSERT_EQ(values.size(), records.size());
    // 169 records: three downloads of 72, 72 and 24 plus the single import. Both records at the
    // repeated second count.
    ASSERT_EQ(values.size(), 72 + 72 + 24 + 1);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const ArchivedRecord& r = records[i];
        const RecordValues& v = values[i];
        EXPECT_EQ(v.utcSeconds, r.time.toSecsSinceEpoch()) << i;
        EXPECT_EQ(v.offsetSeconds, r.time.offsetFromUtc()) << i;
        EXPECT_EQ(v.rnA, r.rnA) << i;
        EXPECT_EQ(v.rnAC, r.rnAC) << i;
        EXPECT_EQ(v.temperature, r.temperature) << i;
        EXPECT_EQ(v.humidity, r.humidity) << i;
        EXPECT_EQ(v.flags, r.flags) << i;
    }
    // The imported record's values, the offset-7200 download and a record flagged kConflict must
    // all come through.
    EXPECT_TRUE(std::any_of(values.begin(), values.end(),
                            [](const RecordValues& v) { return v.temperature == -40000 && v.humidity == -1; }));
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](const RecordValues& v) { return v.offsetSeconds == 7200; }));
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](const RecordValues& v) { return v.flags & kConflict; }));
}

// Thinning into columns with several readers must give the same extremes, counts and drawn lines
// as with one.
TEST_F(HistoryReaders, ChartsOfSlicesAreTheOneReadersChart)
{
    const TimeRange span = Span(QStringLiteral("RN-SEAM"));
    const qint64 from = span.from.toSecsSinceEpoch(), to = from + 2 * (repeatedUtc_ - from) - 1;
    // The same instants as cutAtRepeat in the first test, here shown at kOffset instead of UTC.
    const TimeRange cutAtRepeat{QDateTime::fromSecsSinceEpoch(from, Qt::OffsetFromUTC, kOffset),
                                QDateTime::fromSecsSinceEpoch(to, Qt::OffsetFromUTC, kOffset)};
    struct Case {
        const char* serial;
        TimeRange range;
    };
    for (const Case& c : {Case{"RN-SEAM", span}, Case{"RN-SEAM", cutAtRepeat}, Case{"RN-ONLY-A", Span(QStringLiteral("RN-ONLY-A"))}}) {
        const QString serial = QString::fromLatin1(c.serial);
        // Columns narrower than the records' interval (lines step over empty
        // ones, or stop at the gap) and columns of many records each.
        for (const int columns : {picture::HistoryColumns(picture::kChartSize), 9}) {
            ThinnedHistory one(c.range, columns, ConcentrationUnit::BqPerM3);
            QString error;
            // A reader count of 1 gives the reference result that each sliced thinning is checked
            // against.
            ASSERT_TRUE(picture::ThinHistory(archive_, serial, c.range, 1, &one, &error)) << error.toStdString();
            for (int readers = 2; readers <= 5; ++readers) {
                SCOPED_TRACE(testing::Message() << c.serial << ", " << columns << " columns by " << readers);
                ThinnedHistory sliced(c.range, columns, ConcentrationUnit::BqPerM3);
                // The same ThinnedHistory setup as the reference, differing only in the number of
                // readers.
                ASSERT_TRUE(picture::ThinHistory(archive_, serial, c.range, readers, &sliced, &error)) << error.toStdString();
                ExpectSameColumns(one.a.Columns(), sliced.a.Columns(), "A");
                ExpectSameColumns(one.ac.Columns(), sliced.ac.Columns(), "AC");
                ExpectSameColumns(one.temperature.Columns(), sliced.temperature.Columns(), "temperature");
                ExpectSameColumns(one.humidity.Columns(), sliced.humidity.Columns(), "humidity");
                // The numbers of records carrying only A, only AC or both must not depend on how
                // the range is cut.
                EXPECT_EQ(one.counts.onlyA, sliced.counts.onlyA);
                EXPECT_EQ(one.counts.onlyAC, sliced.counts.onlyAC);
                EXPECT_EQ(one.counts.both, sliced.counts.both);
                // Lines are drawn and compared for both radon methods, each with temperature and
                // humidity.
                for (const RadonMethod method : {RadonMethod::A, RadonMethod::AC})
                    EXPECT_EQ(Lines(one, method, c.range), Lines(sliced, method, c.range));
            }
        }
    }
    // A series with no value at all stays empty, not a line of zeros.
    const TimeRange onlyA = Span(QStringLiteral("RN-ONLY-A"));
    // RN-ONLY-A has no AC value and no humidity in range, so with nine columns both of those
    // series should stay empty.
    ThinnedHistory thinned(onlyA, 9, ConcentrationUnit::BqPerM3);
    QString error;
    ASSERT_TRUE(picture::ThinHistory(archive_, QStringLiteral("RN-ONLY-A"), onlyA, 2, &thinned, &error));
    // The two QVectors are joined with +, so one loop checks every AC and humidity column.
    for (const auto& column : thinned.ac.Columns() + thinned.humidity.Columns())
        EXPECT_FALSE(column.minTime.isValid());
    // No record of RN-ONLY-A counts as carrying an AC value.
    EXPECT_EQ(thinned.counts.Carrying(RadonMethod::AC), 0);
}
