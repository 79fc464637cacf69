// Charts written as PNG, SVG and PDF. Painting text needs a GUI application,
// so these run in the widget test program.
#include "archive/picture/column_thinning.h"
#include "archive/picture/drawing.h"
#include "archive/picture/history_chart.h"
#include "archive/picture/spectrum_chart.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::picture;

namespace {

// Every series starts here, 2026-01-05 00:00 at UTC+01:00.
const QDateTime kFrom(QDate(2026, 1, 5), QTime(0, 0), Qt::OffsetFromUTC, 3600);

// Radon cycles through 100 to 149 by i % 50, so any value a test writes above 149 is the unique
// peak. The step times i is computed in 64 bits.
QVector<archive::ArchivedRecord> Records(int count, int stepSeconds)
{
    QVector<archive::ArchivedRecord> records;
    for (int i = 0; i < count; ++i) {
        archive::ArchivedRecord r;
        r.time = kFrom.addSecs(qint64(stepSeconds) * i);
        r.rnA = 100 + i % 50;
        r.temperature = 20;
        r.humidity = 50;
        records.append(r);
    }
    return records;
}

QString PdfText(const QString& path)
{
    QProcess p;
    // -layout keeps the page's physical arrangement of the text.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(ColumnThinning, OneRecordPeakAndDipSurvive)
{
    QVector<TimedValue> values;
    // There are 10000 values one minute apart, all 100 except 5000 at index 4321 and -20 at index
    // 777.
    for (int i = 0; i < 10000; ++i)
        values.append({kFrom.addSecs(60 * i), i == 4321 ? 5000.0 : i == 777 ? -20.0 : 100.0});
    // 4321 minutes into a 9999-minute span split 100 ways is 43.2 column widths in, so the test
    // expects the peak in column 43.
    const auto columns = ThinToColumns(values, kFrom, kFrom.addSecs(60 * 9999), 100);
    ASSERT_EQ(columns.size(), 100);
    // The starting values lie outside every value, so the first column replaces them.
    double top = 0, bottom = 1e9;
    for (const auto& c : columns) {
        top = std::max(top, c.max);
        bottom = std::min(bottom, c.min);
    }
    EXPECT_EQ(top, 5000);
    EXPECT_EQ(bottom, -20);
    EXPECT_EQ(columns[43].maxTime, kFrom.addSecs(60 * 4321));
    // Values outside the range are left out; a column without values is marked empty.
    const auto sparse = ThinToColumns({{kFrom.addSecs(-60), 1}, {kFrom, 2}}, kFrom, kFrom.addSecs(100), 10);
    EXPECT_TRUE(sparse[0].minTime.isValid());
    EXPECT_EQ(sparse[0].min, 2);
    EXPECT_FALSE(sparse[5].minTime.isValid());
}

TEST(Pictures, SvgIsWellFormedWithAwkwardText)
{
    HistoryChartData data = HistoryDataFromRecords(Records(200, 600), archive::RadonMethod::A,
                                                   archive::ConcentrationUnit::BqPerM3, kFrom, kFrom.addDays(1), 0);
    // The angle brackets, ampersand and quotes must be escaped in the SVG. The \x01 control
    // character is not allowed in XML 1.0, so the expected text ends at the space before it.
    data.title = QStringLiteral("Sklep <č. 3> & \"dílna\" \x01");
    const QByteArray svg = SvgText(DrawHistoryChart(data));
    QXmlStreamReader xml(svg);
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText();
    }
    // An unescaped character would stop the reader with an error, so this check follows the loop.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Sklep <č. 3> & \"dílna\" ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Teplota")));  // the Czech labels
    EXPECT_TRUE(texts.contains(QStringLiteral("01-05 06:00")));  // a day is marked every six hours
}

TEST(Pictures, EveryTypeIsWrittenAndAnUnknownSuffixRefused)
{
    QTemporaryDir dir;
    SpectrumChartData spectrum;
    spectrum.title = QStringLiteral("Spectrum");
    SpectrumSeries& series = spectrum.series.emplace_back();
    for (int c = 0; c < 96; ++c)
        series.counts[c] = c == 60 ? 250 : c % 7;
    const Drawing drawing = DrawSpectrumChart(spectrum);
    QString error;
    // The upper-case suffix checks that the type is chosen regardless of case; the last argument
    // is the scale of 2, and the expected pixel size is at that scale.
    ASSERT_TRUE(SaveDrawing(drawing, dir.filePath(QStringLiteral("s.PNG")), &error, 2)) << error.toStdString();
    const QImage image(dir.filePath(QStringLiteral("s.PNG")));
    EXPECT_EQ(image.size(), QSize(1800, 840));
    ASSERT_TRUE(SaveDrawing(drawing, dir.filePath(QStringLiteral("s.pdf")), &error)) << error.toStdString();
    EXPECT_TRUE(PdfText(dir.filePath(QStringLiteral("s.pdf"))).contains(QStringLiteral("Spectrum")));
    ASSERT_TRUE(SaveDrawing(drawing, dir.filePath(QStringLiteral("s.svg")), &error)) << error.toStdString();
    // A size above 1000 bytes is a rough sign that the chart content was written, not just an
    // empty document.
    EXPECT_TRUE(QFile(dir.filePath(QStringLiteral("s.svg"))).size() > 1000);

    // An unsupported suffix is refused with a message naming the accepted ones, and no file is
    // left behind.
    EXPECT_FALSE(SaveDrawing(drawing, dir.filePath(QStringLiteral("s.jpg")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral(".png, .svg or .pdf"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("s.jpg"))));
    // A target in a directory that does not exist is refused too.
    EXPECT_FALSE(SaveDrawing(drawing, dir.filePath(QStringLiteral("missing/s.png")), &error));
}

TEST(Pictures, PeakIsDrawnAtItsHeight)
{
    // A year at 10 minutes with one high record: the chart's radon line must reach it.
    auto records = Records(52560, 600);
    records[30000].rnA = 900;
    const HistoryChartData data = HistoryDataFromRecords(records, archive::RadonMethod::A,
                                                         archive::ConcentrationUnit::BqPerM3, records.first().time,
                                                         records.last().time, 1);
    const Drawing drawing = DrawHistoryChart(data);
    const QRectF area = HistoryPlotArea(kChartSize);
    const DrawItem* radon = nullptr;  // the longest line in radon's colour (not its legend's)
    // The longest polyline in the radon series' colour is picked, which skips the short legend
    // sample drawn in the same colour.
    for (const DrawItem& item : drawing.items) {
        if (item.kind == DrawItem::Kind::Polyline && item.stroke == data.series[0].colour
            && (!radon || item.points.size() > radon->points.size()))
            radon = &item;
    }
    ASSERT_NE(radon, nullptr);
    // At most two points per column, a minimum and a maximum, are drawn however many records there
    // are.
    EXPECT_LE(radon->points.size(), 2 * HistoryColumns(kChartSize));
    // Screen y grows downward, so the highest point is the smallest y, and the search starts at
    // the bottom of the plot.
    double highest = area.bottom();
    for (const QPointF& p : radon->points)
        highest = std::min(highest, p.y());
    // The axis is 0..1000, so 900 is a tenth of the height below the top.
    EXPECT_NEAR(highest, area.top() + 0.1 * area.height(), 0.5);
}

TEST(Pictures, ALongLineOnPixelsHasThePolylinesOwnShape)
{
    // A chart's zigzag of minima and maxima, one column a unit.
    Drawing drawing;
    drawing.size = QSizeF(220, 200);
    QVector<QPointF> zigzag;
    for (int i = 0; i < 200; ++i)
        zigzag.append({10 + i / 2 + 0.5, i % 2 == (i / 2) % 2 ? 20.0 + i % 7 : 180.0 - i % 5});
    drawing.Polyline(zigzag, QColor(0xc0, 0x1c, 0x28), 1.2);
    QTemporaryDir dir;
    QString error;
    // At scale 2 the saved image is 440 by 400 pixels.
    ASSERT_TRUE(SaveDrawing(drawing, dir.filePath(QStringLiteral("z.png")), &error, 2)) << error.toStdString();
    const QImage painted = QImage(dir.filePath(QStringLiteral("z.png"))).convertToFormat(QImage::Format_ARGB32);

    // The same line stroked as one path: round joins everywhere, flat ends.
    QImage whole(painted.size(), QImage::Format_ARGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        // The reference is painted at the same scale of 2 as the saved picture, so pixels compare
        // one to one.
        painter.scale(2, 2);
        QPen pen(drawing.items[0].stroke, 1.2);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.addPolygon(QPolygonF(zigzag));
        painter.drawPath(path);
    }
    // Edges may be smoothed a little differently; nowhere is a piece of the
    // line missing or added.
    int worst = 0;
    // The largest difference in any colour channel over all pixels is recorded. The line's green
    // is 0x1c against white's 255, so a missing or extra stretch of line differs by about 227, far
    // above the 80 that smoothing differences stay under.
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = painted.pixel(x, y), b = whole.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 80);
}
