#include "archive/archive.h"

#include "archive/archive_import.h"
#include "archive/archive_schema.h"
#include "archive/archive_slices.h"
#include "archive/archive_time.h"
#include "archive/archive_values.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <vector>
#include <QVariant>

#include <cmath>
#include <map>
#include <utility>

namespace kestrel::archive {
namespace {

qint64 WholeSeconds(double probeTime)
{
    return qint64(std::llround(probeTime));
}

// Items without a valid time are in every range that is open at both ends.
QString RangeCondition(const TimeRange& range)
{
    const bool open = !range.from.isValid() && !range.to.isValid();
    return open ? QStringLiteral("(utc_s BETWEEN ? AND ? OR utc_s IS NULL)") : QStringLiteral("utc_s BETWEEN ? AND ?");
}

// A value flagged as out of range is left out of the chart.
int QuantityFlag(Quantity quantity)
{
    switch (quantity) {
    case Quantity::RnA: return kRnAOutOfRange;
    case Quantity::RnAC: return kRnACOutOfRange;
    case Quantity::Temperature: return kTemperatureOutOfRange;
    case Quantity::Humidity: return kHumidityOutOfRange;
    }
    return 0;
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
    "probe_time, utc_s, rn_a, rn_ac, temperature, humidity, n1, n2, n3, n4, hv, algorithm, flags");

// An item whose time field held no time has no UTC time.
QDateTime TimeOfRow(const QSqlQuery& q)
{
    return q.value(1).isNull() ? QDateTime() : ArchiveTime(q.value(0).toLongLong(), q.value(1).toLongLong());
}

ArchivedRecord RecordOfRow(const QSqlQuery& q)
{
    ArchivedRecord r;
    r.time = TimeOfRow(q);
    r.probeSeconds = q.value(0).toLongLong();
    r.rnA = ReadOptional<double>(q.value(2));
    r.rnAC = ReadOptional<double>(q.value(3));
    r.flags = q.value(12).toInt();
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
    s.time = TimeOfRow(q);
    s.probeSeconds = q.value(0).toLongLong();
    s.measuringTime = q.value(2).toInt();
    s.flags = q.value(4).toInt();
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

// An item is known by its probe, its probe time and this content.
const char* const kRecordMatch =
    "SELECT COUNT(*), COALESCE(MAX(rn_a IS ? AND rn_ac IS ? AND temperature IS ? AND humidity IS ? AND n1 IS ? "
    "AND n2 IS ? AND n3 IS ? AND n4 IS ? AND hv IS ? AND algorithm IS ?), 0) FROM records "
    "WHERE probe_id = ? AND probe_time = ?";
const char* const kRecordInsert =
    "INSERT INTO records (probe_id, probe_time, seq, download_id, utc_s, flags, rn_a, rn_ac, temperature, "
    "humidity, n1, n2, n3, n4, hv, algorithm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kSpectrumInsert =
    "INSERT INTO spectra (probe_id, probe_time, seq, download_id, utc_s, flags, measuring_time, channels) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kSpectrumMatch =
    "SELECT COUNT(*), COALESCE(MAX(measuring_time IS ? AND channels IS ?), 0) FROM spectra "
    "WHERE probe_id = ? AND probe_time = ?";

QVariantList RecordContent(const ProbeRecord& record, int linkBaud)
{
    const RecordMeaning meaning = MeaningOf(record, linkBaud);
    QVariantList content{Optional(meaning.rnA), Optional(meaning.rnAC), int(record.T), int(record.H)};
    for (const int32_t n : record.N)
        content << qint64(n);
    content << int(record.HV) << int(record.Alg);
    return content;
}

QVariantList SpectrumContent(const ProbeSpectrum& spectrum)
{
    const QByteArray channels(reinterpret_cast<const char*>(spectrum.channels.data()),
                              qsizetype(spectrum.channels.size()));
    return {int(spectrum.measuringTime), channels};
}

QString OffsetSourceName(OffsetSource source)
{
    switch (source) {
    case OffsetSource::Measured: return QStringLiteral("measured");
    case OffsetSource::Given: return QStringLiteral("given");
    case OffsetSource::LastMeasured: return QStringLiteral("last-measured");
    case OffsetSource::PcClock: break;
    }
    return QStringLiteral("pc");
}

}  // namespace

ClockOffset MeasureClockOffset(double probeSeconds, const QDateTime& pcUtc)
{
    constexpr double kQuarterHour = 900;
    const double difference = probeSeconds + double(kProbeEpochUtc) - double(pcUtc.toMSecsSinceEpoch()) / 1000.0;
    const double offset = std::round(difference / kQuarterHour) * kQuarterHour;
    return {int(offset), OffsetSource::Measured, difference - offset};
}

QString ArchivePath(const DataDirectory& dataDirectory)
{
    return dataDirectory.ArchiveDirectory() + QStringLiteral("/archive.sqlite");
}

struct Archive::Impl {
    QString name = NewConnectionName("file");
    QString path;
    Failure error;
    bool open = false;
    bool inTransaction = false;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared;

