/*
 * Turns archived radon records into a PDF report: a one-room report when there is a single room,
 * or a survey of several rooms with a building conclusion. WriteReportPdf passes each room through
 * HarmlessRoom and rejects rooms without records. It then fixes one creation time and renders the
 * document three times: two throwaway passes learn the widest label and the page count, and the
 * last pass is hashed and saved whole. WriteDocument chooses WriteSingle or WriteSurvey. These
 * call the Write* helpers, which append headings, rows, paragraphs and drawings to one
 * ReportLayout that owns the page cursor `page.y`. Each room's verdict is computed once by
 * VerdictOf and reused by every section that needs it.
 */
#include "archive/picture/report_pdf.h"

#include "archive/picture/drawing.h"
#include "archive/picture/history_chart.h"
#include "archive/picture/report_formats.h"
#include "archive/picture/report_layout.h"
#include "archive/issued_reports.h"
#include "archive/report_texts.h"
#include "archive/text_safety.h"

#include <QBuffer>
#include <QLocale>
#include <QPageSize>
#include <QSaveFile>

#include <cmath>

namespace kestrel::picture {

using archive::Conclusion;
using archive::ReportStatistics;
using archive::ReportText;
using archive::TextId;

namespace {

// Days beyond which the daily table gives means of several days, so that a
// year stays within a few pages.
constexpr int kMostTableRows = 370;

// Device codes and firmware as the probe pads them: NULs, runs of spaces.
QString Clean(const QString& text)
{
    // A NUL is not whitespace to simplified(), so it is turned into a space first; "AB\0\0  12"
    // then collapses to "AB 12".
    QString out = text;
    out.replace(QChar(u'\0'), u' ');
    return out.simplified();
}

QString ConclusionText(const Formats& f, Conclusion c, double reference)
{
    // Any conclusion other than Below or Above reads as not decidable; the chosen text gets the
    // reference concentration as its argument.
    const TextId id = c == Conclusion::Below   ? TextId::ConclusionBelow
                      : c == Conclusion::Above ? TextId::ConclusionAbove
                                               : TextId::ConclusionNotDecidable;
    return f.Text(id).arg(f.Concentration(reference));
}

QString ShortConclusion(const Formats& f, Conclusion c)
{
    return f.Text(c == Conclusion::Below ? TextId::ShortBelow
                  : c == Conclusion::Above ? TextId::ShortAbove
                                           : TextId::ShortNotDecidable);
}

QString PurposeText(const Formats& f, archive::Purpose p)
{
    // Unspecified gives an empty string, which AddIfSet in MeasurementRows then drops, so no
    // Purpose row appears.
    switch (p) {
    case archive::Purpose::Screening:
        return f.Text(TextId::PurposeScreening);
    case archive::Purpose::LongTerm:
        return f.Text(TextId::PurposeLongTerm);
    case archive::Purpose::PostMitigation:
        return f.Text(TextId::PurposePostMitigation);
    case archive::Purpose::Workplace:
        return f.Text(TextId::PurposeWorkplace);
    case archive::Purpose::Unspecified:
        break;
    }
    return {};
}

void AddIfSet(QVector<LabelledValue>& rows, const QString& label, const QString& value)
{
    // A blank or whitespace-only value adds no row; a kept value is stored untrimmed.
    if (!value.trimmed().isEmpty())
        rows.append({label, value});
}

QString CombinedIntervalText(const Formats& f, const ReportStatistics& s)
{
    return s.combined.valid ? f.Range(s.combined.low, s.combined.high) : f.Text(TextId::TooShortForInterval);
}

// Floor and room (and the position in it, where there is room to say it).
QString RoomName(const ReportRoom& room, bool withPosition = true)
{
    // A room without a measurement is named by its probe serial. Otherwise floor, room and,
    // optionally, position are trimmed and the blank ones dropped: floor "1", room "Kitchen",
    // blank position gives "1, Kitchen". If all are blank, the measurement id is used, as "#7".
    if (!room.measurement)
        return room.probe.serial;
    QStringList parts;
    for (const QString& p : {room.measurement->floor, room.measurement->room,
                             withPosition ? room.measurement->position : QString()})
        if (!p.trimmed().isEmpty())
            parts.append(p.trimmed());
    return parts.isEmpty() ? QStringLiteral("#%1").arg(room.measurement->id) : parts.join(QStringLiteral(", "));
}

QString PlacementText(const Formats& f, const archive::Measurement& m)
{
    // Placement length in hours to one decimal, from the measurement's own from/to: seven days,
    // 604800 s, gives 168 h.
    return QStringLiteral("%1 h (%2 – %3)").arg(f.Number(m.from.secsTo(m.to) / 3600.0, 1), Formats::Time(m.from), Formats::Time(m.to));
}

QString AnalysedText(const Formats& f, const ReportStatistics& s)
{
    // The analysed span comes from the statistics. It can be shorter than the placement when
    // leading records are discarded or the records do not cover it.
    return QStringLiteral("%1 h (%2 – %3)").arg(f.Number(s.durationHours, 1), Formats::Time(s.first), Formats::Time(s.last));
}

QString ResultText(const Formats& f, const archive::Verdict& v, double reference)
{
    // An invalid verdict prints the not-valid text, filled with the protocol name and the
    // reference level, instead of any conclusion.
    if (!v.valid)
        return f.Text(TextId::NotValid).arg(f.Text(TextId::ProtocolName), f.Concentration(reference));
    return ConclusionText(f, v.conclusion, reference);
}

// Protocol and placement rows need a measurement; the analysed span, mean, combined interval and
// reference are always listed. The verdict paragraph is bold, in black when valid and in the
// warning colour when not.
void WriteResult(ReportLayout& page, const Formats& f, const ReportRoom& room, const archive::Verdict& verdict)
{
    const ReportStatistics& s = room.stats;
    page.Heading(f.Text(TextId::ResultSection));
    QVector<LabelledValue> rows;
    if (room.measurement) {
        rows.append({f.Text(TextId::ProtocolLabel), f.Text(TextId::ProtocolName)});
        rows.append({f.Text(TextId::PlacementLength), PlacementText(f, *room.measurement)});
    }
    rows.append({f.Text(TextId::Duration), AnalysedText(f, s)});
    rows.append({QStringLiteral("%1 (%2)").arg(f.Text(TextId::Mean), archive::RadonName(s.method, f.language)),
                 f.Concentration(s.mean)});
    rows.append({f.Text(TextId::CombinedInterval), CombinedIntervalText(f, s)});
    rows.append({f.Text(TextId::ReferenceLevel), f.Concentration(s.reference)});
    page.Rows(rows);
    page.Space(3);
    page.Paragraph(ResultText(f, verdict, s.reference), true, verdict.valid ? Qt::black : kWarning);
    page.Paragraph(f.Text(TextId::Meaning));
    if (room.measurement)
        page.Paragraph(f.Text(TextId::HourlyAvailable));
    // The recommendation is shown only when the measurement has a non-blank one.
    if (room.measurement && !room.measurement->recommendation.trimmed().isEmpty())
        page.Rows({{f.Text(TextId::Recommendation), room.measurement->recommendation}});
}

QString PeriodText(const ReportRoom& room)
{
    return QStringLiteral("%1 – %2").arg(Formats::Time(room.from), Formats::Time(room.to));
}

// Where and when; `building` adds the fields a survey gives once for all rooms.
QVector<LabelledValue> MeasurementRows(const Formats& f, const ReportRoom& room, bool building, bool place)
{
    // `building` adds client, purpose, site and building. Site is always written, with a dash when
    // blank, so WriteSurvey can find it by its label. `place` adds floor, room and position, then
    // the period and the free-text notes. With `place` false the rows end after the building
    // fields, and no period is given.
    QVector<LabelledValue> rows;
    const std::optional<archive::Measurement>& m = room.measurement;
    if (m && building) {
        AddIfSet(rows, f.Text(TextId::Client), m->client);
        AddIfSet(rows, f.Text(TextId::Purpose), PurposeText(f, m->purpose));
        rows.append({f.Text(TextId::Site), m->site.trimmed().isEmpty() ? QStringLiteral("—") : m->site});
        AddIfSet(rows, f.Text(TextId::Building), m->building);
    }
    if (m && place) {
        AddIfSet(rows, f.Text(TextId::Floor), m->floor);
        AddIfSet(rows, f.Text(TextId::Room), m->room);
        AddIfSet(rows, f.Text(TextId::Position), m->position);
    }
    if (!place)
        return rows;
    rows.append({f.Text(TextId::Period), PeriodText(room)});
    if (m) {
        AddIfSet(rows, f.Text(TextId::ClosedSince), m->closedSince.isValid() ? Formats::Time(m->closedSince) : QString());
        AddIfSet(rows, f.Text(TextId::Conditions), m->conditions);
        AddIfSet(rows, f.Text(TextId::Mitigation), m->mitigation);
        AddIfSet(rows, f.Text(TextId::Deviations), m->deviations);
        AddIfSet(rows, f.Text(TextId::Notes), m->notes);
    }
    return rows;
}

void WriteOperator(ReportLayout& page, const Formats& f, const archive::Operator& by)
{
    // Blank operator fields print as a dash, so the operator block always has its three rows.
    auto orDash = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("—") : v; };
    page.Heading(f.Text(TextId::OperatorSection));
    page.Rows({{f.Text(TextId::OperatorName), orDash(by.name)},
               {f.Text(TextId::Company), orDash(by.company)},
               {f.Text(TextId::Licence), orDash(by.licence)}});
}

QVector<LabelledValue> InstrumentRows(const Formats& f, const ReportRoom& room)
{
    // Probe fields are cleaned of NULs and padding; one that is left empty reads as unknown.
    auto orUnknown = [&](const QString& v) { return Clean(v).isEmpty() ? f.Text(TextId::Unknown) : Clean(v); };
    QVector<LabelledValue> rows{{f.Text(TextId::SerialNumber), orUnknown(room.probe.serial)},
                                {f.Text(TextId::DeviceCode), orUnknown(room.probe.deviceCode)},
                                {f.Text(TextId::Firmware), orUnknown(room.probe.firmware)}};
    // Without a calibration only the serial, device code and firmware rows are given.
    if (!room.calibration)
        return rows;
    const archive::Calibration& c = *room.calibration;
    rows.append({f.Text(TextId::CalibrationInForce), QStringLiteral("%1 (%2)").arg(CertificateName(f, c), f.Date(c.date))});
    rows.append({f.Text(TextId::CalibrationDate), f.Date(c.date)});
    AddIfSet(rows, f.Text(TextId::Laboratory), c.laboratory);
    AddIfSet(rows, f.Text(TextId::Certificate), c.certificate);
    // The uncertainty is optional and is printed with one decimal and a percent sign.
    if (c.uncertaintyPercent)
        rows.append({f.Text(TextId::CalibrationUncertainty), f.Number(*c.uncertaintyPercent, 1) + QStringLiteral(" %")});
    // The due date is listed only when it is a valid date.
    if (c.due.isValid())
        rows.append({f.Text(TextId::CalibrationDue), f.Date(c.due)});
    return rows;
}

void WriteSignature(ReportLayout& page, const Formats& f, const archive::Operator& by)
{
    page.Heading(f.Text(TextId::SignatureSection));
    // The operator label is followed by the name when there is one. The remaining labels are for
    // place, date and signature.
    page.SignatureLines({f.Text(TextId::OperatorSection) + (by.name.isEmpty() ? QString() : u' ' + by.name),
                         f.Text(TextId::SignaturePlace), f.Text(TextId::SignatureDate), f.Text(TextId::Signature)});
}

// Every doubt of a room, those that invalidate the result in bold;
// `who` names the room in a survey.
void WriteDoubts(ReportLayout& page, const Formats& f, const ReportRoom& room, const archive::Verdict& verdict,
                 const QString& who = QString())
{
    // Each doubt is a warning-coloured paragraph prefixed by `who`, bold only when that doubt
    // invalidates the result.
    for (const archive::Doubt& d : verdict.doubts)
        page.Paragraph(who + DoubtText(f, d, room), d.invalidates, kWarning);
}

void WriteIntervals(ReportLayout& page, const Formats& f, const ReportStatistics& s)
{
    // The statistical interval is shown when valid. Otherwise the too-short text appears, followed
    // by the effective sample size and the minimum it must reach.
    const archive::ConfidenceInterval& ci = s.interval;
    page.Rows({{f.Text(TextId::StatisticalInterval),
                ci.valid ? f.Range(ci.low, ci.high) : f.Text(TextId::TooShortForInterval)}});
    // The method note fills its first two placeholders one at a time, then the three numbers:
    // effective n and degrees of freedom to one decimal, t to three.
    if (ci.valid)
        page.Paragraph(f.Text(TextId::IntervalMethod)
                           .arg(ci.seriesValues)
                           .arg(ci.lagWindow)
                           .arg(f.Number(ci.nEffective, 1), f.Number(ci.degrees, 1), f.Number(ci.t, 3)));
    else
        page.Paragraph(f.Text(TextId::IntervalUnavailable)
                           .arg(f.Number(ci.nEffective, 1), f.Number(archive::kMinimumEffectiveSample, 0)));
    // Without a statistical interval the combined interval and its method are left out of this
    // section, though WriteResult still lists the combined row.
    if (!ci.valid)
        return;
    page.Rows({{f.Text(TextId::CombinedInterval), CombinedIntervalText(f, s)}});
    if (!s.combined.calibrationKnown) {
        page.Paragraph(f.Text(TextId::CalibrationUnknownInterval));
        return;
    }
    // The calibration term is mean × percent / 200: a mean of 300 with 10 % gives 15. Degrees of
    // freedom above one million print as ∞.
    page.Paragraph(f.Text(TextId::CombinedMethod)
                       .arg(f.Concentration(ci.standardError),
                            f.Concentration(s.mean * s.combined.calibrationPercent / 200),
                            s.combined.degrees > 1e6 ? QStringLiteral("∞") : f.Number(s.combined.degrees, 1),
                            f.Number(s.combined.k, 3)));
}

void WriteFigures(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    const ReportStatistics& s = room.stats;
    page.Heading(QStringLiteral("%1: %2 (%3 %4)")
                     .arg(f.Text(TextId::FiguresSection), f.Text(TextId::RadonConcentration), f.Text(TextId::Method),
                          archive::MethodName(s.method)));
    // The discard note fills the hours from the room's start to the discard time (to whole hours:
    // a 24-hour discard prints 24) and that time, then the number of discarded records.
    if (s.discarded > 0 || s.discardUntil.isValid())
        page.Paragraph(f.Text(TextId::Discarded)
                           .arg(f.Number(room.from.secsTo(s.discardUntil) / 3600.0, 0), Formats::Time(s.discardUntil))
                           .arg(s.discarded));
    page.Rows({
        {f.Text(TextId::Records), QString::number(s.count)},
        {f.Text(TextId::Duration), AnalysedText(f, s)},
        {f.Text(TextId::RecordInterval), QStringLiteral("%1 min").arg(f.Number(s.medianIntervalSeconds / 60, 1))},
        {f.Text(TextId::Mean), f.Concentration(s.mean)},
        {f.Text(TextId::Median), f.Concentration(s.median)},
        {f.Text(TextId::StandardDeviation), f.Concentration(s.standardDeviation)},
        {f.Text(TextId::Minimum), QStringLiteral("%1 (%2)").arg(f.Concentration(s.minimum.value), Formats::Time(s.minimum.time))},
        {f.Text(TextId::Maximum), QStringLiteral("%1 (%2)").arg(f.Concentration(s.maximum.value), Formats::Time(s.maximum.time))},
        {f.Text(TextId::ReferenceLevel), f.Concentration(s.reference)},
        {f.Text(TextId::RecordsAbove),
         QStringLiteral("%1 / %2 (%3)").arg(s.recordsAbove).arg(s.count).arg(f.Percent(s.shareRecordsAbove))},
        {f.Text(TextId::HoursAbove), QStringLiteral("%1 / %2 (%3)").arg(s.hoursAbove).arg(s.hours).arg(f.Percent(s.shareHoursAbove))},
    });
    WriteIntervals(page, f, s);
    // One template serves temperature and humidity: the mean with one decimal, minimum and maximum
    // whole, then the unit.
    const QString climate = QStringLiteral("%1: %2   %3: %4   %5: %6 %7");
    auto row = [&](TextId id, const archive::Range3& r, const QString& unit) {
        return LabelledValue{f.Text(id), climate.arg(f.Text(TextId::Mean), f.Number(r.mean, 1), f.Text(TextId::Minimum),
                                                     f.Number(r.min, 0), f.Text(TextId::Maximum), f.Number(r.max, 0), unit)};
    };
    page.Rows({row(TextId::Temperature, s.temperature, QStringLiteral("°C")),
               row(TextId::Humidity, s.humidity, QStringLiteral("%"))});
}

void WriteChart(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    // The chart is drawn at a logical 900 × 420 and scaled to the text width, so its height on the
    // page is kTextWidth × 420 / 900. That height plus the gap is asked of Need before page.y is
    // read.
    constexpr QSizeF chartSize(900, 420);
    const double height = kTextWidth * chartSize.height() / chartSize.width();
    page.Need(height + 10);
    HistoryChartData data =
        HistoryDataFromSamples(room.samples, room.stats.method, f.unit, room.from, room.to, f.language, chartSize);
    data.title = f.Text(TextId::Chart);
    data.reference = archive::ToUnit(room.stats.reference, f.unit);
    data.shadeUntil = room.stats.discardUntil;
    // Set to twice the median record interval: 1200 s for a 600 s median.
    data.gapSeconds = qint64(2 * room.stats.medianIntervalSeconds);
    QPainter& painter = page.Painter();
    // save/restore keep the chart's translation and scale from reaching later layout, which draws
    // in unscaled page units.
    painter.save();
    painter.translate(kMargin, page.y + 4);
    // The same factor on both axes keeps the 900 × 420 proportion.
    painter.scale(kTextWidth / chartSize.width(), kTextWidth / chartSize.width());
    PaintDrawing(painter, DrawHistoryChart(data, chartSize));
    painter.restore();
    // The cursor moves past exactly the height reserved above.
    page.y += height + 10;
}

// Daily means, or means of k days when a long period would not fit.
QVector<archive::DailyMean> TableRows(const QVector<archive::DailyMean>& days, int* daysPerRow)
{
    *daysPerRow = std::max<int>(1, int((days.size() + kMostTableRows - 1) / kMostTableRows));
    if (*daysPerRow == 1)
        return days;
    QVector<archive::DailyMean> rows;
    for (qsizetype i = 0; i < days.size(); i += *daysPerRow) {
        // A grouped row is dated by its first day. The last group may be shorter: 1000 days by 3
        // give 334 rows, the last holding one day.
        archive::DailyMean row{days[i].date, 0, false, 0, 0, 0};
        for (qsizetype j = i; j < std::min(days.size(), i + *daysPerRow); ++j) {
            row.records += days[j].records;
            row.partial = row.partial || days[j].partial;
            // Means are weighted by each day's records. 100 Bq over 24 records and 200 Bq over 12
            // give (2400 + 2400) / 36 ≈ 133.3.
            row.radon += days[j].radon * days[j].records;
            row.temperature += days[j].temperature * days[j].records;
            row.humidity += days[j].humidity * days[j].records;
        }
        row.radon /= row.records;
        row.temperature /= row.records;
        row.humidity /= row.records;
        rows.append(row);
    }
    return rows;
}

void WriteDailyMeans(ReportLayout& page, const Formats& f, const ReportStatistics& s)
{
    // No table and no heading when there are no daily means.
    if (s.dailyMeans.isEmpty())
        return;
    int daysPerRow = 1;
    const QVector<archive::DailyMean> days = TableRows(s.dailyMeans, &daysPerRow);
    // Room for six rows is asked for before the heading is written.
    page.Need(6 * kRowHeight);
    page.Heading(daysPerRow == 1 ? f.Text(TextId::DailyMeans) : f.Text(TextId::MeansOfDays).arg(daysPerRow));
    QVector<QStringList> rows;
    bool anyPartial = false;
    for (const archive::DailyMean& d : days) {
        anyPartial = anyPartial || d.partial;
        // A partial day is marked by an asterisk after its record count; the footnote below is
        // added only if some row was marked.
        rows.append({f.Date(d.date), f.Value(d.radon), QString::number(d.records) + (d.partial ? QStringLiteral("*") : QString()),
                     f.Number(d.temperature, 1), f.Number(d.humidity, 0)});
    }
    page.BlockTable({f.Text(TextId::Date), archive::UnitName(f.unit), f.Text(TextId::RecordsShort), QStringLiteral("°C"),
                     QStringLiteral("%")},
                    rows);
    if (anyPartial)
        page.Paragraph(f.Text(TextId::PartialDay));
}

// Twelve hours a row, each row starting at a clock hour 0 or 12 of the
// records' own clock; an hour without a record is a dash, never a zero.
QVector<QStringList> HourRows(const Formats& f, const QVector<archive::HourMean>& hours)
{
    QVector<QStringList> rows;
    QDateTime rowStart;
    for (const archive::HourMean& h : hours) {
        // The row starts at hour 0 or 12 of the same day: 15:00 belongs to the 12:00 row and 09:00
        // to the 00:00 row.
        const QDateTime start = h.hour.addSecs(-3600 * (h.hour.time().hour() % 12));
        // A new row opens whenever the start differs from the current row's, so only consecutive
        // hours with the same start share a row. Its twelve cells start as dashes.
        if (rows.isEmpty() || start != rowStart) {
            rowStart = start;
            rows.append(QStringList{Formats::Time(start)});
            for (int i = 0; i < 12; ++i)
                rows.last().append(QStringLiteral("–"));
        }
        // Column 1 + hour % 12: 15:00 goes to column 4, under "+3".
        rows.last()[1 + h.hour.time().hour() % 12] = f.Value(h.radon);
    }
    return rows;
}

void WriteHourlyAppendix(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    // The appendix always starts a new page, with a header from "+0" to "+11" giving hours after
    // each row's start.
    page.NewPage();
    page.Heading(f.Text(TextId::HourlyAppendix).arg(archive::UnitName(f.unit)));
    QStringList header{f.Text(TextId::Date)};
    for (int i = 0; i < 12; ++i)
        header.append(QStringLiteral("+%1").arg(i));
    page.Grid(header, HourRows(f, archive::HourlyMeans(room.samples)));
}

// Figures, chart and daily means appear for every room; the hourly appendix is added only for
// rooms with a measurement.
void WriteRoomDetails(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    WriteFigures(page, f, room);
    WriteChart(page, f, room);
    WriteDailyMeans(page, f, room.stats);
    if (room.measurement)
        WriteHourlyAppendix(page, f, room);
}

QString CreatedText(const Formats& f, const QDateTime& created)
{
    return f.Text(TextId::Created).arg(Formats::Time(created));
}

void WriteDoubtsHeading(ReportLayout& page, const Formats& f)
{
    page.Heading(f.Text(TextId::DoubtsSection));
}

void WriteSingle(ReportLayout& page, const Formats& f, const ReportRoom& room, const QDateTime& created)
{
    page.Title(f.Text(TextId::Title), CreatedText(f, created));
    // The verdict is computed once here and shared by the doubts and the result. The doubts
    // section comes first and only when there are doubts.
    const archive::Verdict verdict = VerdictOf(room, f.unit);
    if (!verdict.doubts.isEmpty()) {
        WriteDoubtsHeading(page, f);
        WriteDoubts(page, f, room, verdict);
    }
    WriteResult(page, f, room, verdict);
    page.Heading(f.Text(TextId::MeasurementSection));
    page.Rows(MeasurementRows(f, room, true, true));
    if (room.measurement)
        WriteOperator(page, f, room.measurement->by);
    page.Heading(f.Text(TextId::InstrumentSection));
    page.Rows(InstrumentRows(f, room));
    if (room.measurement)
        WriteSignature(page, f, room.measurement->by);
    // Figures, chart and tables start on a page of their own after the summary page.
    page.NewPage();
    WriteRoomDetails(page, f, room);
}

// From the first placement's start to the last one's end.
QString SurveyPeriod(const QVector<ReportRoom>& rooms)
{
    // Both ends start invalid, so the first room sets them. A room's placement is used when it has
    // a measurement, its record range when it does not.
    QDateTime from, to;
    for (const ReportRoom& room : rooms) {
        const QDateTime start = room.measurement ? room.measurement->from : room.from;
        const QDateTime end = room.measurement ? room.measurement->to : room.to;
        from = !from.isValid() || start < from ? start : from;
        to = !to.isValid() || end > to ? end : to;
    }
    return QStringLiteral("%1 – %2").arg(Formats::Time(from), Formats::Time(to));
}

// Rooms without a measurement add nothing, so site lists come only from measured rooms.
QVector<archive::Measurement> MeasurementsOf(const QVector<ReportRoom>& rooms)
{
    QVector<archive::Measurement> measurements;
    for (const ReportRoom& room : rooms) {
        if (room.measurement)
            measurements.append(*room.measurement);
    }
    return measurements;
}

QString SiteNames(const Formats& f, const QStringList& sites)
{
    QStringList names;
    // An empty site is named unknown rather than left blank in the joined list.
    for (const QString& site : sites)
        names.append(site.isEmpty() ? f.Text(TextId::Unknown) : site);
    return names.join(QStringLiteral("; "));
}

// Each room's doubts, named by the room; several addresses first.
void WriteSurveyDoubts(ReportLayout& page, const Formats& f, const QVector<ReportRoom>& rooms,
                       const QVector<archive::Verdict>& verdicts)
{
    // The section is written when the rooms lie at more than one site or any verdict has doubts.
    // Doubts are named by room without position; verdicts are indexed in the same order as rooms.
    const QStringList sites = archive::DistinctSites(MeasurementsOf(rooms));
    bool any = sites.size() > 1;
    for (const archive::Verdict& v : verdicts)
        any = any || !v.doubts.isEmpty();
    if (!any)
        return;
    WriteDoubtsHeading(page, f);
    if (sites.size() > 1)
        page.Paragraph(f.Text(TextId::DoubtSeveralSites).arg(sites.size()).arg(SiteNames(f, sites)), false, kWarning);
    for (qsizetype i = 0; i < rooms.size(); ++i)
        WriteDoubts(page, f, rooms[i], verdicts[i], RoomName(rooms[i], false) + QStringLiteral(": "));
}

QString SurveyRoomConclusion(const Formats& f, const archive::Verdict& v)
{
    // An invalid verdict reads not valid, whatever its conclusion says.
    return v.valid ? ShortConclusion(f, v.conclusion) : f.Text(TextId::ShortNotValid);
}

void WriteRoomsTable(ReportLayout& page, const Formats& f, const QVector<ReportRoom>& rooms,
                     const QVector<archive::Verdict>& verdicts)
{
    page.Heading(f.Text(TextId::SurveyRooms));
    QVector<QStringList> table;
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        const ReportStatistics& s = rooms[i].stats;
        // Interval ends are bare values; the unit is given once, in the mean column's header.
        table.append({RoomName(rooms[i], false), rooms[i].probe.serial, f.Value(s.mean),
                      s.combined.valid ? QStringLiteral("%1 – %2").arg(f.Value(s.combined.low), f.Value(s.combined.high))
                                       : f.Text(TextId::TooShortForInterval),
                      SurveyRoomConclusion(f, verdicts[i])});
    }
    page.Table({f.Text(TextId::Room), f.Text(TextId::SerialNumber),
                QStringLiteral("%1 [%2]").arg(f.Text(TextId::Mean), archive::UnitName(f.unit)),
                f.Text(TextId::CombinedInterval), f.Text(TextId::ConclusionTitle)},
               table);
}

