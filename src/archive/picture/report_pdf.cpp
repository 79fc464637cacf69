#include "archive/picture/report_pdf.h"

#include "archive/picture/drawing.h"
#include "archive/picture/history_chart.h"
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

const QColor kWarning(0xb0, 0x30, 0x00);
// Days beyond which the daily table gives means of several days, so that a
// year stays within a few pages.
constexpr int kMostTableRows = 370;

QLocale LocaleOf(int language)
{
    static const QLocale::Language languages[] = {QLocale::Czech, QLocale::English, QLocale::German, QLocale::Italian};
    QLocale locale(languages[language >= 0 && language < 4 ? language : 1]);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

struct Formats {
    QLocale locale;
    archive::ConcentrationUnit unit;
    int language;

    QString Number(double v, int decimals) const { return locale.toString(v, 'f', decimals); }
    QString Value(double bq) const { return Number(archive::ToUnit(bq, unit), 1); }
    QString Concentration(double bq) const { return Value(bq) + u' ' + archive::UnitName(unit); }
    QString Range(double lowBq, double highBq) const
    {
        return QStringLiteral("%1 – %2 %3").arg(Value(lowBq), Value(highBq), archive::UnitName(unit));
    }
    QString Percent(double share) const { return Number(100 * share, 1) + QStringLiteral(" %"); }
    // Each time with the offset of the clock that took it: the probe's
    // clock does not follow daylight saving.
    static QString Time(const QDateTime& t)
    {
        const int offset = t.offsetFromUtc();
        const QChar sign = offset < 0 ? u'−' : u'+';
        return QStringLiteral("%1 UTC%2%3:%4")
            .arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm")), sign)
            .arg(std::abs(offset) / 3600, 2, 10, QChar(u'0'))
            .arg(std::abs(offset) % 3600 / 60, 2, 10, QChar(u'0'));
    }
    static QString Date(const QDate& d) { return d.toString(Qt::ISODate); }
    QString Text(TextId id) const { return ReportText(id, language); }
};

// Device codes and firmware as the probe pads them: NULs, runs of spaces.
QString Clean(const QString& text)
{
    QString out = text;
    out.replace(QChar(u'\0'), u' ');
    return out.simplified();
}

QString ConclusionText(const Formats& f, Conclusion c, double reference)
{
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
    if (!room.measurement)
        return room.probe.serial;
    QStringList parts;
    for (const QString& p : {room.measurement->floor, room.measurement->room,
                             withPosition ? room.measurement->position : QString()})
        if (!p.trimmed().isEmpty())
            parts.append(p.trimmed());
    return parts.isEmpty() ? QStringLiteral("#%1").arg(room.measurement->id) : parts.join(QStringLiteral(", "));
}

void WriteCalibrationWarning(ReportLayout& page, const Formats& f, const ReportRoom& room, const QDate& today)
{
    const QString who = room.probe.serial + QStringLiteral(": ");
    if (!room.calibration)
        page.Paragraph(who + f.Text(TextId::WarningNoCalibration), true, kWarning);
    else if (room.calibration->due.isValid() && room.calibration->due < today)
        page.Paragraph(who + f.Text(TextId::WarningCalibrationPastDue).arg(f.Date(room.calibration->due)), true, kWarning);
}

void WriteResult(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    const ReportStatistics& s = room.stats;
    page.Heading(f.Text(TextId::ResultSection));
    page.Rows({{QStringLiteral("%1 (%2)").arg(f.Text(TextId::Mean), archive::RadonName(s.method, f.language)),
                f.Concentration(s.mean)},
               {f.Text(TextId::CombinedInterval), CombinedIntervalText(f, s)},
               {f.Text(TextId::ReferenceLevel), f.Concentration(s.reference)}});
    page.Space(3);
    page.Paragraph(ConclusionText(f, s.conclusion, s.reference), true);
    page.Paragraph(f.Text(TextId::Meaning));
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
        AddIfSet(rows, f.Text(TextId::Deviations), m->deviations);
        AddIfSet(rows, f.Text(TextId::Notes), m->notes);
    }
    return rows;
}