    // The current download.
    bool downloading = false;
    ProbeIdentity probe;
    qint64 downloadedAtUtc = 0;
    int pcOffset = 0;       // the PC's UTC offset at the download
    ClockOffset clock;      // the probe clock's, which converts its times
    QString source = QStringLiteral("probe");
    qint64 probeId = -1, downloadId = -1;
    AddCounts records, spectra;
    QStringList refusals;

    QSqlDatabase Db() const { return QSqlDatabase::database(name, false); }

    bool Fail(const QString& text)
    {
        error = Failure::Of(FailureSource::Archive,
                            QStringLiteral("Archive %1: %2").arg(QDir::toNativeSeparators(path), text));
        return false;
    }
    bool Fail(const QSqlQuery& query) { return Fail(DescribeSqlError(query.lastError())); }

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
                                          "device_code, firmware, source, pc_offset_s, clock_drift_s, link_baud, "
                                          "offset_source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {probeId, downloadedAtUtc, clock.seconds, Text(probe.deviceCode), Text(probe.firmware),
                            source, pcOffset, Optional(clock.drift),
                            probe.linkBaud > 0 ? QVariant(probe.linkBaud) : QVariant(), OffsetSourceName(clock.source)});
        if (!q)
            return false;
        downloadId = q->lastInsertId().toLongLong();
        return true;
    }

    // A fixed-offset clock: a time that repeats or is skipped in the PC's
    // wall time at a daylight-saving change is an ordinary time here.
    QVariant UtcOf(qint64 probeSeconds, int flags) const
    {
        if (flags & kTimeInvalid)
            return QVariant(QMetaType::fromType<qint64>());
        return probeSeconds + kProbeEpochUtc - clock.seconds;
    }

    // The statements of every item, looked up once per connection.
    QSqlQuery* Statement(QSqlQuery** cached, const QString& sql)
    {
        if (!*cached)
            *cached = Prepared(sql);
        return *cached;
    }
    QSqlQuery* recordMatch = nullptr;
    QSqlQuery* recordInsert = nullptr;
    QSqlQuery* spectrumMatch = nullptr;
    QSqlQuery* spectrumInsert = nullptr;

    // How many items the probe time already has, and whether one of them
    // holds exactly this content.
    bool Match(QSqlQuery* statement, qint64 probeTime, const QVariantList& content, qint64* existing, bool* same)
    {
        QVariantList values = content;
        values << probeId << probeTime;
        QSqlQuery* q = Run(statement, values);
        if (!q)
            return false;
        q->next();
        *existing = q->value(0).toLongLong();
        *same = q->value(1).toLongLong() > 0;
        q->finish();
        return true;
    }

    // Identical content adds nothing; other content at a known probe time
    // is kept beside what is there, and both are marked as conflicting.
    bool InsertItem(const char* table, QSqlQuery* match, QSqlQuery* insert, qint64 probeTime, int flags,
                    const QVariantList& content, AddCounts* counts)
    {
        return InsertItemAt(table, match, insert, probeTime, UtcOf(probeTime, flags), flags, content, counts);
    }

    // Downloading the same memory again is the common case (a probe is
    // read many times before it is cleared): the comparison comes first.
    bool InsertItemAt(const char* table, QSqlQuery* match, QSqlQuery* insert, qint64 probeTime, const QVariant& utc,
                      int flags, const QVariantList& content, AddCounts* counts)
    {
        qint64 existing = 0;
        bool same = false;
        if (!match || !insert || !Match(match, probeTime, content, &existing, &same))
            return false;
        if (same) {
            ++counts->known;
            return true;
        }
        if (existing > 0)
            flags |= kConflict;
        QVariantList values{probeId, probeTime, existing, downloadId, utc, flags};
        values += content;
        if (!Run(insert, values))
            return false;
        if (existing > 0 && !MarkConflict(table, probeTime))
            return false;
        ++counts->added;
        counts->conflicting += existing > 0 ? 1 : 0;
        counts->invalidTime += (flags & kTimeInvalid) ? 1 : 0;
        counts->flaggedValues += (flags & kValueOutOfRange) ? 1 : 0;
        return true;
    }

    bool MarkConflict(const char* table, qint64 probeTime)
    {
        return Run(QStringLiteral("UPDATE %1 SET flags = flags | %2 WHERE probe_id = ? AND probe_time = ?")
                       .arg(QLatin1String(table))
                       .arg(int(kConflict)),
                   {probeId, probeTime})
            != nullptr;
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
    int ImportBaud(const QString& path, const QString& serial, int given, Archive& archive);
    ClockOffset ImportOffset(const QString& serial, std::optional<int> given, Archive& archive);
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
        return d_->Fail(DescribeSqlError(db.lastError()));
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
const Failure& Archive::LastFailure() const { return d_->error; }
QString Archive::ConnectionName() const { return d_->name; }
QString Archive::FilePath() const { return d_->path; }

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
    d_->pcOffset = downloadedAt.offsetFromUtc();
    d_->clock = {d_->pcOffset, OffsetSource::PcClock, std::nullopt};
    d_->source = QStringLiteral("probe");
    d_->probeId = d_->downloadId = -1;
    d_->records = d_->spectra = {};
    return true;
}