// Below only when every room is below, above when any room is: the rooms
// that decide it or leave it open are named.
void WriteBuildingConclusion(ReportLayout& page, const Formats& f, const QVector<ReportRoom>& rooms,
                             const QVector<archive::Verdict>& verdicts)
{
    // A valid Above lists the room as above. Any invalid verdict, or any that is not Below, lists
    // it as open, so an invalid Above counts as open. Only the list that matches the building's
    // conclusion is printed, and a Below building names no rooms.
    const Conclusion building = archive::BuildingConclusion(verdicts);
    QStringList above, open;
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        if (verdicts[i].valid && verdicts[i].conclusion == Conclusion::Above)
            above.append(RoomName(rooms[i], false));
        else if (!verdicts[i].valid || verdicts[i].conclusion != Conclusion::Below)
            open.append(RoomName(rooms[i], false));
    }
    page.Heading(f.Text(TextId::BuildingConclusion));
    // The reference level is taken from the first room.
    page.Paragraph(ConclusionText(f, building, rooms.first().stats.reference), true);
    page.Paragraph(f.Text(TextId::BuildingRule));
    if (building == Conclusion::Above)
        page.Paragraph(f.Text(TextId::RoomsAbove).arg(above.join(QStringLiteral("; "))));
    else if (building == Conclusion::NotDecidable)
        page.Paragraph(f.Text(TextId::RoomsOpen).arg(open.join(QStringLiteral("; "))));
}

