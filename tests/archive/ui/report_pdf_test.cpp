// The report PDF read back with pdftotext: its figures against a
// computation of the test's own on the same values, and its layout from the
// words' boxes that pdftotext -bbox gives.
#include "archive/picture/report_pdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using namespace kestrel;
using namespace kestrel::picture;

namespace {

const QDateTime kFrom(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);

QVector<archive::ArchivedRecord> FromValues(const QVector<double>& values, int stepMinutes)
{
    QVector<archive::ArchivedRecord> records;
    for (qsizetype i = 0; i < values.size(); ++i) {
        archive::ArchivedRecord r;
        r.time = kFrom.addSecs(60 * stepMinutes * i);
        r.rnA = values[i];
        r.rnAC = 2 * values[i];
        r.temperature = 18 + int(i % 3);
        r.humidity = 55;
        records.append(r);
    }
    return records;
}

// Hourly records alternating 100 and 300 Bq/m3.
QVector<archive::ArchivedRecord> Alternating(int hours)
{
    QVector<double> v;
    for (int i = 0; i < hours; ++i)
        v.append(i % 2 ? 300 : 100);
    return FromValues(v, 60);
}

// A radon-like series with a daily cycle and weather: autocorrelated.
QVector<double> RadonLike(int hours, int stepMinutes, unsigned seed, double level = 180)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> weather(0, 0.12), counting(0, 0.25);
    QVector<double> values;
    double x = 0;
    for (int h = 0; h < hours; ++h) {
        x = 0.93 * x + weather(random);
        const double hourly = level * std::exp(x) * (1 + 0.35 * std::sin(2 * M_PI * h / 24));
        for (int i = 0; i < 60 / stepMinutes; ++i)
            values.append(stepMinutes == 60 ? hourly : std::max(0.0, std::round(hourly * (1 + counting(random)))));
    }
    return values;
}

// The figures worked out here, apart from the program: the test's own
// hourly means less their daily profile, Bartlett window of a day and
// log-scale interval.
struct Expected {
    int count = 0;
    double mean = 0, median = 0, sd = 0, minimum = 0, maximum = 0, hours = 0;
    bool valid = false;
    double low = 0, high = 0, combinedLow = 0, combinedHigh = 0;
};

Expected Compute(const QVector<double>& values, int stepMinutes, double calibrationPercent = 0)
{
    Expected e;
    e.count = int(values.size());
    e.mean = std::accumulate(values.begin(), values.end(), 0.0) / e.count;
    QVector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    e.median = e.count % 2 ? sorted[e.count / 2] : (sorted[e.count / 2 - 1] + sorted[e.count / 2]) / 2;
    e.minimum = sorted.first();
    e.maximum = sorted.last();
    double ss = 0;
    for (double v : values)
        ss += (v - e.mean) * (v - e.mean);
    e.sd = std::sqrt(ss / (e.count - 1));
    e.hours = e.count * stepMinutes / 60.0;
    // Hourly means (the series starts on the hour).
    const int perHour = 60 / stepMinutes;
    QVector<double> hourly;
    for (int i = 0; i + perHour <= e.count; i += perHour)
        hourly.append(std::accumulate(values.begin() + i, values.begin() + i + perHour, 0.0) / perHour);
    const int n = int(hourly.size());
    const double hm = std::accumulate(hourly.begin(), hourly.end(), 0.0) / n;
    // With every hour of the day twice or more, each hour's mean is taken out.
    if (n >= 48) {
        QVector<double> profile(24, 0.0), count(24, 0.0);
        for (int i = 0; i < n; ++i) {
            profile[i % 24] += hourly[i];
            ++count[i % 24];
        }
        for (int i = 0; i < n; ++i)
            hourly[i] += hm - profile[i % 24] / count[i % 24];
    }
    auto gamma = [&](int k) {
        double s = 0;
        for (int i = 0; i + k < n; ++i)
            s += (hourly[i] - hm) * (hourly[i + k] - hm);
        return s / n;
    };
    const int window = std::min(23, n - 1);  // weights 1 - k/24: one day wide
    double factor = 1;
    for (int k = 1; k <= window; ++k)
        factor += 2 * (1 - k / (window + 1.0)) * gamma(k) / gamma(0);
    const double nEff = factor > 1 ? n / factor : n;
    double hss = 0;
    for (double v : hourly)
        hss += (v - hm) * (v - hm);
    const double se = std::sqrt(hss / (n - 1)) / std::sqrt(nEff);
    e.valid = nEff >= 5;
    if (!e.valid)
        return e;
    const double t = archive::StudentTQuantile(0.975, nEff - 1);
    e.low = e.mean / std::exp(t * se / e.mean);
    e.high = e.mean * std::exp(t * se / e.mean);
    const double uc = std::hypot(se, e.mean * calibrationPercent / 200);
    const double k = archive::StudentTQuantile(0.975, std::min(1e9, (nEff - 1) * std::pow(uc / se, 4)));
    e.combinedLow = e.mean / std::exp(k * uc / e.mean);
    e.combinedHigh = e.mean * std::exp(k * uc / e.mean);
    return e;
}