void Archive::SetClockOffset(const ClockOffset& offset)
{
    d_->clock = offset;
}

bool Archive::AddRecord(const ProbeRecord& record)
{
    if (!d_->EnsureDownloadRow())
        return false;
    const qint64 probeTime = WholeSeconds(record.time);
    const RecordMeaning meaning = MeaningOf(record, d_->probe.linkBaud);
    static const QString match = QString::fromLatin1(kRecordMatch);
    static const QString insert = QString::fromLatin1(kRecordInsert);
    return d_->InsertItem("records", d_->Statement(&d_->recordMatch, match), d_->Statement(&d_->recordInsert, insert),
                          probeTime, meaning.flags, RecordContent(record, d_->probe.linkBaud), &d_->records);
}

bool Archive::AddSpectrum(const ProbeSpectrum& spectrum)
{
    if (!d_->EnsureDownloadRow())
        return false;
    const qint64 probeTime = WholeSeconds(spectrum.time);
    static const QString match = QString::fromLatin1(kSpectrumMatch);
    static const QString insert = QString::fromLatin1(kSpectrumInsert);
    return d_->InsertItem("spectra", d_->Statement(&d_->spectrumMatch, match),
                          d_->Statement(&d_->spectrumInsert, insert), probeTime,
                          spectrum.timeInvalid ? int(kTimeInvalid) : 0,
                          SpectrumContent(spectrum), &d_->spectra);
}

namespace {

// An item read back from the archive's own formats keeps its UTC time and
// flags; whether it conflicts is decided anew.
QVariant UtcOfArchived(const QDateTime& time)
{
    return time.isValid() ? QVariant(time.toSecsSinceEpoch()) : QVariant(QMetaType::fromType<qint64>());
}

int FlagsOfArchived(int flags, const QDateTime& time)
{
    return (flags & ~kConflict) | (time.isValid() ? 0 : kTimeInvalid);
}

}  // namespace

bool Archive::AddArchivedRecord(const ArchivedRecord& r)
{
    if (!d_->EnsureDownloadRow())
        return false;
    QVariantList content{Optional(r.rnA), Optional(r.rnAC), r.temperature, r.humidity};
    for (const qint64 n : r.pulses)
        content << n;
    content << r.hv << r.algorithm;
    const int flags = FlagsOfArchived(r.flags, r.time);
    return d_->InsertItemAt("records", d_->Statement(&d_->recordMatch, QString::fromLatin1(kRecordMatch)),
                            d_->Statement(&d_->recordInsert, QString::fromLatin1(kRecordInsert)), r.probeSeconds, UtcOfArchived(r.time),
                            flags, content, &d_->records);
}

bool Archive::AddArchivedSpectrum(const ArchivedSpectrum& s)
{
    if (!d_->EnsureDownloadRow())
        return false;
    const QByteArray channels(reinterpret_cast<const char*>(s.channels.data()), qsizetype(s.channels.size()));
    return d_->InsertItemAt("spectra", d_->Statement(&d_->spectrumMatch, QString::fromLatin1(kSpectrumMatch)),
                            d_->Statement(&d_->spectrumInsert, QString::fromLatin1(kSpectrumInsert)), s.probeSeconds, UtcOfArchived(s.time),
                            FlagsOfArchived(s.flags, s.time), {s.measuringTime, channels}, &d_->spectra);
}