void WriteSurvey(ReportLayout& page, const Formats& f, const QVector<ReportRoom>& rooms, const QDateTime& created)
{
    // Verdicts are built in room order and reused by the doubts, the rooms table, the building
    // conclusion and each room's page.
    page.Title(f.Text(TextId::SurveyTitle), CreatedText(f, created));
    QVector<archive::Verdict> verdicts;
    for (const ReportRoom& room : rooms)
        verdicts.append(VerdictOf(room, f.unit));
    page.Rows({{f.Text(TextId::ProtocolLabel), f.Text(TextId::ProtocolName)}, {f.Text(TextId::SurveyPeriod), SurveyPeriod(rooms)}});
    WriteSurveyDoubts(page, f, rooms, verdicts);
    page.Heading(f.Text(TextId::MeasurementSection));
    // Client, purpose, site and building come from the first room alone. When the rooms span
    // several distinct sites, the Site row, found by its label text, lists them all.
    QVector<LabelledValue> where = MeasurementRows(f, rooms.first(), true, false);
    const QStringList sites = archive::DistinctSites(MeasurementsOf(rooms));
    for (LabelledValue& row : where) {
        if (row.label == f.Text(TextId::Site) && sites.size() > 1)
            row.value = SiteNames(f, sites);
    }
    page.Rows(where);
    // The first room's operator, or an empty one that prints as dashes when that room has no
    // measurement.
    WriteOperator(page, f, rooms.first().measurement ? rooms.first().measurement->by : archive::Operator{});
    WriteRoomsTable(page, f, rooms, verdicts);
    WriteBuildingConclusion(page, f, rooms, verdicts);
    page.Paragraph(f.Text(TextId::Meaning));
    page.Paragraph(f.Text(TextId::HourlyAvailable));
    WriteSignature(page, f, rooms.first().measurement ? rooms.first().measurement->by : archive::Operator{});
    // Each room gets a page: a heading with its full name including position, its place and
    // instrument rows in one block, its doubts without a name prefix, then its details.
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        const ReportRoom& room = rooms[i];
        page.NewPage();
        page.Heading(QStringLiteral("%1: %2").arg(f.Text(TextId::Room), RoomName(room)));
        page.Rows(MeasurementRows(f, room, false, true) + InstrumentRows(f, room));
        WriteDoubts(page, f, room, verdicts[i]);
        WriteRoomDetails(page, f, room);
    }
}