QString RunPdftotext(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Written {
    QString path, text;  // text with single spaces: paragraphs wrap where the page decides
};

Written Write(const QVector<ReportRoom>& rooms, const ReportRequest& request, QTemporaryDir& dir,
              const QString& name = QStringLiteral("report.pdf"))
{
    Written w{dir.filePath(name), {}};
    QString error;
    EXPECT_TRUE(WriteReportPdf(rooms, request, w.path, &error)) << error.toStdString();
    w.text = RunPdftotext({QStringLiteral("-layout"), w.path, QStringLiteral("-")}).simplified();
    return w;
}

// The numbers after `label` (at most `count`), in the report's decimal form.
QVector<double> Figures(const QString& text, const QString& label, int count = 1)
{
    const QString number = QStringLiteral("(-?[0-9]+(?:[.,][0-9]+)?)");
    QString pattern = label + QStringLiteral("\\s+") + number;
    for (int i = 1; i < count; ++i)
        pattern += QStringLiteral("\\s*–\\s*") + number;
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    EXPECT_TRUE(m.hasMatch()) << label.toStdString() << "\n" << text.left(4000).toStdString();
    QVector<double> out;
    for (int i = 1; i <= count; ++i)
        out.append(m.captured(i).replace(u',', u'.').toDouble());
    return out;
}

void ExpectFiguresOf(const QString& text, const Expected& e)
{
    EXPECT_EQ(Figures(text, QStringLiteral("Records"))[0], e.count);
    EXPECT_NEAR(Figures(text, QStringLiteral("Analysed data"))[0], e.hours, 0.051);
    EXPECT_NEAR(Figures(text, QStringLiteral("Mean"))[0], e.mean, 0.051);
    EXPECT_NEAR(Figures(text, QStringLiteral("Median"))[0], e.median, 0.051);
    EXPECT_NEAR(Figures(text, QStringLiteral("Standard deviation"))[0], e.sd, 0.051);
    EXPECT_NEAR(Figures(text, QStringLiteral("Minimum"))[0], e.minimum, 0.051);
    EXPECT_NEAR(Figures(text, QStringLiteral("Maximum"))[0], e.maximum, 0.051);
    if (!e.valid) {
        EXPECT_TRUE(text.contains(QStringLiteral("95 % interval (statistical) too short for an interval")));
        EXPECT_TRUE(text.contains(QStringLiteral("NOT DECIDABLE")) || text.contains(QStringLiteral("NOT VALID")));
        return;
    }
    const QVector<double> statistical = Figures(text, QStringLiteral("95 % interval \\(statistical\\)"), 2);
    EXPECT_NEAR(statistical[0], e.low, 0.051);
    EXPECT_NEAR(statistical[1], e.high, 0.051);
    const QVector<double> combined = Figures(text, QStringLiteral("95 % interval with the calibration uncertainty"), 2);
    EXPECT_NEAR(combined[0], e.combinedLow, 0.051);
    EXPECT_NEAR(combined[1], e.combinedHigh, 0.051);
}

ReportRequest Request(int language = 1)
{
    ReportRequest request;
    request.probe = {QStringLiteral("RN-0042"), QStringLiteral("MELTIKA"), QStringLiteral("B14")};
    request.referenceBqPerM3 = 250;
    request.language = language;
    request.created = QDateTime(QDate(2026, 12, 13), QTime(10, 30), Qt::OffsetFromUTC, 3600);
    return request;
}

archive::Measurement Placement(qint64 id, const QString& room, const QDateTime& from, const QDateTime& to)
{
    archive::Measurement m;
    m.id = id;
    m.serial = QStringLiteral("RN-0042");
    m.from = from;
    m.to = to;
    m.site = QStringLiteral("Školní 12, 602 00 Brno");
    m.building = QStringLiteral("Primary school");
    m.floor = QStringLiteral("ground floor");
    m.room = room;
    m.position = QStringLiteral("1 m above the floor, away from the window");
    m.client = QStringLiteral("City of Brno, department of education");
    m.purpose = archive::Purpose::Screening;
    m.by = {QStringLiteral("Jana Nováková"), QStringLiteral("Radon Survey Ltd."), QStringLiteral("SÚJB 1234/2026")};
    m.closedSince = from.addSecs(-12 * 3600);
    m.conditions = QStringLiteral("heating on, windows closed, calm weather");
    m.recommendation = QStringLiteral("Repeat as a long-term test in the heating season.");
    return m;
}

// Calibrated a year before the tests below began.
archive::Calibration LabCalibration(double percent, const QDate& due)
{
    return {QStringLiteral("RN-0042"), QDate(2025, 3, 1), QStringLiteral("National radon laboratory"),
            QStringLiteral("CAL-2025-0815"), percent, due};
}

ReportRoom Room(const QVector<double>& values, int stepMinutes, ReportRequest request)
{
    const auto records = FromValues(values, stepMinutes);
    request.from = records.first().time;
    request.to = records.last().time;
    return RoomOfRecords(records, request);
}

struct Word {
    double x0, y0, x1, y1;
    QString text;
};

// Each page's words and their boxes.
QVector<QVector<Word>> WordBoxes(const QString& path)
{
    const QString html = RunPdftotext({QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVector<QVector<Word>> pages;
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(QVector<Word>());
            continue;
        }
        pages.last().append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                             m.captured(4).toDouble(), m.captured(5)});
    }
    return pages;
}

