// The report PDF read back as text with pdftotext: its figures against a
// computation of the test's own on the same values.
#include "archive/picture/report_pdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace kestrel;
using namespace kestrel::picture;

namespace {

const QDateTime kFrom(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);

// Hourly records alternating 100 and 300 Bq/m3 (a series whose lag-1
// autocorrelation is negative, so n_eff = n and the interval can be
// checked against a printed t table), temperature 18..20, humidity 55.
QVector<archive::ArchivedRecord> Alternating(int hours)
{
    QVector<archive::ArchivedRecord> records;
    for (int i = 0; i < hours; ++i) {
        archive::ArchivedRecord r;
        r.time = kFrom.addSecs(3600 * i);
        r.rnA = i % 2 ? 300 : 100;
        r.rnAC = 2 * *r.rnA;
        r.temperature = 18 + i % 3;
        r.humidity = 55;
        records.append(r);
    }
    return records;
}

QString ReportText(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    EXPECT_TRUE(WriteReportPdf(records, request, path, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Paragraphs wrap where the page decides: compare with single spaces.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The first number after the pattern `label`.
double Figure(const QString& text, const QString& label)
{
    const QRegularExpression re(label + QStringLiteral("\\s+(-?[0-9]+(?:[.,][0-9]+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    EXPECT_TRUE(m.hasMatch()) << label.toStdString() << "\n" << text.toStdString();
    return m.captured(1).replace(u',', u'.').toDouble();
}

ReportRequest Request(int language = 1)
{
    ReportRequest request;
    request.probe = {QStringLiteral("RN-0042"), QStringLiteral("MELTIKA"), QStringLiteral("B14")};
    request.referenceBqPerM3 = 250;
    request.language = language;
    return request;
}

}  // namespace

TEST(ReportPdf, FiguresMatchAnIndependentComputation)
{
    const auto records = Alternating(72);
    QVector<double> v;
    for (const auto& r : records)
        v.append(*r.rnA);
    double mean = 0, ss = 0;
    for (double x : v)
        mean += x / v.size();
    for (double x : v)
        ss += (x - mean) * (x - mean);
    const double sd = std::sqrt(ss / (v.size() - 1));
    const double half = 1.9939 * sd / std::sqrt(double(v.size()));  // t(71) from a table

    const QString text = ReportText(records, Request());
    EXPECT_TRUE(text.contains(QStringLiteral("RN-0042")));
    EXPECT_TRUE(text.contains(QStringLiteral("MELTIKA")));
    EXPECT_TRUE(text.contains(QStringLiteral("B14")));
    EXPECT_EQ(Figure(text, QStringLiteral("Records")), 72);
    EXPECT_NEAR(Figure(text, QStringLiteral("Mean")), mean, 0.05);
    EXPECT_NEAR(Figure(text, QStringLiteral("Median")), 200, 0.05);
    EXPECT_NEAR(Figure(text, QStringLiteral("Standard deviation")), sd, 0.05);
    EXPECT_NEAR(Figure(text, QStringLiteral("Minimum")), 100, 0.05);
    // Each time with the offset of the clock that took it.
    EXPECT_TRUE(text.contains(QStringLiteral("100.0 Bq/m³ (2026-02-02 00:00 UTC+01:00)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("300.0 Bq/m³ (2026-02-02 01:00 UTC+01:00)")));
    EXPECT_TRUE(text.contains(QStringLiteral("36 / 72 (50.0 %)")));  // records and hours above 250
    EXPECT_NEAR(Figure(text, QStringLiteral("95 % confidence interval of the mean")), mean - half, 0.06);
    EXPECT_TRUE(text.contains(QStringLiteral("%1 Bq/m³").arg(mean + half, 0, 'f', 1)));
    EXPECT_TRUE(text.contains(QStringLiteral("BELOW the reference level of 250.0 Bq/m³")));
    EXPECT_FALSE(text.contains(QStringLiteral("Warning")));
    EXPECT_NEAR(Figure(text, QStringLiteral("Humidity\\s+Mean:")), 55, 0.05);
    // Daily means: each day holds 24 records, 12 of each value.
    EXPECT_TRUE(text.contains(QStringLiteral("Daily means")));
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("2026-02-0[234]\\s+200\\.0\\s+19\\.0\\s+55"))), 3);
}

TEST(ReportPdf, ShortTestWarnsAndSpeaksCzechInPicoCuries)
{
    auto records = Alternating(30);
    records.remove(10, 5);  // a gap of six hours
    ReportRequest request = Request(0);
    request.unit = archive::ConcentrationUnit::PciPerL;
    request.method = archive::RadonMethod::AC;
    const QString text = ReportText(records, request);
    EXPECT_TRUE(text.contains(QStringLiteral("Protokol o měření radonu")));
    EXPECT_TRUE(text.contains(QStringLiteral("Upozornění: měření trvalo 29,0 h")));
    EXPECT_TRUE(text.contains(QStringLiteral("počet: 1, nejdelší 6,0 h")));
    EXPECT_TRUE(text.contains(QStringLiteral("pCi/L")));
    // AC values are 200 and 600 Bq/m3; 600 / 37 = 16.22 pCi/L.
    EXPECT_TRUE(text.contains(QStringLiteral("16,22 pCi/L")));
    EXPECT_TRUE(text.contains(QStringLiteral("Teplota")));
}

TEST(ReportPdf, EmptyPeriodSaysSo)
{
    const QString text = ReportText({}, Request(2));
    EXPECT_TRUE(text.contains(QStringLiteral("Im Zeitraum gibt es keine Datensätze.")));
}

TEST(ReportPdf, AYearStaysOnTwoPages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("year.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf(Alternating(24 * 365), Request(), path, &error)) << error.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // 365 days do not fit one page of daily means: means of three days do.
    const QString text = ReportText(Alternating(24 * 365), Request());
    EXPECT_TRUE(text.contains(QStringLiteral("Means over 3 days from the date")));
    EXPECT_TRUE(text.contains(QStringLiteral("2027-01-31 200.0 19.0 55")));  // the last row: the two days left over
}