bool Archive::BeginFileImport(const QString& serial)
{
    if (!BeginDownload({serial, {}, {}, 0}, QDateTime::currentDateTime()))
        return false;
    d_->source = QStringLiteral("import-file");
    return true;
}

void Archive::CountRefused(bool spectra)
{
    ++(spectra ? d_->spectra : d_->records).refused;
}

bool Archive::Commit()
{
    if (!d_->inTransaction)
        return true;
    if (d_->Exec(QStringLiteral("COMMIT"))) {
        d_->inTransaction = false;
        return true;
    }
    const Failure error = d_->error;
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
QStringList Archive::ImportRefusals() const { return d_->refusals; }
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
        const Failure error = d_->error;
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
                                          "AND utc_s IS NOT NULL ORDER BY utc_s %1 LIMIT 1").arg(last ? "DESC" : "ASC"),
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
                                 "(SELECT COUNT(*) FROM spectra WHERE spectra.probe_id = probes.id), "
                                 "(SELECT COUNT(*) FROM records WHERE records.probe_id = probes.id AND utc_s IS NULL) + "
                                 "(SELECT COUNT(*) FROM spectra WHERE spectra.probe_id = probes.id AND utc_s IS NULL), "
                                 "(SELECT COUNT(*) FROM records WHERE records.probe_id = probes.id AND flags & 2) + "
                                 "(SELECT COUNT(*) FROM spectra WHERE spectra.probe_id = probes.id AND flags & 2) "
                                 "FROM probes ")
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
        probe.invalidTimes = query.value(6).toLongLong();
        probe.conflicts = query.value(7).toLongLong();
        if (!d_->FirstAndLast(query.value(0).toLongLong(), &probe))
            return {};
        probes.append(probe);
    }
    return probes;
}

bool Archive::ProbeSpan(const QString& serial, ArchivedProbe* probe, bool* found)
{
    *found = false;
    if (!d_->open)
        return false;
    QSqlQuery* q = d_->Run(QStringLiteral("SELECT id, serial, device_code, firmware FROM probes WHERE serial = ?"), {serial});
    if (!q)
        return false;
    if (!q->next())
        return true;
    const qint64 id = q->value(0).toLongLong();
    probe->identity = {q->value(1).toString(), q->value(2).toString(), q->value(3).toString()};
    q->finish();
    *found = true;
    return d_->FirstAndLast(id, probe);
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
                                                          "ORDER BY utc_s, seq"),
                                     serial, range, RecordOfRow, visit);
}

bool Archive::ForEachRecordValues(const QString& serial, const TimeRange& range,
                                  const std::function<bool(const RecordValues&)>& visit)
{
    return d_->open
        && d_->Visit<RecordValues>(QStringLiteral("SELECT %1 FROM records WHERE probe_id = ? AND utc_s BETWEEN ? AND ? "
                                                  "ORDER BY utc_s, seq")
                                       .arg(QLatin1String(kRecordValuesColumns)),
                                   serial, range, RecordValuesOfRow, visit);
}

bool Archive::ForEachUntimedRecord(const QString& serial, const std::function<bool(const ArchivedRecord&)>& visit)
{
    return d_->open
        && d_->Visit<ArchivedRecord>(QStringLiteral("SELECT ") + kRecordColumns
                                         + QStringLiteral(" FROM records WHERE probe_id = ? AND utc_s IS NULL "
                                                          "AND ? <= ? ORDER BY probe_time, seq"),
                                     serial, {}, RecordOfRow, visit);
}

bool Archive::ForEachUntimedSpectrum(const QString& serial,
                                     const std::function<bool(const ArchivedSpectrum&)>& visit)
{
    return d_->open
        && d_->Visit<ArchivedSpectrum>(QStringLiteral("SELECT probe_time, utc_s, measuring_time, channels, flags "
                                                      "FROM spectra WHERE probe_id = ? AND utc_s IS NULL AND ? <= ? "
                                                      "ORDER BY probe_time, seq"),
                                       serial, {}, SpectrumOfRow, visit);
}