QString IdentifierOf(const QVector<ReportRoom>& rooms, const ReportRequest& request, const QDateTime& created)
{
    // The request's identifier wins; otherwise one is built from the rooms and the creation time.
    return request.identifier.isEmpty() ? ReportIdentifier(rooms, created) : request.identifier;
}

// Carries what one render learned into the next; zeros on the first render.
struct Pass {
    int pages = 0;
    double labelWidth = 0;
};

// Writes the whole report; returns its page count and widest label.
Pass WriteDocument(QPdfWriter& writer, const QVector<ReportRoom>& rooms, const ReportRequest& request, const Pass& first)
{
    // Without a creation time in the request the current time is used, so callers that need every
    // pass to agree must fix it beforehand.
    const Formats f{LocaleOf(request.language), request.unit, request.language};
    const QDateTime created = request.created.isValid() ? request.created : QDateTime::currentDateTime();
    QPainter painter(&writer);
    // Scales painter units to points, resolution / 72: at 1200 dpi one unit is about 16.67 device
    // pixels.
    painter.scale(writer.resolution() / 72.0, writer.resolution() / 72.0);
    ReportLayout page(painter, writer, f.Text(TextId::ReportId).arg(IdentifierOf(rooms, request, created)),
                      f.Text(TextId::PageOf), first.pages, first.labelWidth);
    // A single room gives the one-room report; anything else is a survey.
    if (rooms.size() == 1)
        WriteSingle(page, f, rooms.first(), created);
    else
        WriteSurvey(page, f, rooms, created);
    return {page.Pages(), page.WidestLabel()};
}