// No word overlaps another and none leaves the page: no label runs into its
// value and no column into the next.
void ExpectNoOverlap(const QString& path, const std::string& what)
{
    const QVector<QVector<Word>> pages = WordBoxes(path);
    ASSERT_FALSE(pages.isEmpty()) << what;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QVector<Word>& words = pages[p];
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Word& a = words[i];
            EXPECT_TRUE(a.x0 >= 0 && a.x1 <= 595.3 && a.y1 <= 841.9) << what << " page " << p + 1 << ": "
                                                                          << a.text.toStdString() << " off the page at " << a.x0 << "," << a.y0 << "-" << a.x1
                                                                          << "," << a.y1;
            for (qsizetype j = i + 1; j < words.size(); ++j) {
                const Word& b = words[j];
                const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                EXPECT_FALSE(w > 0.5 && h > 1.0) << what << " page " << p + 1 << ": \"" << a.text.toStdString()
                                                 << "\" overlaps \"" << b.text.toStdString() << "\"";
            }
        }
    }
}

int PageCount(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

// 72 hourly records: the first page is who, where, what, with which
// instrument, the result and a signature block; every page says which
// report it belongs to and "page N of M".
TEST(ReportPdf, AMeasurementsFirstPageAndEveryFigure)
{
    QTemporaryDir dir;
    QVector<double> values;
    for (int i = 0; i < 72; ++i)
        values.append(i % 2 ? 300 : 100);
    ReportRequest request = Request();
    request.measurement = Placement(7, QStringLiteral("Classroom 1.02"), kFrom, kFrom.addSecs(71 * 3600));
    request.calibration = LabCalibration(10, QDate(2027, 3, 1));
    const Written w = Write({Room(values, 60, request)}, request, dir);
    ExpectFiguresOf(w.text, Compute(values, 60, 10));
    for (const char* text : {"Radon measurement report", "Created 2026-12-13 10:30 UTC+01:00", "Report KG-20261213-093000-M7",
                             "Client City of Brno, department of education", "Purpose screening",
                             "Address Školní 12, 602 00 Brno", "Room Classroom 1.02", "Name Jana Nováková",
                             "Certification or licence number SÚJB 1234/2026", "Monitor model (device code) MELTIKA", "Firmware B14",
                             "Certificate number CAL-2025-0815",
                             "Calibration in force during the measurement CAL-2025-0815 (2025-03-01)",
                             "Protocol ANSI/AARST MAH-2014", "Hourly data are available",
                             "Placement 71.0 h (2026-02-02 00:00 UTC+01:00 – 2026-02-04 23:00 UTC+01:00)", "Uncertainty of the calibration factor (k = 2) 10.0 %",
                             "Next calibration due 2027-03-01", "reference levels are annual averages",
                             "Operator's recommendation Repeat as a long-term test", "Place", "Signature",
                             "BELOW the reference level of 250.0 Bq/m³", "100.0 Bq/m³ (2026-02-02 00:00 UTC+01:00)"})
        EXPECT_TRUE(w.text.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(w.text.contains(QStringLiteral("No calibration")));
    EXPECT_FALSE(w.text.contains(QStringLiteral("What limits the result")));
    // The appendix: every hour's mean, twelve a row.
    EXPECT_TRUE(w.text.contains(QStringLiteral("Appendix: hourly means (Bq/m³")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("2026-02-04 12:00 UTC+01:00 100.0 300.0 100.0")));
    const int pages = PageCount(w.path);
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(w.text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages))) << p;
    // The first page holds the result and the signature block.
    const QString first = RunPdftotext({QStringLiteral("-l"), QStringLiteral("1"), w.path, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("Result")) && first.contains(QStringLiteral("Signature")) &&
                first.contains(QStringLiteral("National radon laboratory")));
    // Daily means with their record counts: three whole days of 24.
    EXPECT_EQ(w.text.count(QRegularExpression(QStringLiteral("2026-02-0[234] 200\\.0 24 19\\.0 55"))), 3);
}

