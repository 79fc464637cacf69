#include "archive/archive_slices.h"

#include "archive/archive_schema.h"

#include "archive/archive.h"
#include "archive/archive_time.h"

#include <QAtomicInteger>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kestrel::archive {

// Every value a row hands over costs Qt's SQL layer more than it costs SQLite
// to read, so the four 32-bit integers travel as two 64-bit ones (a sixth
// less time for a year of one-minute records). Every write binds them as
// 32-bit ints; probe_time - utc_s is the clock offset less the probe epoch.
const char* const kRecordValuesColumns = "utc_s, rn_a, rn_ac, ((probe_time - utc_s) << 32) | (flags & 4294967295), "
                                         "(temperature << 32) | (humidity & 4294967295)";

// Integers come as 64 bits: taken as such, not through the variant's
// generic conversion to int.
RecordValues RecordValuesOfRow(const QSqlQuery& q)
{
    RecordValues r;
    r.utcSeconds = q.value(0).toLongLong();
    const QVariant a = q.value(1), ac = q.value(2);
    if (!a.isNull())
        r.rnA = a.toDouble();
    if (!ac.isNull())
        r.rnAC = ac.toDouble();
    const qint64 offsetAndFlags = q.value(3).toLongLong(), temperatureAndHumidity = q.value(4).toLongLong();
    r.offsetSeconds = int((offsetAndFlags >> 32) + kProbeEpochUtc);
    r.flags = qint32(quint32(offsetAndFlags & 0xffffffff));
    r.temperature = int(temperatureAndHumidity >> 32);
    r.humidity = qint32(quint32(temperatureAndHumidity & 0xffffffff));
    return r;
}

QVector<std::pair<qint64, qint64>> TimeSlices(qint64 from, qint64 to, int count)
{
    QVector<std::pair<qint64, qint64>> slices;
    if (to < from)
        return slices;
    // The span of an open range needs 65 bits, and a double would round the
    // cut points of a wide range: the arithmetic is done in 128 bits, exactly.
    using Wide = __int128;
    const Wide span = Wide(to) - Wide(from) + 1;
    count = int(std::min<Wide>(std::max(count, 1), span));
    qint64 start = from;
    for (int i = 1; i <= count; ++i) {
        const qint64 end = i == count ? to : qint64(Wide(from) + span * i / count - 1);
        slices.append({start, end});
        if (end == to)
            break;
        start = end + 1;
    }
    return slices;
}

namespace {

// Each slice's pages are read once, in order. Mapping the file into memory
// made a year of one-minute records slower to read, not faster: the page
// faults cost more than the copies they save.
bool Prepare(QSqlDatabase& db, QString* error)
{
    QSqlQuery pragma(db);
    if (pragma.exec(QStringLiteral("PRAGMA busy_timeout = 15000")))
        return true;
    *error = DescribeSqlError(pragma.lastError());
    return false;
}

bool Scan(QSqlDatabase& db, const QString& serial, std::pair<qint64, qint64> slice,
          const RecordValuesVisitor& visit, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records WHERE probe_id = (SELECT id FROM probes WHERE serial = ?) "
                                      "AND utc_s BETWEEN ? AND ? ORDER BY utc_s, seq")
                           .arg(QLatin1String(kRecordValuesColumns)))) {
        *error = DescribeSqlError(query.lastError());
        return false;
    }
    query.bindValue(0, serial);
    query.bindValue(1, slice.first);
    query.bindValue(2, slice.second);
    if (!query.exec()) {
        *error = DescribeSqlError(query.lastError());
        return false;
    }
    while (query.next()) {
        if (!visit(RecordValuesOfRow(query)))
            break;
    }
    if (query.lastError().isValid()) {
        *error = DescribeSqlError(query.lastError());
        return false;
    }
    return true;
}

// A connection belongs to the thread that opens it, so each slice opens,
// reads and closes its own where it runs.
bool ReadSlice(const QString& path, const QString& serial, std::pair<qint64, qint64> slice,
               const RecordValuesVisitor& visit, QString* error)
{
    std::optional<QSqlError> openError;
    const bool read = ReadOnly(path, "slice", [&](QSqlDatabase& db) {
        return Prepare(db, error) && Scan(db, serial, slice, visit, error);
    }, &openError);
    if (openError)
        *error = DescribeSqlError(*openError);
    return read;
}

// The range with open ends closed by the probe's first and last record.
bool ClosedBounds(Archive& archive, const QString& serial, const TimeRange& range, qint64* from, qint64* to,
                  bool* any, QString* error)
{
    std::tie(*from, *to) = UtcBounds(range);
    *any = true;
    if (range.from.isValid() && range.to.isValid())
        return true;
    ArchivedProbe probe;
    if (!archive.ProbeSpan(serial, &probe, any)) {
        *error = archive.LastFailure().Text();
        return false;
    }
    *any = *any && probe.firstRecord.isValid();
    if (*any && !range.from.isValid())
        *from = probe.firstRecord.toSecsSinceEpoch();
    if (*any && !range.to.isValid())
        *to = probe.lastRecord.toSecsSinceEpoch();
    return true;
}

}  // namespace

std::pair<qint64, qint64> UtcBounds(const TimeRange& range)
{
    qint64 from = std::numeric_limits<qint64>::min(), to = std::numeric_limits<qint64>::max();
    if (range.from.isValid())
        from = qint64(std::ceil(range.from.toMSecsSinceEpoch() / 1000.0));
    if (range.to.isValid())
        to = qint64(std::floor(range.to.toMSecsSinceEpoch() / 1000.0));
    return {from, to};
}

namespace {

// Slice 0 in the calling thread, each other one in a thread of its own; the
// error of the first slice that could not be read, or empty.
QString ReadSlicesAtOnce(const QString& path, const QString& serial, const QVector<std::pair<qint64, qint64>>& slices,
                         const QVector<RecordValuesVisitor>& visitors)
{
    std::vector<QString> errors(size_t(slices.size()));
    std::vector<char> read(size_t(slices.size()), 0);
    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype i = 1; i < slices.size(); ++i) {
        threads.emplace_back(QThread::create([&, i] {
            read[size_t(i)] = ReadSlice(path, serial, slices[i], visitors[i], &errors[size_t(i)]);
        }));
        threads.back()->start();
    }
    if (!slices.isEmpty())
        read[0] = ReadSlice(path, serial, slices[0], visitors[0], &errors[0]);
    for (const auto& thread : threads)
        thread->wait();
    for (size_t i = 0; i < read.size(); ++i) {
        if (!read[i])
            return errors[i].isEmpty() ? QStringLiteral("a slice could not be read") : errors[i];
    }
    return {};
}

}  // namespace

bool ForEachRecordValuesInSlices(Archive& archive, const QString& serial, const TimeRange& range,
                                 const QVector<RecordValuesVisitor>& visitors, QString* error)
{
    if (!archive.IsOpen()) {
        *error = QStringLiteral("the archive is not open");
        return false;
    }
    qint64 from = 0, to = 0;
    bool any = false;
    if (!ClosedBounds(archive, serial, range, &from, &to, &any, error))
        return false;
    if (!any || visitors.isEmpty())
        return true;
    const QString path = archive.FilePath();
    const QString failure = ReadSlicesAtOnce(path, serial, TimeSlices(from, to, int(visitors.size())), visitors);
    if (failure.isEmpty())
        return true;
    *error = QStringLiteral("Archive %1: %2").arg(QDir::toNativeSeparators(path), failure);
    return false;
}

}  // namespace kestrel::archive
