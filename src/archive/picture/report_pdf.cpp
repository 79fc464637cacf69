#include "archive/picture/report_pdf.h"

#include "archive/picture/drawing.h"
#include "archive/picture/history_chart.h"
#include "archive/report_texts.h"

#include <QFont>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

namespace kestrel::picture {

using archive::ReportStatistics;
using archive::ReportText;
using archive::TextId;

namespace {

// A4 in points, the unit every position below is in.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89, kMargin = 48;
constexpr double kBodySize = 9.5, kRowHeight = 13;
constexpr double kValueColumn = 230;

// Writes lines down a page, starting a new page when the next would not fit.
class PageCursor {
public:
    PageCursor(QPainter& painter, QPdfWriter& writer) : painter_(painter), writer_(writer) {}

    double y = kMargin;

    void Font(double size, bool bold)
    {
        painter_.setFont(PictureFont(size, bold));
    }
    void NewPage()
    {
        writer_.newPage();
        y = kMargin;
    }
    void Need(double height)
    {
        if (y + height > kPageHeight - kMargin)
            NewPage();
    }
    void Heading(const QString& text)
    {
        Need(3 * kRowHeight);
        y += 6;
        Font(11.5, true);
        painter_.drawText(QPointF(kMargin, y + 11), text);
        y += kRowHeight + 4;
    }
    void Row(const QString& label, const QString& value)
    {
        Need(kRowHeight);
        Font(kBodySize, false);
        painter_.drawText(QPointF(kMargin, y + 10), label);
        painter_.drawText(QPointF(kMargin + kValueColumn, y + 10), value);
        y += kRowHeight;
    }
    void Paragraph(const QString& text, bool bold = false, const QColor& colour = Qt::black)
    {
        Font(kBodySize, bold);
        const QRectF box(kMargin, y, kPageWidth - 2 * kMargin, 200);
        const QRectF used = painter_.boundingRect(box, Qt::TextWordWrap, text);
        Need(used.height() + 4);
        painter_.setPen(colour);
        painter_.drawText(QRectF(kMargin, y, box.width(), used.height() + 2), Qt::TextWordWrap, text);
        painter_.setPen(Qt::black);
        y += used.height() + 4;
    }
    void Cell(double x, const QString& text, bool bold = false)
    {
        Font(kBodySize, bold);
        painter_.drawText(QPointF(x, y + 10), text);
    }

    QPainter& painter_;
    QPdfWriter& writer_;
};

struct Formats {
    QLocale locale;
    archive::ConcentrationUnit unit;
    int language;

