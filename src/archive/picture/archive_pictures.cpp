/*
 * Turns a probe's archived records into history charts, spectrum charts and PDF reports. Every
 * path first resolves the requested range, taking any open end from the probe's archived span.
 * History charts stream the records into a column thinner, split into time slices read in parallel
 * and merged in order. Reports build one room per probe or measurement: the calibration in force,
 * plus statistics streamed from the records. Rooms are written only when each has counted records,
 * and then in a fixed order: reserve an identifier, write the PDF, store its hash, undoing the
 * reservation or the file when a later step fails.
 */
#include "archive/picture/archive_pictures.h"

#include "archive/archive_slices.h"
#include "archive/archive_summary.h"
#include "archive/issued_reports.h"
#include "archive/picture/spectrum_chart.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <vector>

namespace kestrel::picture {


// Only an invalid end is taken from the probe's first or last record; a valid end is kept even if
// it lies outside the archived span. When the probe cannot be found, `error` carries the archive's
// failure text, or, if that is empty, a message that the archive holds no such probe.
bool ResolveRange(archive::Archive& archive, const QString& serial, archive::TimeRange* range,
                  archive::ProbeIdentity* identity, QString* error)
{
    archive::ArchivedProbe probe;
    bool found = false;
    if (archive.ProbeSpan(serial, &probe, &found) && found) {
        if (!range->from.isValid())
            range->from = probe.firstRecord;
        if (!range->to.isValid())
            range->to = probe.lastRecord;
        if (identity)
            *identity = probe.identity;
        return true;
    }
    *error = archive.LastFailure().Text().isEmpty() ? QStringLiteral("the archive holds no probe %1").arg(serial)
                                           : archive.LastFailure().Text();
    return false;
}

// The method is the one asked, else the archive's default for the counts, else A. It is refused
// only when a method was asked, the records carry a default one, and none carry the asked one. For
// example, asking for AC on a range of only A records fails and names AC and A.
bool ResolveMethod(archive::Archive& archive, const QString& serial, const archive::TimeRange& range,
                   std::optional<archive::RadonMethod> asked, archive::RadonMethod* method, QString* error)
{
    archive::MethodCounts counts;
    if (!archive.CountMethods(serial, range, &counts)) {
        *error = archive.LastFailure().Text();
        return false;
    }
    const std::optional<archive::RadonMethod> carried = archive::DefaultMethod(counts);
    *method = asked.value_or(carried.value_or(archive::RadonMethod::A));
    if (!asked || !carried || counts.Carrying(*asked) > 0)
        return true;
    *error = QStringLiteral("the range holds no record of method %1: its records carry method %2 only")
                 .arg(archive::MethodName(*asked), archive::MethodName(*carried));
    return false;
}

namespace {

// Each end with the UTC offset it is read in, as the report gives its times.
QString PeriodTitle(const QString& serial, const archive::TimeRange& range)
{
    // Minutes, then the offset text of the instant's own UTC offset.
    const auto stamp = [](const QDateTime& t) {
        return QStringLiteral("%1 UTC%2").arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                             archive::OffsetText(t.offsetFromUtc()));
    };
    return QStringLiteral("%1   %2 – %3").arg(serial, stamp(range.from), stamp(range.to));
}

}  // namespace

// Same as the overload with marks, with no reference line and no shading.
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request, Drawing* drawing, QString* error,
                         QSizeF size)
{
    return ArchiveHistoryChart(archive, request, ChartMarks{}, drawing, error, size);
}

// Asks for the request's own method; the wrongMethod flag is read into a local and dropped, so the
// caller sees only the error.
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request, const ChartMarks& marks,
                         Drawing* drawing, QString* error, QSizeF size)
{
    bool wrongMethod = false;
    return ArchiveHistoryChart(archive, request, request.method, marks, drawing, error, &wrongMethod, size);
}

// All four series are thinned over the same range into the same number of columns, so their
// columns line up.
ThinnedHistory::ThinnedHistory(const archive::TimeRange& range, int columns, archive::ConcentrationUnit unit)
    : a(range.from, range.to, columns), ac(range.from, range.to, columns), temperature(range.from, range.to, columns),
      humidity(range.from, range.to, columns), unit(unit)
{
}