// The title carries the identifier, so that a file handed back can say which
// issued report it claims to be.
void SetUpWriter(QPdfWriter& writer, const QVector<ReportRoom>& rooms, const ReportRequest& request)
{
    // A4 with zero margins, so only the layout's own margin places content. The title carries the
    // same identifier as the pages, provided the creation time is fixed.
    const QDateTime created = request.created.isValid() ? request.created : QDateTime::currentDateTime();
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("%1 %2").arg(ReportText(TextId::Title, request.language),
                                                IdentifierOf(rooms, request, created)));
    writer.setCreator(QStringLiteral("kestrelGAUGE"));
}

Pass Render(const QVector<ReportRoom>& rooms, const ReportRequest& request, const Pass& first)
{
    // Renders into a throwaway memory buffer; only the returned page count and label width are
    // used.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    SetUpWriter(writer, rooms, request);
    return WriteDocument(writer, rooms, request, first);
}

// First passes find the widest label, so that every section's values line
// up, and then the page count with that label column, so that every page can
// say "page N of M".
Pass FirstPasses(const QVector<ReportRoom>& rooms, const ReportRequest& request)
{
    // The first render, with zeros, measures the widest label. The second, with that width, gives
    // the page count. The final render in WriteReportPdf uses both, making three renders in all.
    const Pass widths = Render(rooms, request, Pass{});
    return {Render(rooms, request, widths).pages, widths.labelWidth};
}

}  // namespace