// 36 hours swinging between 40 and 600 Bq/m3 every six hours (the kind of
// test that got an interval from below zero): the figures hold, any
// interval is above zero, and the start discarded after placement is in no
// figure and is said.
TEST(ReportPdf, ThirtySixSwingingHoursAndTheDiscardedStart)
{
    QTemporaryDir dir;
    QVector<double> values;
    for (int i = 0; i < 36; ++i)
        values.append(i % 12 < 6 ? 40 : 600);
    ReportRequest request = Request();
    request.discardHours = 4;
    request.measurement = Placement(8, QStringLiteral("Cellar"), kFrom, kFrom.addSecs(36 * 3600));
    const Written w = Write({Room(values, 60, request)}, request, dir);
    const Expected e = Compute(values.mid(4), 60);
    ExpectFiguresOf(w.text, e);
    if (e.valid) {
        EXPECT_GT(e.low, 0);
    }
    EXPECT_TRUE(w.text.contains(QStringLiteral("The first 4 h after placement (until 2026-02-02 04:00 UTC+01:00, 4 records) "
                                               "are left out of every figure.")))
        << w.text.toStdString();
    EXPECT_TRUE(w.text.contains(QStringLiteral("The probe was placed for 36.0 h, less than the 48 h the protocol asks")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("No calibration of the instrument dated on or before the start of the "
                                               "measurement (2026-02-02) is recorded")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("the result is NOT VALID for a conclusion")));
}