// The method counts take every record, even one whose value is flagged out of range. A flag keeps
// only that value out of its own series, and temperature and humidity are added whatever the radon
// values hold.
void ThinnedHistory::Add(const archive::RecordValues& r)
{
    counts.Add(r.rnA.has_value(), r.rnAC.has_value());
    if (r.rnA && !(r.flags & archive::kRnAOutOfRange))
        a.Add(r.utcSeconds, r.offsetSeconds, archive::ToUnit(*r.rnA, unit));
    if (r.rnAC && !(r.flags & archive::kRnACOutOfRange))
        ac.Add(r.utcSeconds, r.offsetSeconds, archive::ToUnit(*r.rnAC, unit));
    if (!(r.flags & archive::kTemperatureOutOfRange))
        temperature.Add(r.utcSeconds, r.offsetSeconds, r.temperature);
    if (!(r.flags & archive::kHumidityOutOfRange))
        humidity.Add(r.utcSeconds, r.offsetSeconds, r.humidity);
}

// `later` must cover time after this one's records, since each series merges as the continuation;
// the method counts are simply summed.
void ThinnedHistory::Merge(const ThinnedHistory& later)
{
    a.Merge(later.a);
    ac.Merge(later.ac);
    temperature.Merge(later.temperature);
    humidity.Merge(later.humidity);
    counts.onlyA += later.counts.onlyA;
    counts.onlyAC += later.counts.onlyAC;
    counts.both += later.counts.both;
}

// Between one and four readers: eight hardware threads give 4, and a reported 0 gives 1.
int HistoryReaders()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

bool ThinHistory(archive::Archive& archive, const QString& serial, const archive::TimeRange& range, int readers,
                 ThinnedHistory* thinned, QString* error)
{
    const auto add = [](ThinnedHistory* into) {
        return [into](const archive::RecordValues& r) {
            into->Add(r);
            return true;
        };
    };
    // With one reader the records go straight into `thinned`.
    if (readers <= 1) {
        if (archive.ForEachRecordValues(serial, range, add(thinned)))
            return true;
        *error = archive.LastFailure().Text();
        return false;
    }
    // Each later slice of time fills a thinner of its own, taken in after the earlier ones.
    std::vector<ThinnedHistory> later(size_t(readers - 1), *thinned);
    QVector<archive::RecordValuesVisitor> visitors{add(thinned)};
    for (ThinnedHistory& part : later)
        visitors.append(add(&part));
    if (!archive::ForEachRecordValuesInSlices(archive, serial, range, visitors, error))
        return false;
    for (const ThinnedHistory& part : later)
        thinned->Merge(part);
    return true;
}

// wrongMethod is cleared first, so it is true only for the method refusal and not for a read
// failure. The method check reuses the counts gathered while thinning rather than a second archive
// query.
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request,
                         std::optional<archive::RadonMethod> asked, const ChartMarks& marks, Drawing* drawing,
                         QString* error, bool* wrongMethod, QSizeF size)
{
    *wrongMethod = false;
    archive::TimeRange range = request.range;
    if (!ResolveRange(archive, request.serial, &range, nullptr, error))
        return false;
    const int columns = HistoryColumns(size);
    ThinnedHistory thinned(range, columns, request.unit);
    if (!ThinHistory(archive, request.serial, range, HistoryReaders(), &thinned, error))
        return false;
    const std::optional<archive::RadonMethod> carried = archive::DefaultMethod(thinned.counts);
    const archive::RadonMethod method = asked.value_or(carried.value_or(archive::RadonMethod::A));
    if (asked && carried && thinned.counts.Carrying(*asked) == 0) {
        *wrongMethod = true;
        *error = QStringLiteral("the range holds no record of method %1: its records carry method %2 only")
                     .arg(archive::MethodName(*asked), archive::MethodName(*carried));
        return false;
    }
    HistoryChartData data = HistoryFrame(range.from, range.to, method, request.unit, request.language);
    data.title = PeriodTitle(request.serial, range);
    // Series 0 is the radon of the chosen method, series 1 is temperature and series 2 is
    // humidity.
    data.series[0].columns = (method == archive::RadonMethod::AC ? thinned.ac : thinned.a).Columns();
    data.series[1].columns = thinned.temperature.Columns();
    data.series[2].columns = thinned.humidity.Columns();
    if (marks.referenceBqPerM3)
        data.reference = archive::ToUnit(*marks.referenceBqPerM3, request.unit);
    data.shadeUntil = marks.shadeUntil;
    // Twice the typical record interval, for example 600 seconds for records every 300 seconds.
    data.gapSeconds = 2 * archive.TypicalInterval(request.serial, range);
    *drawing = DrawHistoryChart(data, size);
    return true;
}