    QString Number(double v, int decimals) const { return locale.toString(v, 'f', decimals); }
    QString Concentration(double bq) const
    {
        const bool pci = unit == archive::ConcentrationUnit::PciPerL;
        return Number(archive::ToUnit(bq, unit), pci ? 2 : 1) + u' ' + archive::UnitName(unit);
    }
    QString Percent(double share) const { return Number(100 * share, 1) + QStringLiteral(" %"); }
    // Each time with the offset of the clock that took it: the probe's
    // clock does not follow daylight saving.
    static QString Time(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm t")); }
    QString Text(TextId id) const { return ReportText(id, language); }
};

QLocale LocaleOf(int language)
{
    static const QLocale::Language languages[] = {QLocale::Czech, QLocale::English, QLocale::German, QLocale::Italian};
    QLocale locale(languages[language >= 0 && language < 4 ? language : 1]);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

void WriteIdentity(PageCursor& page, const Formats& f, const ReportRequest& request, const ReportStatistics& s)
{
    auto orUnknown = [&](const QString& v) { return v.isEmpty() ? f.Text(TextId::Unknown) : v; };
    page.Heading(f.Text(TextId::Probe));
    page.Row(f.Text(TextId::SerialNumber), orUnknown(request.probe.serial));
    page.Row(f.Text(TextId::DeviceCode), orUnknown(request.probe.deviceCode));
    page.Row(f.Text(TextId::Firmware), orUnknown(request.probe.firmware));
    const QDateTime from = request.from.isValid() ? request.from : s.first;
    const QDateTime to = request.to.isValid() ? request.to : s.last;
    page.Row(f.Text(TextId::Period), QStringLiteral("%1 – %2").arg(f.Time(from), f.Time(to)));
    page.Row(f.Text(TextId::Records), QString::number(s.count));
    if (s.count == 0)
        return;
    page.Row(f.Text(TextId::Duration), QStringLiteral("%1 h (%2 – %3)").arg(f.Number(s.durationHours, 1), f.Time(s.first), f.Time(s.last)));
    page.Row(f.Text(TextId::RecordInterval), QStringLiteral("%1 min").arg(f.Number(s.medianIntervalSeconds / 60, 1)));
}

void WriteRadon(PageCursor& page, const Formats& f, const ReportStatistics& s)
{
    page.Heading(QStringLiteral("%1 (%2 %3)").arg(f.Text(TextId::RadonConcentration), f.Text(TextId::Method),
                                                  s.method == archive::RadonMethod::AC ? QStringLiteral("AC") : QStringLiteral("A")));
    page.Row(f.Text(TextId::Mean), f.Concentration(s.mean));
    page.Row(f.Text(TextId::Median), f.Concentration(s.median));
    page.Row(f.Text(TextId::StandardDeviation), f.Concentration(s.standardDeviation));
    page.Row(f.Text(TextId::Minimum), QStringLiteral("%1 (%2)").arg(f.Concentration(s.minimum.value), f.Time(s.minimum.time)));
    page.Row(f.Text(TextId::Maximum), QStringLiteral("%1 (%2)").arg(f.Concentration(s.maximum.value), f.Time(s.maximum.time)));
    page.Row(f.Text(TextId::ReferenceLevel), f.Concentration(s.reference));
    page.Row(f.Text(TextId::RecordsAbove), QStringLiteral("%1 / %2 (%3)").arg(s.recordsAbove).arg(s.count).arg(f.Percent(s.shareRecordsAbove)));
    page.Row(f.Text(TextId::HoursAbove), QStringLiteral("%1 / %2 (%3)").arg(s.hoursAbove).arg(s.hours).arg(f.Percent(s.shareHoursAbove)));
    page.Row(f.Text(TextId::ConfidenceInterval),
             s.interval.valid ? QStringLiteral("%1 – %2").arg(f.Concentration(s.interval.low), f.Concentration(s.interval.high))
                              : QStringLiteral("—"));
    if (s.interval.valid)
        page.Paragraph(f.Text(TextId::IntervalMethod)
                           .arg(f.Number(s.interval.r1, 3), f.Number(s.interval.nEffective, 1),
                                f.Number(s.interval.nEffective - 1, 1), f.Number(s.interval.t, 3)));
    else
        page.Paragraph(f.Text(TextId::IntervalUnavailable).arg(f.Number(s.interval.nEffective, 1)));
}

void WriteClimate(PageCursor& page, const Formats& f, const ReportStatistics& s)
{
    const QString format = QStringLiteral("%1: %2   %3: %4   %5: %6 %7");
    auto row = [&](TextId id, const archive::Range3& r, const QString& unit) {
        page.Row(f.Text(id), format.arg(f.Text(TextId::Mean), f.Number(r.mean, 1), f.Text(TextId::Minimum),
                                        f.Number(r.min, 0), f.Text(TextId::Maximum), f.Number(r.max, 0), unit));
    };
    row(TextId::Temperature, s.temperature, QStringLiteral("°C"));
    row(TextId::Humidity, s.humidity, QStringLiteral("%"));
}

int ExcludedClimateValues(const QVector<archive::ArchivedRecord>& records)
{
    int excluded = 0;
    for (const archive::ArchivedRecord& r : records)
        excluded += (r.Has(archive::kTemperatureOutOfRange) ? 1 : 0) + (r.Has(archive::kHumidityOutOfRange) ? 1 : 0);
    return excluded;
}

// What the figures leave out or hold twice, said before anything is concluded.
void WriteDataWarnings(PageCursor& page, const Formats& f, const ReportStatistics& s, int excludedClimate)
{
    const QColor warning(0xb0, 0x30, 0x00);
    if (s.methods.Mixed())
        page.Paragraph(f.Text(TextId::WarningBothMethods)
                           .arg(s.methods.onlyA)
                           .arg(s.methods.onlyAC)
                           .arg(archive::MethodName(s.method)),
                       false, warning);
    if (s.excludedValues > 0)
        page.Paragraph(f.Text(TextId::WarningExcludedValues).arg(s.excludedValues), false, warning);
    if (excludedClimate > 0)
        page.Paragraph(f.Text(TextId::WarningExcludedClimate).arg(excludedClimate), false, warning);
    if (s.conflicts > 0)
        page.Paragraph(f.Text(TextId::WarningConflicts).arg(s.conflicts), false, warning);
}

void WriteWarningsAndConclusion(PageCursor& page, const Formats& f, const ReportStatistics& s)
{
    const QColor warning(0xb0, 0x30, 0x00);
    if (s.shorterThanMinimum)
        page.Paragraph(f.Text(TextId::WarningShort).arg(f.Number(s.durationHours, 1)), false, warning);
    if (!s.gaps.isEmpty()) {
        const archive::Gap* longest = &s.gaps.first();
        for (const archive::Gap& g : s.gaps)
            longest = g.from.secsTo(g.to) > longest->from.secsTo(longest->to) ? &g : longest;
        page.Paragraph(f.Text(TextId::WarningGaps)
                           .arg(s.gaps.size())
                           .arg(f.Number(longest->from.secsTo(longest->to) / 3600.0, 1), f.Time(longest->from)),
                       false, warning);
    }
    page.Heading(f.Text(TextId::ConclusionTitle));
    const TextId id = s.conclusion == archive::Conclusion::Below   ? TextId::ConclusionBelow
                      : s.conclusion == archive::Conclusion::Above ? TextId::ConclusionAbove
                                                                    : TextId::ConclusionNotDecidable;
    page.Paragraph(f.Text(id).arg(f.Concentration(s.reference)), true);
}

void WriteChart(PageCursor& page, const Formats& f, const QVector<archive::ArchivedRecord>& records,
                const ReportRequest& request, const ReportStatistics& s)
{
    constexpr QSizeF chartSize(900, 420);
    const double width = kPageWidth - 2 * kMargin, height = width * chartSize.height() / chartSize.width();
    page.Need(height + 10);
    const QDateTime from = request.from.isValid() ? request.from : s.first;
    const QDateTime to = request.to.isValid() ? request.to : s.last;
    HistoryChartData data = HistoryDataFromRecords(records, request.method, request.unit, from, to, f.language, chartSize);
    data.title = f.Text(TextId::Chart);
    QPainter& painter = page.painter_;
    painter.save();
    painter.translate(kMargin, page.y + 4);
    painter.scale(width / chartSize.width(), width / chartSize.width());
    PaintDrawing(painter, DrawHistoryChart(data, chartSize));
    painter.restore();
    page.y += height + 10;
}

// Daily means, or means of k days when a long period would not fit the page.
QVector<archive::DailyMean> TableRows(const QVector<archive::DailyMean>& days, int capacity, int* daysPerRow)
{
    *daysPerRow = std::max<int>(1, int((days.size() + capacity - 1) / capacity));
    if (*daysPerRow == 1)
        return days;
    QVector<archive::DailyMean> rows;
    for (qsizetype i = 0; i < days.size(); i += *daysPerRow) {
        archive::DailyMean row{days[i].date, 0, 0, 0, 0};
        for (qsizetype j = i; j < std::min(days.size(), i + *daysPerRow); ++j) {
            row.records += days[j].records;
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

void WriteDailyMeans(PageCursor& page, const Formats& f, const ReportStatistics& s)
{
    if (s.dailyMeans.isEmpty())
        return;
    constexpr int kBlocks = 3;
    constexpr double kBlockWidth = (kPageWidth - 2 * kMargin) / kBlocks;
    // The heading takes three rows and 20 points; the first rows of the
    // table must fit below it, or it starts on a new page.
    constexpr double kHeadingHeight = 3 * kRowHeight + 20;
    const int rowsPerBlock = int((kPageHeight - 2 * kMargin - kHeadingHeight) / kRowHeight);
    const qsizetype firstRows = std::min<qsizetype>(s.dailyMeans.size(), rowsPerBlock);
    if (page.y + kHeadingHeight + firstRows * kRowHeight > kPageHeight - kMargin)
        page.NewPage();
    const int rowsHere = int((kPageHeight - kMargin - page.y - kHeadingHeight) / kRowHeight);
    int daysPerRow = 1;
    const QVector<archive::DailyMean> rows = TableRows(s.dailyMeans, rowsHere * kBlocks, &daysPerRow);
    page.Heading(daysPerRow == 1 ? f.Text(TextId::DailyMeans) : f.Text(TextId::MeansOfDays).arg(daysPerRow));
    const int perBlock = int(std::min<qsizetype>(rowsHere, (rows.size() + kBlocks - 1) / kBlocks));
    const double top = page.y;
    for (int block = 0; block * perBlock < rows.size(); ++block) {
        const double x = kMargin + block * kBlockWidth;
        page.y = top;
        page.Cell(x, f.Text(TextId::Date), true);
        page.Cell(x + 62, archive::UnitName(f.unit), true);
        page.Cell(x + 108, QStringLiteral("°C"), true);
        page.Cell(x + 135, QStringLiteral("%"), true);
        page.y += kRowHeight;
        for (int i = block * perBlock; i < std::min<qsizetype>(rows.size(), (block + 1) * perBlock); ++i) {
            const bool pci = f.unit == archive::ConcentrationUnit::PciPerL;
            page.Cell(x, rows[i].date.toString(Qt::ISODate));
            page.Cell(x + 62, f.Number(archive::ToUnit(rows[i].radon, f.unit), pci ? 2 : 1));
            page.Cell(x + 108, f.Number(rows[i].temperature, 1));
            page.Cell(x + 135, f.Number(rows[i].humidity, 0));
            page.y += kRowHeight;
        }
    }
}

void WriteReport(QPdfWriter& writer, const QVector<archive::ArchivedRecord>& records, const ReportRequest& request)
{
    const ReportStatistics s = archive::ComputeReportStatistics(records, request.method, request.referenceBqPerM3);
    const Formats f{LocaleOf(request.language), request.unit, request.language};
    QPainter painter(&writer);
    painter.scale(writer.resolution() / 72.0, writer.resolution() / 72.0);
    PageCursor page(painter, writer);
    page.Font(16, true);
    painter.drawText(QPointF(kMargin, page.y + 16), f.Text(TextId::Title));
    page.Font(8, false);
    const QDateTime created = request.created.isValid() ? request.created : QDateTime::currentDateTime();
    painter.drawText(QPointF(kPageWidth - kMargin - 150, page.y + 16), f.Text(TextId::Created).arg(f.Time(created)));
    page.y += 24;
    WriteIdentity(page, f, request, s);
    WriteDataWarnings(page, f, s, ExcludedClimateValues(records));
    if (s.count == 0) {
        page.Paragraph(f.Text(TextId::NoRecords), true);
        return;
    }
    WriteRadon(page, f, s);
    WriteClimate(page, f, s);
    WriteWarningsAndConclusion(page, f, s);
    WriteChart(page, f, records, request, s);
    WriteDailyMeans(page, f, s);
}

}  // namespace

bool WriteReportPdf(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request, const QString& path,
                    QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(ReportText(TextId::Title, request.language));
        writer.setCreator(QStringLiteral("kestrelGAUGE"));
        WriteReport(writer, records, request);
    }
    if (file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

}  // namespace kestrel::picture