// A 48 h placement with the protocol's 4 h left out at its start is a full
// test: both lengths are stated and neither is called too short. A
// calibration is judged against the test, not the day of printing: due after
// the test it was in force; due during it, it was past due and the result is
// not valid for a conclusion. pCi/L with one decimal.
TEST(ReportPdf, AFortyEightHourPlacementAndItsCalibration)
{
    QTemporaryDir dir;
    const QVector<double> values = RadonLike(48, 60, 5, 150);
    ReportRequest request = Request();
    request.discardHours = 4;
    request.measurement = Placement(9, QStringLiteral("Office"), kFrom, kFrom.addSecs(48 * 3600));
    request.calibration = LabCalibration(8, QDate(2026, 11, 30));  // printed 2026-12-13
    const Written w = Write({Room(values, 60, request)}, request, dir);
    ExpectFiguresOf(w.text, Compute(values.mid(4), 60, 8));
    EXPECT_TRUE(w.text.contains(QStringLiteral("Placement 48.0 h"))) << w.text.left(3000).toStdString();
    EXPECT_TRUE(w.text.contains(QStringLiteral("Analysed data 44.0 h")));
    EXPECT_FALSE(w.text.contains(QStringLiteral("less than")));
    EXPECT_FALSE(w.text.contains(QStringLiteral("past due")));

    request.calibration = LabCalibration(8, QDate(2026, 2, 3));
    const Written due = Write({Room(values, 60, request)}, request, dir, QStringLiteral("due.pdf"));
    EXPECT_TRUE(due.text.contains(QStringLiteral("The calibration in force during the measurement (2025-03-01, "
                                                 "certificate CAL-2025-0815) was due on 2026-02-03, before the "
                                                 "measurement ended (2026-02-04): it was past due")))
        << due.text.left(3000).toStdString();
    EXPECT_TRUE(due.text.contains(QStringLiteral("the result is NOT VALID for a conclusion")));

    request.calibration = LabCalibration(8, QDate(2026, 11, 30));
    request.unit = archive::ConcentrationUnit::PciPerL;
    const Written pci = Write({Room(values, 60, request)}, request, dir, QStringLiteral("pci.pdf"));
    const double mean = std::accumulate(values.begin() + 4, values.end(), 0.0) / (values.size() - 4) / 37;
    EXPECT_TRUE(pci.text.contains(QStringLiteral("Mean %1 pCi/L").arg(mean, 0, 'f', 1))) << mean;
    EXPECT_TRUE(pci.text.contains(QStringLiteral("6.8 pCi/L")));  // the 250 Bq/m3 level
}

// 90 days of one-minute records: every figure, hourly means for the
// interval, and a report that stays within a few pages.
TEST(ReportPdf, NinetyDaysOfOneMinuteRecords)
{
    QTemporaryDir dir;
    const QVector<double> values = RadonLike(90 * 24, 1, 3, 320);
    ReportRequest request = Request();
    request.measurement = Placement(10, QStringLiteral("Bedroom"), kFrom, kFrom.addDays(90));
    request.calibration = LabCalibration(10, QDate(2027, 3, 1));
    const Written w = Write({Room(values, 1, request)}, request, dir);
    const Expected e = Compute(values, 1, 10);
    ASSERT_TRUE(e.valid);
    ExpectFiguresOf(w.text, e);
    EXPECT_TRUE(w.text.contains(QStringLiteral("Record interval (median) 1.0 min")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("hourly means (2160 values)")));
    // The figures within five pages, the appendix of 2160 hourly means in three more.
    EXPECT_LE(PageCount(w.path), 8);
    EXPECT_TRUE(w.text.contains(QStringLiteral("2026-05-02 ")));  // the last day, in the daily table
    EXPECT_TRUE(w.text.contains(QStringLiteral("2026-05-02 12:00 UTC+01:00")));  // ... and in the appendix
}