std::optional<int> Archive::LastMeasuredOffset(const QString& serial)
{
    QSqlQuery* q = d_->open ? d_->Run(QStringLiteral("SELECT d.utc_offset_s FROM downloads d JOIN probes p ON p.id = "
                                                     "d.probe_id WHERE p.serial = ? AND d.offset_source = 'measured' "
                                                     "ORDER BY d.id DESC LIMIT 1"),
                                      {serial})
                            : nullptr;
    std::optional<int> offset;
    if (q && q->next())
        offset = q->value(0).toInt();
    if (q)
        q->finish();
    return offset;
}

int Archive::LastLinkBaud(const QString& serial)
{
    QSqlQuery* q = d_->open ? d_->Run(QStringLiteral("SELECT d.link_baud FROM downloads d JOIN probes p ON p.id = "
                                                     "d.probe_id WHERE p.serial = ? AND d.link_baud IS NOT NULL "
                                                     "ORDER BY d.id DESC LIMIT 1"),
                                      {serial})
                            : nullptr;
    int baud = 0;
    if (q && q->next())
        baud = q->value(0).toInt();
    if (q)
        q->finish();
    return baud;
}

bool Archive::ForEachSpectrum(const QString& serial, const TimeRange& range,
                              const std::function<bool(const ArchivedSpectrum&)>& visit)
{
    return d_->open
        && d_->Visit<ArchivedSpectrum>(QStringLiteral("SELECT probe_time, utc_s, measuring_time, channels, flags "
                                                      "FROM spectra WHERE probe_id = ? AND utc_s BETWEEN ? AND ? "
                                                      "ORDER BY utc_s, seq"),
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
                                           "WHERE probe_id = ? AND utc_s BETWEEN ? AND ? AND %2 IS NOT NULL AND flags & %3 = 0 "
                                           "GROUP BY slot")
                                .arg(QLatin1String(aggregate), column)
                                .arg(QuantityFlag(quantity));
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
        if (!d_->open || !d_->QueryRange(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE probe_id = ? AND %2")
                                                        .arg(QLatin1String(tables[i]), RangeCondition(range)),
                                         serial, range, &query))
            return false;
        *counts[i] = query.next() ? query.value(0).toLongLong() : 0;
    }
    return true;
}

bool Archive::HoldsRecord(const ProbeIdentity& probe, const ProbeRecord& record, bool* holds)
{
    *holds = false;
    qint64 probeId = -1;
    if (!d_->open || !d_->ProbeId(probe.serial, &probeId))
        return false;
    if (probeId < 0)
        return true;
    const qint64 downloading = std::exchange(d_->probeId, probeId);
    qint64 existing = 0;
    const bool matched = d_->Match(d_->Prepared(QString::fromLatin1(kRecordMatch)), WholeSeconds(record.time),
                                   RecordContent(record, probe.linkBaud), &existing, holds);
    d_->probeId = downloading;
    return matched;
}

bool Archive::CountLacking(const QString& workingCopy, qint64* records, qint64* spectra)
{
    *records = *spectra = 0;
    const QString serial = SerialOfWorkingCopy(workingCopy);
    if (!d_->open || serial.isEmpty())
        return d_->Fail(QStringLiteral("not open"));
    qint64 probeId = -1;
    if (!d_->ProbeId(serial, &probeId))
        return false;
    const int baud = LastLinkBaud(serial);
    // Read-only: the probe's row is never created here, and a lookup of an
    // unknown probe finds nothing.
    const qint64 downloading = std::exchange(d_->probeId, probeId);
    const auto lacks = [this](const char* sql, qint64 probeTime, const QVariantList& content, bool* lacking) {
        qint64 existing = 0;
        bool same = false;
        if (!d_->Match(d_->Prepared(QString::fromLatin1(sql)), probeTime, content, &existing, &same))
            return false;
        *lacking = !same;
        return true;
    };
    QString error;
    const bool read = ReadWorkingCopy(
        workingCopy,
        [&](const ProbeRecord& r) {
            bool lacking = true;
            if (!lacks(kRecordMatch, WholeSeconds(r.time), RecordContent(r, baud), &lacking))
                return false;
            *records += lacking ? 1 : 0;
            return true;
        },
        [&](const ProbeSpectrum& s) {
            bool lacking = true;
            if (!lacks(kSpectrumMatch, WholeSeconds(s.time), SpectrumContent(s), &lacking))
                return false;
            *spectra += lacking ? 1 : 0;
            return true;
        },
        &error);
    d_->probeId = downloading;
    return read || (error.isEmpty() ? false : d_->Fail(error));
}