// The resolved range serves only the title; the spectra are read over the range as requested.
bool ArchiveSpectrumChart(archive::Archive& archive, const ChartRequest& request, Drawing* drawing, QString* error)
{
    archive::TimeRange range = request.range;
    if (!ResolveRange(archive, request.serial, &range, nullptr, error))
        return false;
    SpectrumChartData data;
    SpectrumSeries& sum = data.series.emplace_back();
    int spectra = 0;
    const bool ok = archive.ForEachSpectrum(request.serial, request.range, [&](const archive::ArchivedSpectrum& s) {
        // Each spectrum is added to the single summed series channel by channel.
        for (size_t c = 0; c < s.channels.size(); ++c)
            sum.counts[c] += s.channels[c];
        ++spectra;
        return true;
    });
    if (!ok) {
        *error = archive.LastFailure().Text();
        return false;
    }
    data.title = QStringLiteral("%1   (%2 spectra)").arg(PeriodTitle(request.serial, range)).arg(spectra);
    *drawing = DrawSpectrumChart(data);
    return true;
}

namespace {

// The room's figures streamed from the archive: only the reduced records
// are kept, so a year of one-minute records stays small.
bool BuildRoom(archive::Archive& archive, const ReportRequest& report, ReportRoom* room, QString* error)
{
    room->probe = report.probe;
    room->measurement = report.measurement;
    room->calibration = report.calibration;
    room->laterCalibration = report.laterCalibration;
    room->from = report.from;
    room->to = report.to;
    // The statistics options are built from the request and the room's start.
    archive::StatisticsBuilder builder(RoomOptions(report, report.from));
    const bool read = archive.ForEachRecordValues(report.probe.serial, archive::TimeRange{report.from, report.to},
                                            [&builder](const archive::RecordValues& r) {
                                                builder.Add(r);
                                                return true;
                                            });
    if (!read) {
        *error = archive.LastFailure().Text();
        return false;
    }
    // The statistics and the reduced samples are taken from the builder only after every record
    // has been added.
    room->stats = builder.Finish();
    room->samples = builder.Samples();
    return true;
}

// The probe's calibration in force at `from` (the date of its own offset).
bool FindCalibration(archive::Archive& archive, const QString& serial, const QDateTime& from, ReportRequest* report,
                     QString* error)
{
    archive::MeasurementBook book(archive);
    // The day is `from`'s date in its own offset. For example, 2026-02-02T00:30+01:00 is looked up
    // as 2026-02-02, although in UTC it is still the 1st.
    if (book.CalibrationInForce(serial, from.date(), &report->calibration, &report->laterCalibration))
        return true;
    *error = book.LastFailure().Text();
    return false;
}

// Measurement ids follow room order. Serials are listed once each, in the order first met, so two
// rooms of one probe give one serial.
archive::IssuedReport IssuedOf(const QVector<ReportRoom>& rooms, const QDateTime& created)
{
    archive::IssuedReport issued{ReportIdentifier(rooms, created), created, {}, {}, {}};
    for (const ReportRoom& room : rooms) {
        if (room.measurement)
            issued.measurements.append(room.measurement->id);
        if (!issued.serials.contains(room.probe.serial))
            issued.serials.append(room.probe.serial);
    }
    return issued;
}

// Every report the archive issues is entered in it under an identifier no
// other report has, with the SHA-256 of the file as written.
bool IssueReport(archive::Archive& archive, const QVector<ReportRoom>& rooms, ReportRequest report,
                 const QString& path, QString* error)
{
    // The creation time must be fixed before reserving, because the identifier is derived from the
    // rooms and this time.
    if (!report.created.isValid())
        report.created = QDateTime::currentDateTime();
    archive::IssuedReports issued(archive);
    const std::optional<QString> identifier = issued.Reserve(IssuedOf(rooms, report.created));
    if (!identifier) {
        *error = issued.LastFailure().Text();
        return false;
    }
    report.identifier = *identifier;
    QString sha256;
    if (!WriteReportPdf(rooms, report, path, error, &sha256)) {
        // The reservation is given back so that an unwritten report keeps no entry.
        issued.Drop(*identifier);
        return false;
    }
    if (issued.SetHash(*identifier, sha256))
        return true;
    *error = issued.LastFailure().Text();
    QFile::remove(path);  // a report the archive cannot vouch for is not handed out
    return false;
}

ReportOutcome WriteRooms(archive::Archive& archive, const QVector<ReportRoom>& rooms, const ReportRequest& report,
                         const QString& path, QString* error)
{
    // Every room is checked before anything is reserved or written; the first with no counted
    // record stops the report with NoRecords.
    for (const ReportRoom& room : rooms) {
        if (room.stats.count == 0) {
            *error = QStringLiteral("%1 %2 – %3: ").arg(room.probe.serial, room.from.toString(Qt::ISODate),
                                                        room.to.toString(Qt::ISODate));
            // Records that are there but cannot be told apart are no "no record".
            *error += room.stats.conflicts > 0
                ? QStringLiteral("every record of method %1 in the period shares its probe time with a record of "
                                 "other values (%2 records at %3 probe times: the clock was set back or the probe "
                                 "restarted), so none can be counted; archive records lists them")
                      .arg(archive::MethodName(room.stats.method))
                      .arg(room.stats.conflicts)
                      .arg(room.stats.conflictTimes)
                : QStringLiteral("no record of method %1 in the period").arg(archive::MethodName(room.stats.method));
            return ReportOutcome::NoRecords;
        }
    }
    return IssueReport(archive, rooms, report, path, error) ? ReportOutcome::Written : ReportOutcome::Failed;
}

}  // namespace