// Three rooms of one school: a table of the rooms and the building's
// conclusion, decided by the highest room.
TEST(ReportPdf, ABuildingSurveyOfThreeRooms)
{
    QTemporaryDir dir;
    ReportRequest request = Request();
    request.calibration = LabCalibration(10, QDate(2027, 3, 1));
    const struct {
        const char* room;
        double level;
    } rooms[] = {{"Classroom 1.02", 90}, {"Gym", 420}, {"Library", 160}};
    QVector<ReportRoom> survey;
    QVector<Expected> expected;
    for (int i = 0; i < 3; ++i) {
        const QVector<double> values = RadonLike(24 * 7, 60, 20 + i, rooms[i].level);
        ReportRequest one = request;
        one.measurement = Placement(20 + i, QString::fromUtf8(rooms[i].room), kFrom, kFrom.addDays(7));
        survey.append(Room(values, 60, one));
        expected.append(Compute(values, 60, 10));
    }
    const Written w = Write(survey, request, dir);
    EXPECT_TRUE(w.text.contains(QStringLiteral("Radon survey of a building")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("Report KG-20261213-093000-M20-M21-M22")));
    for (int i = 0; i < 3; ++i) {
        const QString row = QStringLiteral("ground floor, %1 RN-0042 %2 %3 – %4")
                                .arg(QString::fromUtf8(rooms[i].room))
                                .arg(expected[i].mean, 0, 'f', 1)
                                .arg(expected[i].combinedLow, 0, 'f', 1)
                                .arg(expected[i].combinedHigh, 0, 'f', 1);
        EXPECT_TRUE(w.text.contains(row)) << row.toStdString() << "\n" << w.text.left(3000).toStdString();
    }
    EXPECT_GT(expected[1].combinedLow, 250);
    EXPECT_TRUE(w.text.contains(QStringLiteral("Conclusion for the building At 95 % confidence the mean radon "
                                               "concentration is ABOVE the reference level of 250.0 Bq/m³.")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("The building is below the reference level only when every room is "
                                               "below it, and above it when any room is above it.")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("Rooms above the reference level: ground floor, Gym.")));
    EXPECT_TRUE(w.text.contains(QStringLiteral("Period of the survey 2026-02-02 00:00 UTC+01:00 – 2026-02-09 00:00 UTC+01:00")));
    // Each room's own figures follow on pages of their own.
    EXPECT_EQ(w.text.count(QStringLiteral("Daily means")), 3);
    EXPECT_EQ(w.text.count(QStringLiteral("History of the period")), 3);
}

// No label runs into its value and no column into the next in any language
// at either unit, with long entries and a survey's table.
TEST(ReportPdf, NoTextRunsIntoOtherTextInAnyLanguageOrUnit)
{
    QTemporaryDir dir;
    const QVector<double> values = RadonLike(24 * 5, 60, 9, 260);
    for (int language = 0; language < 4; ++language) {
        for (const auto unit : {archive::ConcentrationUnit::BqPerM3, archive::ConcentrationUnit::PciPerL}) {
            ReportRequest request = Request(language);
            request.unit = unit;
            request.discardHours = 4;
            request.calibration = LabCalibration(12.5, QDate(2026, 1, 1));
            ReportRequest second = request;
            request.measurement = Placement(1, QStringLiteral("Room with a rather long name on the ground floor"), kFrom,
                                            kFrom.addDays(5));
            second.measurement = Placement(2, QStringLiteral("Cellar"), kFrom, kFrom.addDays(5));
            const std::string what = "language " + std::to_string(language) +
                                     (unit == archive::ConcentrationUnit::PciPerL ? " pCi/L" : " Bq/m3");
            const QString single = dir.filePath(QStringLiteral("single.pdf")), survey = dir.filePath(QStringLiteral("survey.pdf"));
            QString error;
            ASSERT_TRUE(WriteReportPdf({Room(values, 60, request)}, request, single, &error)) << error.toStdString();
            ExpectNoOverlap(single, what);
            ASSERT_TRUE(WriteReportPdf({Room(values, 60, request), Room(values, 60, second)}, request, survey, &error));
            ExpectNoOverlap(survey, what + " survey");
        }
    }
}