bool Archive::CountMethods(const QString& serial, const TimeRange& range, MethodCounts* counts)
{
    *counts = {};
    QSqlQuery query(d_->Db());
    if (!d_->open
        || !d_->QueryRange(QStringLiteral("SELECT COALESCE(SUM(rn_a IS NOT NULL AND rn_ac IS NULL), 0), "
                                          "COALESCE(SUM(rn_ac IS NOT NULL AND rn_a IS NULL), 0), "
                                          "COALESCE(SUM(rn_a IS NOT NULL AND rn_ac IS NOT NULL), 0) FROM records "
                                          "WHERE probe_id = ? AND utc_s BETWEEN ? AND ?"),
                           serial, range, &query))
        return false;
    if (query.next())
        *counts = {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()};
    return true;
}

qint64 Archive::TypicalInterval(const QString& serial, const TimeRange& range)
{
    QSqlQuery query(d_->Db());
    if (!d_->open
        || !d_->QueryRange(QStringLiteral("SELECT utc_s FROM records WHERE probe_id = ? AND utc_s BETWEEN ? AND ? "
                                          "ORDER BY utc_s LIMIT 1001"),
                           serial, range, &query))
        return 0;
    std::vector<qint64> steps;
    qint64 previous = 0;
    for (bool first = true; query.next(); first = false) {
        const qint64 t = query.value(0).toLongLong();
        if (!first)
            steps.push_back(t - previous);
        previous = t;
    }
    if (steps.empty())
        return 0;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return steps[steps.size() / 2];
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
        QSqlQuery* q = d_->Run(QStringLiteral("DELETE FROM %1 WHERE probe_id = ? AND %2")
                                   .arg(QLatin1String(table), RangeCondition(range)),
                               {id, from, to});
        if (!q) {
            const Failure error = d_->error;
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

// A working copy's records carry one method when the probe was linked at
// 19200: known from the probe's last download, or certain when one record
// says method AC (a probe at 115200 stores no method byte).
int Archive::Impl::ImportBaud(const QString& path, const QString& serial, int given, Archive& archive)
{
    if (given > 0)
        return given;
    if (const int known = archive.LastLinkBaud(serial))
        return known;
    bool methodAc = false;
    QString ignored;
    ReadWorkingCopy(
        path, [&methodAc](const ProbeRecord& r) { methodAc = methodAc || r.Alg == 1; return !methodAc; },
        [](const ProbeSpectrum&) { return false; }, &ignored);
    return methodAc ? 19200 : 0;
}

ClockOffset Archive::Impl::ImportOffset(const QString& serial, std::optional<int> given, Archive& archive)
{
    if (given)
        return {*given, OffsetSource::Given, std::nullopt};
    if (const std::optional<int> last = archive.LastMeasuredOffset(serial))
        return {*last, OffsetSource::LastMeasured, std::nullopt};
    return {QDateTime::currentDateTime().offsetFromUtc(), OffsetSource::PcClock, std::nullopt};
}

bool Archive::ImportWorkingCopy(const QString& path, AddCounts* records, AddCounts* spectra,
                                std::optional<int> offset, ClockOffset* used, int linkBaud)
{
    const QString serial = SerialOfWorkingCopy(path);
    if (serial.isEmpty())
        return d_->Fail(QStringLiteral("%1 is not named SN_<serial>.MDB").arg(QDir::toNativeSeparators(path)));
    if (!d_->open)
        return d_->Fail(QStringLiteral("not open"));
    const int baud = d_->ImportBaud(path, serial, linkBaud, *this);
    const ClockOffset clock = d_->ImportOffset(serial, offset, *this);
    if (!BeginDownload({serial, {}, {}, baud}, QDateTime::currentDateTime()))
        return false;
    SetClockOffset(clock);
    if (used)
        *used = clock;
    d_->source = QStringLiteral("import");
    QString error;
    WorkingCopyRefusals refused;
    const bool read = ReadWorkingCopy(
        path, [this](const ProbeRecord& r) { return AddRecord(r); },
        [this](const ProbeSpectrum& s) { return AddSpectrum(s); }, &error, &refused);
    const bool ok = read ? Commit() : false;
    if (!read) {
        if (!error.isEmpty())
            d_->Fail(error);
        const Failure text = d_->error;
        d_->Rollback();
        d_->error = text;
    }
    d_->records.refused = refused.records;
    d_->spectra.refused = refused.spectra;
    d_->refusals = refused.reasons;
    if (records)
        *records = ok ? d_->records : AddCounts{};
    if (spectra)
        *spectra = ok ? d_->spectra : AddCounts{};
    d_->downloading = false;
    return ok;
}

}  // namespace kestrel::archive