void WriteOperator(ReportLayout& page, const Formats& f, const archive::Operator& by)
{
    auto orDash = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("—") : v; };
    page.Heading(f.Text(TextId::OperatorSection));
    page.Rows({{f.Text(TextId::OperatorName), orDash(by.name)},
               {f.Text(TextId::Company), orDash(by.company)},
               {f.Text(TextId::Licence), orDash(by.licence)}});
}

QVector<LabelledValue> InstrumentRows(const Formats& f, const ReportRoom& room)
{
    auto orUnknown = [&](const QString& v) { return Clean(v).isEmpty() ? f.Text(TextId::Unknown) : Clean(v); };
    QVector<LabelledValue> rows{{f.Text(TextId::SerialNumber), orUnknown(room.probe.serial)},
                                {f.Text(TextId::DeviceCode), orUnknown(room.probe.deviceCode)},
                                {f.Text(TextId::Firmware), orUnknown(room.probe.firmware)}};
    if (!room.calibration)
        return rows;
    const archive::Calibration& c = *room.calibration;
    rows.append({f.Text(TextId::CalibrationDate), f.Date(c.date)});
    AddIfSet(rows, f.Text(TextId::Laboratory), c.laboratory);
    AddIfSet(rows, f.Text(TextId::Certificate), c.certificate);
    if (c.uncertaintyPercent)
        rows.append({f.Text(TextId::CalibrationUncertainty), f.Number(*c.uncertaintyPercent, 1) + QStringLiteral(" %")});
    if (c.due.isValid())
        rows.append({f.Text(TextId::CalibrationDue), f.Date(c.due)});
    return rows;
}

void WriteSignature(ReportLayout& page, const Formats& f, const archive::Operator& by)
{
    page.Heading(f.Text(TextId::SignatureSection));
    page.SignatureLines({f.Text(TextId::OperatorSection) + (by.name.isEmpty() ? QString() : u' ' + by.name),
                         f.Text(TextId::SignaturePlace), f.Text(TextId::SignatureDate), f.Text(TextId::Signature)});
}

// What the figures leave out or hold twice, said before anything is concluded.
void WriteDataWarnings(ReportLayout& page, const Formats& f, const ReportStatistics& s)
{
    if (s.methods.Mixed())
        page.Paragraph(f.Text(TextId::WarningBothMethods)
                           .arg(s.methods.onlyA)
                           .arg(s.methods.onlyAC)
                           .arg(archive::MethodName(s.method)),
                       false, kWarning);
    if (s.excludedValues > 0)
        page.Paragraph(f.Text(TextId::WarningExcludedValues).arg(s.excludedValues), false, kWarning);
    if (s.excludedClimate > 0)
        page.Paragraph(f.Text(TextId::WarningExcludedClimate).arg(s.excludedClimate), false, kWarning);
    if (s.conflicts > 0)
        page.Paragraph(f.Text(TextId::WarningConflicts).arg(s.conflicts), false, kWarning);
    if (s.shorterThanMinimum)
        page.Paragraph(f.Text(TextId::WarningShort).arg(f.Number(s.durationHours, 1)), false, kWarning);
    if (!s.gaps.isEmpty()) {
        const archive::Gap* longest = &s.gaps.first();
        for (const archive::Gap& g : s.gaps)
            longest = g.from.secsTo(g.to) > longest->from.secsTo(longest->to) ? &g : longest;
        page.Paragraph(f.Text(TextId::WarningGaps)
                           .arg(s.gaps.size())
                           .arg(f.Number(longest->from.secsTo(longest->to) / 3600.0, 1), Formats::Time(longest->from)),
                       false, kWarning);
    }
}