// The calibration is looked up at the resolved start, so an open start uses the date of the
// probe's first record.
ReportOutcome ArchiveReport(archive::Archive& archive, const ChartRequest& request, ReportRequest report,
                            const QString& path, QString* error)
{
    archive::TimeRange range = request.range;
    if (!ResolveRange(archive, request.serial, &range, &report.probe, error))
        return ReportOutcome::Failed;
    report.from = range.from;
    report.to = range.to;
    report.method = request.method;
    report.unit = request.unit;
    report.language = request.language;
    if (!FindCalibration(archive, request.serial, range.from, &report, error))
        return ReportOutcome::Failed;
    ReportRoom room;
    if (!BuildRoom(archive, report, &room, error))
        return ReportOutcome::Failed;
    return WriteRooms(archive, {room}, report, path, error);
}

// Each measurement becomes one room over its own placement, and all rooms go into a single report.
ReportOutcome ArchiveMeasurementReport(archive::Archive& archive, const QVector<archive::Measurement>& measurements,
                                       ReportRequest report, bool sameMethod, const QString& path, QString* error)
{
    QVector<ReportRoom> rooms;
    for (const archive::Measurement& m : measurements) {
        ReportRequest one = report;
        one.measurement = m;
        one.from = m.from;
        one.to = m.to;
        // A negative discardHours in the report means each measurement's own value is used.
        one.discardHours = report.discardHours >= 0 ? report.discardHours : m.discardHours;
        if (!FindCalibration(archive, m.serial, m.from, &one, error))
            return ReportOutcome::Failed;
        archive::TimeRange range{m.from, m.to};
        if (!ResolveRange(archive, m.serial, &range, &one.probe, error))
            return ReportOutcome::Failed;
        // With sameMethod, every room keeps the report's method; otherwise each room takes the
        // default method of its own records.
        if (!sameMethod && !ResolveMethod(archive, m.serial, range, std::nullopt, &one.method, error))
            return ReportOutcome::Failed;
        ReportRoom room;
        if (!BuildRoom(archive, one, &room, error))
            return ReportOutcome::Failed;
        rooms.append(room);
    }
    // The shared report is passed without the per-room fields, which travel in the rooms.
    return WriteRooms(archive, rooms, report, path, error);
}

}  // namespace kestrel::picture