archive::StatisticsOptions RoomOptions(const ReportRequest& request, const QDateTime& from)
{
    archive::StatisticsOptions options;
    options.method = request.method;
    options.referenceBqPerM3 = request.referenceBqPerM3;
    // The discard time is `from` plus the requested hours (48 hours gives from + 172800 s), set
    // only for positive hours and a valid start.
    if (request.discardHours > 0 && from.isValid())
        options.discardUntil = from.addSecs(qint64(request.discardHours) * 3600);
    // The calibration uncertainty reaches the statistics only when the request has a calibration.
    if (request.calibration)
        options.calibrationPercent = request.calibration->uncertaintyPercent;
    return options;
}

ReportRoom RoomOfRecords(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request)
{
    ReportRoom room;
    room.probe = request.probe;
    room.measurement = request.measurement;
    room.calibration = request.calibration;
    room.laterCalibration = request.laterCalibration;
    // Without a requested range the room spans the first to the last record as given, so records
    // are expected in time order; no records leave the ends invalid.
    room.from = request.from.isValid() ? request.from : (records.isEmpty() ? QDateTime() : records.first().time);
    room.to = request.to.isValid() ? request.to : (records.isEmpty() ? QDateTime() : records.last().time);
    archive::StatisticsBuilder builder(RoomOptions(request, room.from));
    for (const archive::ArchivedRecord& r : records)
        builder.Add(r);
    // Every record is added before Finish; the samples are read from the builder afterwards.
    room.stats = builder.Finish();
    room.samples = builder.Samples();
    return room;
}