void WriteIntervals(ReportLayout& page, const Formats& f, const ReportStatistics& s)
{
    const archive::ConfidenceInterval& ci = s.interval;
    page.Rows({{f.Text(TextId::StatisticalInterval),
                ci.valid ? f.Range(ci.low, ci.high) : f.Text(TextId::TooShortForInterval)}});
    if (ci.valid)
        page.Paragraph(f.Text(TextId::IntervalMethod)
                           .arg(ci.seriesValues)
                           .arg(ci.lagWindow)
                           .arg(f.Number(ci.nEffective, 1), f.Number(ci.degrees, 1), f.Number(ci.t, 3)));
    else
        page.Paragraph(f.Text(TextId::IntervalUnavailable)
                           .arg(f.Number(ci.nEffective, 1), f.Number(archive::kMinimumEffectiveSample, 0)));
    if (!ci.valid)
        return;
    page.Rows({{f.Text(TextId::CombinedInterval), CombinedIntervalText(f, s)}});
    if (!s.combined.calibrationKnown) {
        page.Paragraph(f.Text(TextId::CalibrationUnknownInterval));
        return;
    }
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
    if (s.discarded > 0 || s.discardUntil.isValid())
        page.Paragraph(f.Text(TextId::Discarded)
                           .arg(f.Number(room.from.secsTo(s.discardUntil) / 3600.0, 0), Formats::Time(s.discardUntil))
                           .arg(s.discarded));
    page.Rows({
        {f.Text(TextId::Records), QString::number(s.count)},
        {f.Text(TextId::Duration),
         QStringLiteral("%1 h (%2 – %3)").arg(f.Number(s.durationHours, 1), Formats::Time(s.first), Formats::Time(s.last))},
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
    const QString climate = QStringLiteral("%1: %2   %3: %4   %5: %6 %7");
    auto row = [&](TextId id, const archive::Range3& r, const QString& unit) {
        return LabelledValue{f.Text(id), climate.arg(f.Text(TextId::Mean), f.Number(r.mean, 1), f.Text(TextId::Minimum),
                                                     f.Number(r.min, 0), f.Text(TextId::Maximum), f.Number(r.max, 0), unit)};
    };
    page.Rows({row(TextId::Temperature, s.temperature, QStringLiteral("°C")),
               row(TextId::Humidity, s.humidity, QStringLiteral("%"))});
    WriteDataWarnings(page, f, s);
}

void WriteChart(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    constexpr QSizeF chartSize(900, 420);
    const double height = kTextWidth * chartSize.height() / chartSize.width();
    page.Need(height + 10);
    HistoryChartData data =
        HistoryDataFromSamples(room.samples, room.stats.method, f.unit, room.from, room.to, f.language, chartSize);
    data.title = f.Text(TextId::Chart);
    data.reference = archive::ToUnit(room.stats.reference, f.unit);
    data.shadeUntil = room.stats.discardUntil;
    data.gapSeconds = qint64(2 * room.stats.medianIntervalSeconds);
    QPainter& painter = page.Painter();
    painter.save();
    painter.translate(kMargin, page.y + 4);
    painter.scale(kTextWidth / chartSize.width(), kTextWidth / chartSize.width());
    PaintDrawing(painter, DrawHistoryChart(data, chartSize));
    painter.restore();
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
        archive::DailyMean row{days[i].date, 0, false, 0, 0, 0};
        for (qsizetype j = i; j < std::min(days.size(), i + *daysPerRow); ++j) {
            row.records += days[j].records;
            row.partial = row.partial || days[j].partial;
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
    if (s.dailyMeans.isEmpty())
        return;
    int daysPerRow = 1;
    const QVector<archive::DailyMean> days = TableRows(s.dailyMeans, &daysPerRow);
    page.Need(6 * kRowHeight);
    page.Heading(daysPerRow == 1 ? f.Text(TextId::DailyMeans) : f.Text(TextId::MeansOfDays).arg(daysPerRow));
    QVector<QStringList> rows;
    bool anyPartial = false;
    for (const archive::DailyMean& d : days) {
        anyPartial = anyPartial || d.partial;
        rows.append({f.Date(d.date), f.Value(d.radon), QString::number(d.records) + (d.partial ? QStringLiteral("*") : QString()),
                     f.Number(d.temperature, 1), f.Number(d.humidity, 0)});
    }
    page.BlockTable({f.Text(TextId::Date), archive::UnitName(f.unit), f.Text(TextId::RecordsShort), QStringLiteral("°C"),
                     QStringLiteral("%")},
                    rows);
    if (anyPartial)
        page.Paragraph(f.Text(TextId::PartialDay));
}

void WriteRoomDetails(ReportLayout& page, const Formats& f, const ReportRoom& room)
{
    WriteFigures(page, f, room);
    WriteChart(page, f, room);
    WriteDailyMeans(page, f, room.stats);
}

QString CreatedText(const Formats& f, const QDateTime& created)
{
    return f.Text(TextId::Created).arg(Formats::Time(created));
}

void WriteSingle(ReportLayout& page, const Formats& f, const ReportRoom& room, const QDateTime& created, const QDate& today)
{
    page.Title(f.Text(TextId::Title), CreatedText(f, created));
    if (room.measurement)
        WriteCalibrationWarning(page, f, room, today);
    WriteResult(page, f, room);
    page.Heading(f.Text(TextId::MeasurementSection));
    page.Rows(MeasurementRows(f, room, true, true));
    if (room.measurement)
        WriteOperator(page, f, room.measurement->by);
    page.Heading(f.Text(TextId::InstrumentSection));
    page.Rows(InstrumentRows(f, room));
    if (room.measurement)
        WriteSignature(page, f, room.measurement->by);
    page.NewPage();
    WriteRoomDetails(page, f, room);
}

// The highest room decides; a room above the level puts the building above
// whatever the highest mean's interval says.
Conclusion BuildingConclusion(const QVector<ReportRoom>& rooms, const ReportRoom** highest)
{
    *highest = &rooms.first();
    bool anyAbove = false;
    for (const ReportRoom& r : rooms) {
        *highest = r.stats.mean > (*highest)->stats.mean ? &r : *highest;
        anyAbove = anyAbove || r.stats.conclusion == Conclusion::Above;
    }
    return anyAbove ? Conclusion::Above : (*highest)->stats.conclusion;
}

void WriteSurvey(ReportLayout& page, const Formats& f, const QVector<ReportRoom>& rooms, const QDateTime& created,
                 const QDate& today)
{
    page.Title(f.Text(TextId::SurveyTitle), CreatedText(f, created));
    QStringList warned;
    for (const ReportRoom& room : rooms) {
        if (!warned.contains(room.probe.serial))
            WriteCalibrationWarning(page, f, room, today);
        warned.append(room.probe.serial);
    }
    page.Heading(f.Text(TextId::MeasurementSection));
    page.Rows(MeasurementRows(f, rooms.first(), true, false));
    WriteOperator(page, f, rooms.first().measurement ? rooms.first().measurement->by : archive::Operator{});
    page.Heading(f.Text(TextId::SurveyRooms));
    QVector<QStringList> table;
    for (const ReportRoom& room : rooms)
        table.append({RoomName(room, false), room.probe.serial, f.Value(room.stats.mean), 
                      room.stats.combined.valid ? QStringLiteral("%1 – %2").arg(f.Value(room.stats.combined.low), f.Value(room.stats.combined.high))
                                                : f.Text(TextId::TooShortForInterval),
                      ShortConclusion(f, room.stats.conclusion)});
    page.Table({f.Text(TextId::Room), f.Text(TextId::SerialNumber), QStringLiteral("%1 [%2]").arg(f.Text(TextId::Mean), archive::UnitName(f.unit)),
                f.Text(TextId::CombinedInterval), f.Text(TextId::ConclusionTitle)},
               table);
    const ReportRoom* highest = nullptr;
    const Conclusion building = BuildingConclusion(rooms, &highest);
    page.Heading(f.Text(TextId::BuildingConclusion));
    page.Paragraph(ConclusionText(f, building, highest->stats.reference), true);
    page.Paragraph(f.Text(TextId::HighestRoomDecides).arg(RoomName(*highest, false)));
    page.Paragraph(f.Text(TextId::Meaning));
    WriteSignature(page, f, rooms.first().measurement ? rooms.first().measurement->by : archive::Operator{});
    for (const ReportRoom& room : rooms) {
        page.NewPage();
        page.Heading(QStringLiteral("%1: %2").arg(f.Text(TextId::Room), RoomName(room)));
        page.Rows(MeasurementRows(f, room, false, true) + InstrumentRows(f, room));
        WriteRoomDetails(page, f, room);
    }
}

QString IdentifierOf(const QVector<ReportRoom>& rooms, const ReportRequest& request, const QDateTime& created)
{
    return request.identifier.isEmpty() ? ReportIdentifier(rooms, created) : request.identifier;
}

struct Pass {
    int pages = 0;
    double labelWidth = 0;
};

// Writes the whole report; returns its page count and widest label.
Pass WriteDocument(QPdfWriter& writer, const QVector<ReportRoom>& rooms, const ReportRequest& request, const Pass& first)
{
    const Formats f{LocaleOf(request.language), request.unit, request.language};
    const QDateTime created = request.created.isValid() ? request.created : QDateTime::currentDateTime();
    const QDate today = request.today.isValid() ? request.today : QDate::currentDate();
    QPainter painter(&writer);
    painter.scale(writer.resolution() / 72.0, writer.resolution() / 72.0);
    ReportLayout page(painter, writer, f.Text(TextId::ReportId).arg(IdentifierOf(rooms, request, created)),
                      f.Text(TextId::PageOf), first.pages, first.labelWidth);
    if (rooms.size() == 1)
        WriteSingle(page, f, rooms.first(), created, today);
    else
        WriteSurvey(page, f, rooms, created, today);
    return {page.Pages(), page.WidestLabel()};
}

// The title carries the identifier, so that a file handed back can say which
// issued report it claims to be.
void SetUpWriter(QPdfWriter& writer, const QVector<ReportRoom>& rooms, const ReportRequest& request)
{
    const QDateTime created = request.created.isValid() ? request.created : QDateTime::currentDateTime();
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("%1 %2").arg(ReportText(TextId::Title, request.language),
                                                IdentifierOf(rooms, request, created)));
    writer.setCreator(QStringLiteral("kestrelGAUGE"));
}

Pass Render(const QVector<ReportRoom>& rooms, const ReportRequest& request, const Pass& first)
{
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
    const Pass widths = Render(rooms, request, Pass{});
    return {Render(rooms, request, widths).pages, widths.labelWidth};
}

}  // namespace

archive::StatisticsOptions RoomOptions(const ReportRequest& request, const QDateTime& from)
{
    archive::StatisticsOptions options;
    options.method = request.method;
    options.referenceBqPerM3 = request.referenceBqPerM3;
    if (request.discardHours > 0 && from.isValid())
        options.discardUntil = from.addSecs(qint64(request.discardHours) * 3600);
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
    room.from = request.from.isValid() ? request.from : (records.isEmpty() ? QDateTime() : records.first().time);
    room.to = request.to.isValid() ? request.to : (records.isEmpty() ? QDateTime() : records.last().time);
    archive::StatisticsBuilder builder(RoomOptions(request, room.from));
    for (const archive::ArchivedRecord& r : records)
        builder.Add(r);
    room.stats = builder.Finish();
    room.samples = builder.Samples();
    return room;
}

QString ReportIdentifier(const QVector<ReportRoom>& rooms, const QDateTime& created)
{
    QStringList subjects;
    for (const ReportRoom& room : rooms)
        subjects.append(room.measurement ? QStringLiteral("M%1").arg(room.measurement->id) : room.probe.serial);
    return QStringLiteral("KG-%1-%2").arg(created.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                          subjects.join(u'-'));
}

namespace {

// Text entered before controls and bidirectional overrides were refused
// (or read from a probe) prints as it reads.
ReportRoom HarmlessRoom(ReportRoom room)
{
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
    QVector<ReportRoom> rooms;
    for (const ReportRoom& room : given)
        rooms.append(HarmlessRoom(room));
    for (const ReportRoom& room : rooms) {
        if (room.stats.count == 0) {
            *error = QStringLiteral("%1: %2").arg(RoomName(room), ReportText(TextId::NoRecords, request.language));
            return false;
        }
    }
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
    if (sha256)
        *sha256 = archive::Sha256Hex(buffer.data());
    return SaveWhole(buffer.data(), path, error);
}

bool WriteReportPdf(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request, const QString& path,
                    QString* error)
{
    return WriteReportPdf(QVector<ReportRoom>{RoomOfRecords(records, request)}, request, path, error);
}

}  // namespace kestrel::picture