// A year of hourly records: daily means with counts, within a few pages.
TEST(ReportPdf, AYearStaysWithinAFewPages)
{
    QTemporaryDir dir;
    const auto records = Alternating(24 * 365);
    ReportRequest request = Request();
    const Written w{dir.filePath(QStringLiteral("year.pdf")), {}};
    QString error;
    ASSERT_TRUE(WriteReportPdf(records, request, w.path, &error)) << error.toStdString();
    EXPECT_LE(PageCount(w.path), 6);
    const QString text = RunPdftotext({QStringLiteral("-layout"), w.path, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("2027-02-01 200.0 24 19.0 55")));  // the last day
}

TEST(ReportPdf, AnEmptyPeriodIsNoReport)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(WriteReportPdf(QVector<archive::ArchivedRecord>{}, Request(2), dir.filePath(QStringLiteral("e.pdf")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Im Zeitraum gibt es keine Datensätze.")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("e.pdf"))));
}

namespace {

QString FirstPage(const QString& path)
{
    return RunPdftotext({QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-layout"), path, QStringLiteral("-")})
        .simplified();
}

}  // namespace

// A test with a 10 h gap, a change of method, two versions of one probe
// time, a value the probe cannot report and closed-building conditions that
// began 36 h after placement: every doubt stands on the first page above
// the result, and the result is not valid for a conclusion.
TEST(ReportPdf, EveryDoubtStandsOnPageOneAboveTheResult)
{
    QTemporaryDir dir;
    QVector<double> values;
    for (int i = 0; i < 73; ++i)
        values.append(i % 2 ? 150 : 90);
    QVector<archive::ArchivedRecord> records = FromValues(values, 60);
    for (qsizetype i = 0; i < records.size(); ++i)
        (i < 43 ? records[i].rnAC : records[i].rnA).reset();  // method A, then AC
    records[5].flags = archive::kRnAOutOfRange;
    archive::ArchivedRecord other = records[25];
    other.rnA = 900;
    records[25].flags = other.flags = archive::kConflict;
    records.insert(26, other);
    records.remove(10, 10);  // 10 hours without records
    ReportRequest request = Request();
    request.measurement = Placement(11, QStringLiteral("Hall"), kFrom, kFrom.addSecs(72 * 3600));
    request.measurement->closedSince = kFrom.addSecs(36 * 3600);
    request.calibration = LabCalibration(10, QDate(2027, 3, 1));
    request.from = request.measurement->from;
    request.to = request.measurement->to;
    const Written w = Write({RoomOfRecords(records, request)}, request, dir);
    const QString first = FirstPage(w.path);
    const qsizetype result = first.indexOf(QStringLiteral("Result"));
    for (const char* doubt :
         {"What limits the result", "the records have 1 gap(s) (the longest 11.0 h, from 2026-02-02 09:00 UTC+01:00)",
          "the measuring method changed in the period: 34 records of method A and 30 records of method AC",
          "2 record(s) at 1 probe time(s) conflict", "1 record(s) hold a radon value outside what the probe can report",
          "Closed-building conditions began 2026-02-03 12:00 UTC+01:00, 36.0 h after placement"}) {
        const qsizetype at = first.indexOf(QString::fromUtf8(doubt));
        EXPECT_GE(at, 0) << doubt << "\n" << first.toStdString();
        EXPECT_LT(at, result) << doubt;
    }
    EXPECT_TRUE(first.contains(QStringLiteral("Under the protocol followed (ANSI/AARST MAH-2014 (short-term test with a "
                                              "continuous monitor)) the result is NOT VALID for a conclusion")));
    EXPECT_FALSE(w.text.contains(QStringLiteral("At 95 % confidence")));
    // Of the 34 records of method A, neither version of the conflicting probe time and not the flagged value.
    EXPECT_EQ(Figures(w.text, QStringLiteral("Records"))[0], 31);
}

// 147.6 and 147.8 Bq/m3 by turns: below 148 Bq/m3 as Bq/m3 are printed,
// but 4.0 pCi/L is not below a level of 4.0 pCi/L.
TEST(ReportPdf, TheConclusionIsTakenOnTheFiguresAsPrinted)
{
    QTemporaryDir dir;
    QVector<double> values;
    for (int i = 0; i < 72; ++i)
        values.append(i % 2 ? 147.8 : 147.6);
    const struct {
        archive::ConcentrationUnit unit;
        const char* says;
    } table[] = {
        {archive::ConcentrationUnit::BqPerM3, "BELOW the reference level of 148.0 Bq/m³"},
        {archive::ConcentrationUnit::PciPerL,
         "NOT DECIDABLE whether the mean radon concentration is below or above the reference level of 4.0 pCi/L"},
    };
    for (const auto& row : table) {
        ReportRequest request = Request();
        request.unit = row.unit;
        request.referenceBqPerM3 = archive::kReferenceUsAction;
        request.measurement = Placement(12, QStringLiteral("Den"), kFrom, kFrom.addSecs(72 * 3600));
        request.calibration = LabCalibration(0, QDate(2027, 3, 1));
        const Written w = Write({Room(values, 60, request)}, request, dir);
        EXPECT_TRUE(w.text.contains(QString::fromUtf8(row.says))) << row.says << "\n" << w.text.left(3000).toStdString();
    }
}

// A room whose interval straddles the level leaves the building open though
// the room with the highest mean is below; the rooms that do so are named.
TEST(ReportPdf, ABuildingIsBelowOnlyWhenEveryRoomIs)
{
    QTemporaryDir dir;
    ReportRequest request = Request();
    request.calibration = LabCalibration(0, QDate(2027, 3, 1));
    // The cellar's days differ as weather makes them: its mean is lower than
    // the kitchen's, its interval reaches over the level.
    const double cellarDays[] = {40, 440, 60, 420, 50, 430, 100};
    QVector<double> steady, swinging;
    for (int i = 0; i < 24 * 7; ++i) {
        steady.append(i % 2 ? 241 : 239);
        swinging.append(cellarDays[i / 24] + (i % 2 ? 5 : -5));
    }
    ReportRequest one = request, two = request;
    one.measurement = Placement(30, QStringLiteral("Kitchen"), kFrom, kFrom.addDays(7));
    two.measurement = Placement(31, QStringLiteral("Cellar"), kFrom, kFrom.addDays(7));
    const ReportRoom kitchen = Room(steady, 60, one), cellar = Room(swinging, 60, two);
    ASSERT_GT(kitchen.stats.mean, cellar.stats.mean);
    ASSERT_EQ(kitchen.stats.conclusion, archive::Conclusion::Below);
    const Written w = Write({kitchen, cellar}, request, dir);
    EXPECT_TRUE(w.text.contains(QStringLiteral("Conclusion for the building At 95 % confidence it is NOT DECIDABLE")))
        << w.text.left(3000).toStdString();
    EXPECT_TRUE(w.text.contains(QStringLiteral("Rooms that leave the conclusion open: ground floor, Cellar.")));
}