archive::Verdict VerdictOf(const ReportRoom& room, archive::ConcentrationUnit unit)
{
    archive::RoomFacts facts;
    // The facts point into `room`, which outlives the JudgeRoom call that reads them.
    facts.stats = &room.stats;
    facts.measurement = room.measurement ? &*room.measurement : nullptr;
    // A measurement's placement is its own period; a quick look's, the range.
    facts.from = room.measurement ? room.measurement->from : room.from;
    facts.to = room.measurement ? room.measurement->to : room.to;
    facts.calibration = room.calibration;
    facts.laterCalibration = room.laterCalibration;
    return archive::JudgeRoom(facts, unit);
}

QString ReportIdentifier(const QVector<ReportRoom>& rooms, const QDateTime& created)
{
    QStringList subjects;
    for (const ReportRoom& room : rooms)
        subjects.append(room.measurement ? QStringLiteral("M%1").arg(room.measurement->id) : room.probe.serial);
    // The creation time is taken in UTC, so the same instant gives the same identifier in any time
    // zone.
    return QStringLiteral("KG-%1-%2").arg(created.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                          subjects.join(u'-'));
}

namespace {

// Text entered before controls and bidirectional overrides were refused
// (or read from a probe) prints as it reads.
ReportRoom HarmlessRoom(ReportRoom room)
{
    // The room arrives by value, so the caller's copy is untouched. One-line fields pass false to
    // Harmless and the free-text fields pass true.
    for (QString* text : {&room.probe.serial, &room.probe.deviceCode, &room.probe.firmware})
        *text = archive::Harmless(*text, false);
    if (room.measurement) {
        archive::Measurement& m = *room.measurement;
        for (QString* text : {&m.site, &m.building, &m.floor, &m.room, &m.position, &m.client, &m.by.name,
                              &m.by.company, &m.by.licence})
            *text = archive::Harmless(*text, false);
        for (QString* text : {&m.conditions, &m.deviations, &m.notes, &m.recommendation})
            *text = archive::Harmless(*text, true);
    }
    if (room.calibration) {
        room.calibration->laboratory = archive::Harmless(room.calibration->laboratory, false);
        room.calibration->certificate = archive::Harmless(room.calibration->certificate, false);
    }
    return room;
}

// Written whole or not at all.
bool SaveWhole(const QByteArray& bytes, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit leaves the old file in place and reports why.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

}  // namespace

bool WriteReportPdf(const QVector<ReportRoom>& given, const ReportRequest& request, const QString& path,
                    QString* error, QString* sha256)
{
    // Rooms are sanitised before anything reads them, so the error names and the PDF both use the
    // sanitised text.
    QVector<ReportRoom> rooms;
    for (const ReportRoom& room : given)
        rooms.append(HarmlessRoom(room));
    for (const ReportRoom& room : rooms) {
        // The first room with no records stops the report, and the error names that room.
        if (room.stats.count == 0) {
            *error = QStringLiteral("%1: %2").arg(RoomName(room), ReportText(TextId::NoRecords, request.language));
            return false;
        }
    }
    // An empty list passes the loop above and is rejected here.
    if (rooms.isEmpty()) {
        *error = ReportText(TextId::NoRecords, request.language);
        return false;
    }
    // One creation time for every pass, the title and the pages.
    ReportRequest once = request;
    if (!once.created.isValid())
        once.created = QDateTime::currentDateTime();
    const Pass first = FirstPasses(rooms, once);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        SetUpWriter(writer, rooms, once);
        WriteDocument(writer, rooms, once, first);
    }
    // The hash is taken from the very bytes that are saved.
    if (sha256)
        *sha256 = archive::Sha256Hex(buffer.data());
    return SaveWhole(buffer.data(), path, error);
}

bool WriteReportPdf(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request, const QString& path,
                    QString* error)
{
    // The records become one room, so this always produces a one-room report.
    return WriteReportPdf(QVector<ReportRoom>{RoomOfRecords(records, request)}, request, path, error);
}

}  // namespace kestrel::picture
