#include "archive/archive.h"

#include "archive/archive_import.h"
#include "archive/archive_schema.h"
#include "archive/archive_time.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <limits>
#include <map>

namespace kestrel::archive {
namespace {

QString NewConnectionName()
{
    static QAtomicInteger<quint64> counter = 0;
    return QStringLiteral("kestrel-archive-%1").arg(++counter);
}

QString Describe(const QSqlError& error)
{
    const QString own = error.databaseText().trimmed();
    return own.isEmpty() ? error.text().trimmed() : own;
}

qint64 WholeSeconds(double probeTime)
{
    return qint64(std::llround(probeTime));
}

// The bounds of a range as whole UTC seconds (items are whole seconds).
std::pair<qint64, qint64> UtcBounds(const TimeRange& range)
{
    qint64 from = std::numeric_limits<qint64>::min(), to = std::numeric_limits<qint64>::max();
    if (range.from.isValid())
        from = qint64(std::ceil(range.from.toMSecsSinceEpoch() / 1000.0));
    if (range.to.isValid())
        to = qint64(std::floor(range.to.toMSecsSinceEpoch() / 1000.0));
    return {from, to};
}

const char* QuantityColumn(Quantity quantity)
{
    switch (quantity) {
    case Quantity::RnA: return "rn_a";
    case Quantity::RnAC: return "rn_ac";
    case Quantity::Temperature: return "temperature";
    case Quantity::Humidity: return "humidity";
    }
    return "rn_a";
}

// Identity fields are never Null in the file: unknown is empty.
QString Text(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

template <typename T>
QVariant Optional(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

template <typename T>
std::optional<T> ReadOptional(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.value<T>();
}

const QString kRecordColumns = QStringLiteral(
    "probe_time, utc_s, rn_a, rn_ac, temperature, humidity, n1, n2, n3, n4, hv, algorithm");

ArchivedRecord RecordOfRow(const QSqlQuery& q)
{
    ArchivedRecord r;
    r.time = ArchiveTime(q.value(0).toLongLong(), q.value(1).toLongLong());
    r.rnA = q.value(2).toDouble();
    r.rnAC = q.value(3).toDouble();
    r.temperature = q.value(4).toInt();
    r.humidity = q.value(5).toInt();
    for (int i = 0; i < 4; ++i)
        r.pulses[size_t(i)] = q.value(6 + i).toLongLong();
    r.hv = q.value(10).toInt();
    r.algorithm = q.value(11).toInt();
    return r;
}

ArchivedSpectrum SpectrumOfRow(const QSqlQuery& q)
{
    ArchivedSpectrum s;
    s.time = ArchiveTime(q.value(0).toLongLong(), q.value(1).toLongLong());
    s.measuringTime = q.value(2).toInt();
    const QByteArray channels = q.value(3).toByteArray();
    std::copy_n(channels.constData(), std::min<qsizetype>(channels.size(), 96),
                reinterpret_cast<char*>(s.channels.data()));
    return s;
}

LiveReading ReadingOfRow(const QSqlQuery& q)
{
    LiveReading r;
    r.time = QDateTime::fromSecsSinceEpoch(q.value(0).toLongLong(), Qt::OffsetFromUTC, q.value(1).toInt());
    r.rnA = ReadOptional<double>(q.value(2));
    r.rnAC = ReadOptional<double>(q.value(3));
    r.temperature = ReadOptional<int>(q.value(4));
    r.humidity = ReadOptional<int>(q.value(5));
    r.batteryMillivolts = ReadOptional<int>(q.value(6));
    return r;
}

}  // namespace

QString ArchivePath(const DataDirectory& dataDirectory)
{
    return dataDirectory.ArchiveDirectory() + QStringLiteral("/archive.sqlite");
}

struct Archive::Impl {
    QString name = NewConnectionName();
    QString path;
    QString error;
    bool open = false;
    bool inTransaction = false;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared;

    // The current download.
    bool downloading = false;
    ProbeIdentity probe;
    qint64 downloadedAtUtc = 0;
    int offset = 0;
    bool offsetOfLocalZone = false;  // imports: each item's own local offset
    QString source = QStringLiteral("probe");
    qint64 probeId = -1, downloadId = -1;
    AddCounts records, spectra;

    QSqlDatabase Db() const { return QSqlDatabase::database(name, false); }

    bool Fail(const QString& text)
    {
        error = QStringLiteral("Archive %1: %2").arg(QDir::toNativeSeparators(path), text);
        return false;
    }
    bool Fail(const QSqlQuery& query) { return Fail(Describe(query.lastError())); }

    QSqlQuery* Prepared(const QString& sql)
    {
        auto& slot = prepared[sql];
        if (!slot) {
            auto query = std::make_unique<QSqlQuery>(Db());
            if (!query->prepare(sql)) {
                Fail(*query);
                prepared.erase(sql);
                return nullptr;
            }
            slot = std::move(query);
        }
        return slot.get();
    }

    // Runs a prepared statement with its values; false with the error set.
    QSqlQuery* Run(const QString& sql, const QVariantList& values) { return Run(Prepared(sql), values); }

    QSqlQuery* Run(QSqlQuery* query, const QVariantList& values)
    {
        if (!query)
            return nullptr;
        for (int i = 0; i < values.size(); ++i)
            query->bindValue(i, values[i]);
        if (!query->exec()) {
            Fail(*query);
            return nullptr;
        }
        return query;
    }

    bool Exec(const QString& sql)
    {
        QSqlQuery query(Db());
        return query.exec(sql) || Fail(query);
    }

    // Writes wait for the other connections (busy timeout) instead of
    // failing when a reader's snapshot would have to be upgraded.
    bool EnsureTransaction()
    {
        if (inTransaction)
            return true;
        inTransaction = Exec(QStringLiteral("BEGIN IMMEDIATE"));
        return inTransaction;
    }

    void Rollback()
    {
        if (inTransaction)
            Exec(QStringLiteral("ROLLBACK"));
        inTransaction = false;
        probeId = downloadId = -1;  // rows of a rolled back transaction are gone
    }

    bool FindOrAddProbe(const ProbeIdentity& identity, qint64* id)
    {
        // Blank identity fields (an imported working copy) keep what is known.
        QSqlQuery* q = Run(QStringLiteral(
            "INSERT INTO probes (serial, device_code, firmware) VALUES (?, ?, ?) "
            "ON CONFLICT (serial) DO UPDATE SET "
            "device_code = CASE WHEN excluded.device_code <> '' THEN excluded.device_code ELSE device_code END, "
            "firmware = CASE WHEN excluded.firmware <> '' THEN excluded.firmware ELSE firmware END"),
            {identity.serial, Text(identity.deviceCode), Text(identity.firmware)});
        if (!q)
            return false;
        return ProbeId(identity.serial, id);
    }

    bool ProbeId(const QString& serial, qint64* id)
    {
        QSqlQuery* q = Run(QStringLiteral("SELECT id FROM probes WHERE serial = ?"), {serial});
        if (!q)
            return false;
        *id = q->next() ? q->value(0).toLongLong() : -1;
        q->finish();
        return true;
    }

    // The download's rows come with its first item, in the same transaction.
    bool EnsureDownloadRow()
    {
        if (!downloading)
            return Fail(QStringLiteral("no download was begun"));
        if (!EnsureTransaction())
            return false;
        if (downloadId >= 0)
            return true;
        if (!FindOrAddProbe(probe, &probeId))
            return false;
        QSqlQuery* q = Run(QStringLiteral("INSERT INTO downloads (probe_id, downloaded_at_utc, utc_offset_s, "
                                          "device_code, firmware, source) VALUES (?, ?, ?, ?, ?, ?)"),
                           {probeId, downloadedAtUtc, offset, Text(probe.deviceCode), Text(probe.firmware), source});
        if (!q)
            return false;
        downloadId = q->lastInsertId().toLongLong();
        return true;
    }

    qint64 UtcOf(qint64 probeSeconds) const
    {
        const int itemOffset = offsetOfLocalZone ? LocalZoneOffset(probeSeconds) : offset;
        return probeSeconds + kProbeEpochUtc - itemOffset;
    }

    // The statements of every item, looked up once per connection.
    QSqlQuery* Statement(QSqlQuery** cached, const QString& sql)
    {
        if (!*cached)
            *cached = Prepared(sql);
        return *cached;
    }
    QSqlQuery* recordInsert = nullptr;
    QSqlQuery* spectrumInsert = nullptr;

    bool Insert(QSqlQuery* statement, const QVariantList& values, AddCounts* counts)
    {
        QSqlQuery* q = Run(statement, values);
        if (!q)
            return false;
        if (q->numRowsAffected() > 0)
            ++counts->added;
        else
            ++counts->known;
        return true;
    }

    bool QueryRange(const QString& sql, const QString& serial, const TimeRange& range, QSqlQuery* query)
    {
        qint64 id = -1;
        if (!ProbeId(serial, &id))
            return false;
        const auto [from, to] = UtcBounds(range);
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            return Fail(*query);
        query->bindValue(0, id);
        query->bindValue(1, from);
        query->bindValue(2, to);
        return query->exec() || Fail(*query);
    }

    template <typename Item, typename Convert>
    bool Visit(const QString& sql, const QString& serial, const TimeRange& range, Convert convert,
               const std::function<bool(const Item&)>& visit)
    {
        QSqlQuery query(Db());
        if (!QueryRange(sql, serial, range, &query))
            return false;
        while (query.next()) {
            if (!visit(convert(query)))
                break;
        }
        return true;
    }

    bool Extremes(const QString& serial, const TimeRange& range, Quantity quantity, int columns,
                  QVector<ColumnExtremes>* out);
    bool FirstAndLast(qint64 probeId, ArchivedProbe* probe);
};

Archive::Archive() : d_(std::make_unique<Impl>()) {}

Archive::~Archive()
{
    if (d_->open) {
        Commit();
        d_->prepared.clear();
        QSqlDatabase::database(d_->name, false).close();
    }
    QSqlDatabase::removeDatabase(d_->name);
}

bool Archive::Open(const QString& path)
{
    d_->path = path;
    if (d_->open)
        return true;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return d_->Fail(QStringLiteral("the folder cannot be created"));
    QSqlDatabase db = QSqlDatabase::contains(d_->name) ? QSqlDatabase::database(d_->name, false)
                                                       : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d_->name);
    db.setDatabaseName(path);
    if (!db.open())
        return d_->Fail(Describe(db.lastError()));
    QString error = ApplyConnectionSettings(db);
    if (error.isEmpty())
        error = EnsureSchema(db);
    if (!error.isEmpty()) {
        db.close();
        return d_->Fail(error);
    }
    d_->open = true;
    return true;
}

bool Archive::IsOpen() const { return d_->open; }
QString Archive::ErrorText() const { return d_->error; }
QString Archive::ConnectionName() const { return d_->name; }

bool Archive::BeginDownload(const ProbeIdentity& probe, const QDateTime& downloadedAt)
{
    if (!d_->open)
        return d_->Fail(QStringLiteral("not open"));
    if (probe.serial.isEmpty())
        return d_->Fail(QStringLiteral("a probe without a serial number cannot be archived"));
    EndDownload();
    d_->downloading = true;
    d_->probe = probe;
    d_->downloadedAtUtc = downloadedAt.toSecsSinceEpoch();
    d_->offset = downloadedAt.offsetFromUtc();
    d_->offsetOfLocalZone = false;
    d_->source = QStringLiteral("probe");
    d_->probeId = d_->downloadId = -1;
    d_->records = d_->spectra = {};
    return true;
}

bool Archive::AddRecord(const ProbeRecord& record)
{
    if (!d_->EnsureDownloadRow())
        return false;
    const qint64 probeTime = WholeSeconds(record.time);
    QVariantList values{d_->probeId, probeTime, d_->downloadId, d_->UtcOf(probeTime),
                        double(record.ARn), double(record.ACRn), int(record.T), int(record.H)};
    for (const int32_t n : record.N)
        values << qint64(n);
    values << int(record.HV) << int(record.Alg);
    static const QString sql = QStringLiteral(
        "INSERT OR IGNORE INTO records (probe_id, probe_time, download_id, utc_s, rn_a, rn_ac, temperature, "
        "humidity, n1, n2, n3, n4, hv, algorithm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return d_->Insert(d_->Statement(&d_->recordInsert, sql), values, &d_->records);
}

bool Archive::AddSpectrum(const ProbeSpectrum& spectrum)
{
    if (!d_->EnsureDownloadRow())
        return false;
    const qint64 probeTime = WholeSeconds(spectrum.time);
    const QByteArray channels(reinterpret_cast<const char*>(spectrum.channels.data()),
                              qsizetype(spectrum.channels.size()));
    static const QString sql = QStringLiteral("INSERT OR IGNORE INTO spectra (probe_id, probe_time, download_id, "
                                              "utc_s, measuring_time, channels) VALUES (?, ?, ?, ?, ?, ?)");
    return d_->Insert(d_->Statement(&d_->spectrumInsert, sql),
                      {d_->probeId, probeTime, d_->downloadId, d_->UtcOf(probeTime),
                       int(spectrum.measuringTime), channels},
                      &d_->spectra);
}

bool Archive::Commit()
{
    if (!d_->inTransaction)
        return true;
    if (d_->Exec(QStringLiteral("COMMIT"))) {
        d_->inTransaction = false;
        return true;
    }
    const QString error = d_->error;
    d_->Rollback();
    d_->error = error;
    return false;
}

void Archive::EndDownload()
{
    Commit();
    d_->downloading = false;
    d_->probeId = d_->downloadId = -1;
}

AddCounts Archive::RecordCounts() const { return d_->records; }
AddCounts Archive::SpectrumCounts() const { return d_->spectra; }

bool Archive::AddReading(const ProbeIdentity& probe, const LiveReading& reading)
{
    if (!d_->open)
        return d_->Fail(QStringLiteral("not open"));
    if (probe.serial.isEmpty() || !reading.time.isValid())
        return d_->Fail(QStringLiteral("a reading needs a serial number and a time"));
    const bool ownTransaction = !d_->inTransaction;
    qint64 probeId = -1;
    const bool ok = d_->EnsureTransaction() && d_->FindOrAddProbe(probe, &probeId)
        && d_->Run(QStringLiteral("INSERT OR IGNORE INTO readings (probe_id, utc_s, utc_offset_s, rn_a, rn_ac, "
                                  "t, h, battery_mv) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {probeId, reading.time.toSecsSinceEpoch(), reading.time.offsetFromUtc(), Optional(reading.rnA),
                    Optional(reading.rnAC), Optional(reading.temperature), Optional(reading.humidity),
                    Optional(reading.batteryMillivolts)});
    if (!ok) {
        const QString error = d_->error;
        d_->Rollback();
        d_->error = error;
        return false;
    }
    return !ownTransaction || Commit();
}

bool Archive::ThinReadings(const QDateTime& now)
{
    if (!d_->open)
        return d_->Fail(QStringLiteral("not open"));
    // Of each minute older than a day the first reading stays.
    const qint64 cut = now.toSecsSinceEpoch() - 86400;
    QSqlQuery* q = d_->Run(QStringLiteral(
        "DELETE FROM readings WHERE utc_s < ? AND EXISTS (SELECT 1 FROM readings AS earlier "
        "WHERE earlier.probe_id = readings.probe_id AND earlier.utc_s >= readings.utc_s - readings.utc_s % 60 "
        "AND earlier.utc_s < readings.utc_s)"),
        {cut});
    return q != nullptr;
}

bool Archive::Impl::FirstAndLast(qint64 id, ArchivedProbe* probe)
{
    for (const bool last : {false, true}) {
        QSqlQuery* q = Run(QStringLiteral("SELECT probe_time, utc_s FROM records WHERE probe_id = ? "
                                          "ORDER BY utc_s %1 LIMIT 1").arg(last ? "DESC" : "ASC"),
                           {id});
        if (!q)
            return false;
        if (q->next())
            (last ? probe->lastRecord : probe->firstRecord) = ArchiveTime(q->value(0).toLongLong(), q->value(1).toLongLong());
        q->finish();
    }
    return true;
}

QVector<ArchivedProbe> Archive::Probes(const QString& serial)
{
    QVector<ArchivedProbe> probes;
    if (!d_->open)
        return probes;
    QSqlQuery query(d_->Db());
    // Counting is the costly part over years of records: one probe alone
    // counts only its own.
    const bool one = !serial.isEmpty();
    query.prepare(QStringLiteral("SELECT id, serial, device_code, firmware, "
                                 "(SELECT COUNT(*) FROM records WHERE records.probe_id = probes.id), "
                                 "(SELECT COUNT(*) FROM spectra WHERE spectra.probe_id = probes.id) FROM probes ")
                  + (one ? QStringLiteral("WHERE serial = ? ") : QString()) + QStringLiteral("ORDER BY serial"));
    if (one)
        query.addBindValue(serial);
    if (!query.exec()) {
        d_->Fail(query);
        return probes;
    }
    while (query.next()) {
        ArchivedProbe probe;
        probe.identity = {query.value(1).toString(), query.value(2).toString(), query.value(3).toString()};
        probe.records = query.value(4).toLongLong();
        probe.spectra = query.value(5).toLongLong();
        if (!d_->FirstAndLast(query.value(0).toLongLong(), &probe))
            return {};
        probes.append(probe);
    }
    return probes;
}

bool Archive::HasProbe(const QString& serial)
{
    qint64 id = -1;
    return d_->open && d_->ProbeId(serial, &id) && id >= 0;
}

bool Archive::ForEachRecord(const QString& serial, const TimeRange& range,
                            const std::function<bool(const ArchivedRecord&)>& visit)
{
    return d_->open
        && d_->Visit<ArchivedRecord>(QStringLiteral("SELECT ") + kRecordColumns
                                         + QStringLiteral(" FROM records WHERE probe_id = ? AND utc_s BETWEEN ? AND ? "
                                                          "ORDER BY utc_s"),
                                     serial, range, RecordOfRow, visit);
}

bool Archive::ForEachSpectrum(const QString& serial, const TimeRange& range,
                              const std::function<bool(const ArchivedSpectrum&)>& visit)
{
    return d_->open
        && d_->Visit<ArchivedSpectrum>(QStringLiteral("SELECT probe_time, utc_s, measuring_time, channels FROM spectra "
                                                      "WHERE probe_id = ? AND utc_s BETWEEN ? AND ? ORDER BY utc_s"),
                                       serial, range, SpectrumOfRow, visit);
}

bool Archive::ForEachReading(const QString& serial, const TimeRange& range,
                             const std::function<bool(const LiveReading&)>& visit)
{
    return d_->open
        && d_->Visit<LiveReading>(QStringLiteral("SELECT utc_s, utc_offset_s, rn_a, rn_ac, t, h, battery_mv "
                                                 "FROM readings WHERE probe_id = ? AND utc_s BETWEEN ? AND ? "
                                                 "ORDER BY utc_s"),
                                  serial, range, ReadingOfRow, visit);
}

QVector<ArchivedRecord> Archive::Records(const QString& serial, const TimeRange& range)
{
    QVector<ArchivedRecord> records;
    ForEachRecord(serial, range, [&records](const ArchivedRecord& r) {
        records.append(r);
        return true;
    });
    return records;
}

// Open ends of the range become the probe's first and last record, so
// the columns span what is there.
bool Archive::Impl::Extremes(const QString& serial, const TimeRange& range, Quantity quantity, int columns,
                             QVector<ColumnExtremes>* out)
{
    qint64 id = -1;
    if (!ProbeId(serial, &id) || id < 0)
        return id < 0;
    auto [from, to] = UtcBounds(range);
    QSqlQuery* span = Run(QStringLiteral("SELECT MIN(utc_s), MAX(utc_s) FROM records "
                                         "WHERE probe_id = ? AND utc_s BETWEEN ? AND ?"),
                          {id, from, to});
    if (!span)
        return false;
    const bool any = span->next() && !span->value(0).isNull();
    if (any) {
        if (!range.from.isValid())
            from = span->value(0).toLongLong();
        if (!range.to.isValid())
            to = span->value(1).toLongLong();
    }
    span->finish();
    if (!any)
        return true;
    const QString column = QString::fromLatin1(QuantityColumn(quantity));
    const qint64 width = to - from + 1;
    // Column of a time: (utc_s - from) * columns / width, for each aggregate
    // the time of the row that gave it (SQLite's bare column of MIN / MAX).
    std::map<qint64, ColumnExtremes> byColumn;
    for (const char* aggregate : {"MIN", "MAX"}) {
        QSqlQuery query(Db());
        query.setForwardOnly(true);
        const QString sql = QStringLiteral("SELECT (utc_s - ?) * ? / ? AS slot, %1(%2), probe_time, utc_s FROM records "
                                           "WHERE probe_id = ? AND utc_s BETWEEN ? AND ? AND %2 IS NOT NULL GROUP BY slot")
                                .arg(QLatin1String(aggregate), column);
        if (!query.prepare(sql))
            return Fail(query);
        for (const QVariant& v : QVariantList{from, qint64(columns), width, id, from, to})
            query.addBindValue(v);
        if (!query.exec())
            return Fail(query);
        const bool isMin = aggregate[1] == 'I';
        while (query.next()) {
            ColumnExtremes& e = byColumn[query.value(0).toLongLong()];
            const QDateTime time = ArchiveTime(query.value(2).toLongLong(), query.value(3).toLongLong());
            (isMin ? e.min : e.max) = query.value(1).toDouble();
            (isMin ? e.minTime : e.maxTime) = time;
        }
    }
    out->reserve(int(byColumn.size()));
    for (const auto& [slot, extremes] : byColumn)
        out->append(extremes);
    return true;
}

QVector<ColumnExtremes> Archive::Extremes(const QString& serial, const TimeRange& range, Quantity quantity,
                                          int columns)
{
    QVector<ColumnExtremes> out;
    if (d_->open && columns > 0)
        d_->Extremes(serial, range, quantity, columns, &out);
    return out;
}

bool Archive::CountRange(const QString& serial, const TimeRange& range, qint64* records, qint64* spectra,
                         qint64* readings)
{
    qint64* counts[3] = {records, spectra, readings};
    const char* tables[3] = {"records", "spectra", "readings"};
    for (int i = 0; i < 3; ++i) {
        QSqlQuery query(d_->Db());
        if (!d_->open || !d_->QueryRange(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE probe_id = ? "
                                                        "AND utc_s BETWEEN ? AND ?").arg(QLatin1String(tables[i])),
                                         serial, range, &query))
            return false;
        *counts[i] = query.next() ? query.value(0).toLongLong() : 0;
    }
    return true;
}

bool Archive::DeleteRange(const QString& serial, const TimeRange& range, qint64* removed)
{
    if (removed)
        *removed = 0;
    if (!d_->open)
        return d_->Fail(QStringLiteral("not open"));
    qint64 id = -1;
    if (!Commit() || !d_->ProbeId(serial, &id))
        return false;
    if (id < 0)
        return true;
    const auto [from, to] = UtcBounds(range);
    if (!d_->EnsureTransaction())
        return false;
    qint64 count = 0;
    for (const char* table : {"records", "spectra", "readings"}) {
        QSqlQuery* q = d_->Run(QStringLiteral("DELETE FROM %1 WHERE probe_id = ? AND utc_s BETWEEN ? AND ?")
                                   .arg(QLatin1String(table)),
                               {id, from, to});
        if (!q) {
            const QString error = d_->error;
            d_->Rollback();
            d_->error = error;
            return false;
        }
        count += q->numRowsAffected();
    }
    if (!Commit())
        return false;
    if (removed)
        *removed = count;
    return true;
}

bool Archive::ImportWorkingCopy(const QString& path, AddCounts* records, AddCounts* spectra)
{
    const QString serial = SerialOfWorkingCopy(path);
    if (serial.isEmpty())
        return d_->Fail(QStringLiteral("%1 is not named SN_<serial>.MDB").arg(QDir::toNativeSeparators(path)));
    if (!BeginDownload({serial, {}, {}}, QFileInfo(path).lastModified()))
        return false;
    // The probe took the PC's local time; the offset then is that of the
    // PC's zone at each item's own time.
    d_->offsetOfLocalZone = true;
    d_->source = QStringLiteral("import");
    QString error;
    const bool read = ReadWorkingCopy(
        path, [this](const ProbeRecord& r) { return AddRecord(r); },
        [this](const ProbeSpectrum& s) { return AddSpectrum(s); }, &error);
    const bool ok = read ? Commit() : false;
    if (!read) {
        if (!error.isEmpty())
            d_->Fail(error);
        const QString text = d_->error;
        d_->Rollback();
        d_->error = text;
    }
    if (records)
        *records = ok ? d_->records : AddCounts{};
    if (spectra)
        *spectra = ok ? d_->spectra : AddCounts{};
    d_->downloading = false;
    return ok;
}

}  // namespace kestrel::archive
