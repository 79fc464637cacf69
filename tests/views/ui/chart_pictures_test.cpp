// "Save image…" on the history and spectrum charts and the data tab's
// "Report…" button, drawn from what the views show.
#include "views/ui/data_views_fixture.h"

#include "archive/archive.h"
#include "views/ui/chart_image_saver.h"

#include <QImage>
#include <QCategoryAxis>
#include <QValueAxis>
#include <QXYSeries>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QXmlStreamReader>

namespace kestrel::test {
namespace {

// Adds to the data-views fixture what the picture tests need: a shown window, output paths and a
// reader that picks apart a saved SVG.
class ChartPictures : public DataViewsFixture {
protected:
    // The charts on screen, laid out as the user sees them.
    void ShowCharts()
    {
        // Shown before any save so the chart has its on-screen size, which the PNG size check
        // compares against.
        window_.show();
        // Pending events are processed so the show and the layout take effect before the test goes
        // on.
        QCoreApplication::processEvents();
    }
    // Every output file is named inside temp_, the same directory that holds the fixture's
    // settings file.
    QString Path(const QString& name) const { return temp_.filePath(name); }

    // The SVG's elements by name, the texts by their content, the colours
    // of its lines.
    static void ReadSvg(const QString& path, QStringList* texts, QStringList* fills, int* rects,
                        QStringList* strokes = nullptr)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Each rect is counted and its fill kept, as an empty string when it has none, so
            // fills gets one entry per rect.
            if (xml.name() == QLatin1String("rect")) {
                ++*rects;
                *fills << xml.attributes().value(QLatin1String("fill")).toString();
            } else if (xml.name() == QLatin1String("polyline") && strokes) {
                *strokes << xml.attributes().value(QLatin1String("stroke")).toString();
            } else if (xml.name() == QLatin1String("text")) {
                *texts << xml.readElementText();
            }
        }
        // A file that is not well-formed XML fails here with the parser's message.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
};

// What the chart shows as the user left it: its own title, the value axis
// zoomed by the wheel, every series in its colour and named in the legend.
TEST_F(ChartPictures, HistoryChartSavesWhatItShows)
{
    // Three records of 10, 900 and 30: 900 rounds the value axis up to 1000, and the notch below
    // halves that to 500, so the largest value lies above the zoomed top.
    StoreRecords({{10, 9, 20, 40}, {900, 800, 21, 41}, {30, 29, 22, 42}});
    ShowRange(QStringLiteral("1"), QStringLiteral("3"));
    chart_->ZoomValueAxis(-120);  // a notch towards the user: half the range
    ShowCharts();
    ChartImageSaver* saver = chart_->ImageSaver();
    // The menu is built for the window, and its save action is looked up by object name rather
    // than by position.
    QMenu* menu = saver->MakeMenu(&window_);
    QAction* action = menu->findChild<QAction*>(QStringLiteral("SaveImageAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Save image…"));
    // The view asks for custom context menus, so a right-click shows the view's own menu rather
    // than Qt's default.
    EXPECT_EQ(chart_->contextMenuPolicy(), Qt::CustomContextMenu);

    QString error;
    // The format follows the file's extension: .svg and .png succeed below, .bmp is refused.
    ASSERT_TRUE(saver->Save(Path(QStringLiteral("h.svg")), &error)) << error.toStdString();
    QStringList texts, fills, strokes;
    int rects = 0;
    ReadSvg(Path(QStringLiteral("h.svg")), &texts, &fills, &rects, &strokes);
    QChart* shown = chart_->chart();
    EXPECT_TRUE(texts.contains(shown->title())) << texts.join(u'|').toStdString();
    QCategoryAxis* zoomed = nullptr;
    // Keeps the vertical axis named ValueAxis; qobject_cast gives null unless the zoom has turned
    // it into a QCategoryAxis, and the assert then stops the test.
    for (QAbstractAxis* axis : shown->axes(Qt::Vertical))
        zoomed = axis->objectName() == QLatin1String("ValueAxis") ? qobject_cast<QCategoryAxis*>(axis) : zoomed;
    ASSERT_NE(zoomed, nullptr);
    // The labels of the zoomed range, the largest one at the top included.
    for (const QString& label : zoomed->categoriesLabels())
        EXPECT_TRUE(texts.contains(label)) << label.toStdString() << " in " << texts.join(u'|').toStdString();
    for (QAbstractSeries* series : shown->series()) {
        const QColor colour = static_cast<QXYSeries*>(series)->pen().color();
        // QColor::name() gives the "#rrggbb" form that the stroke attributes are compared against.
        EXPECT_TRUE(strokes.contains(colour.name())) << series->name().toStdString() << " " << colour.name().toStdString();
        // Legend entries are plain SVG text, so each series name must be found among the texts.
        EXPECT_TRUE(texts.contains(series->name())) << series->name().toStdString();
    }
    ASSERT_TRUE(saver->Save(Path(QStringLiteral("h.png")), &error)) << error.toStdString();
    // The PNG is expected at twice the chart's size in both directions.
    EXPECT_EQ(QImage(Path(QStringLiteral("h.png"))).size(), chart_->chart()->size().toSize() * 2);
    // An extension the saver does not take makes Save return false.
    EXPECT_FALSE(saver->Save(Path(QStringLiteral("h.bmp")), &error));
    delete menu;
}

TEST_F(ChartPictures, SpectrumChartSavesTheLiveSpectrumAsShown)
{
    // All channels are zero except three of different heights, so the drawn spectrum has distinct
    // peaks.
    state_.LastSpectrum.channels.fill(0);
    state_.LastSpectrum.channels[59] = 120;
    state_.LastSpectrum.channels[76] = 40;
    state_.LastSpectrum.channels[10] = 3;
    spectra_->Chart()->DrawLiveSpectrum();
    ShowCharts();
    QString error;
    ASSERT_TRUE(spectra_->Chart()->ImageSaver()->Save(Path(QStringLiteral("s.svg")), &error)) << error.toStdString();
    QStringList texts, fills, strokes;
    int rects = 0;
    ReadSvg(Path(QStringLiteral("s.svg")), &texts, &fills, &rects, &strokes);
    QChart* shown = spectra_->Chart()->chart();
    ASSERT_FALSE(shown->series().isEmpty());
    for (QAbstractSeries* series : shown->series()) {
        // The series' colour is compared, not its pen: the spectrum may be drawn as a stroked line
        // or as filled shapes, so either kind of SVG colour counts.
        const QColor colour = static_cast<QXYSeries*>(series)->color();
        EXPECT_TRUE(strokes.contains(colour.name()) || fills.contains(colour.name())) << colour.name().toStdString();
    }
    // A chart without a title leaves nothing to look for.
    EXPECT_TRUE(shown->title().isEmpty() || texts.contains(shown->title())) << texts.join(u'|').toStdString();
}

TEST_F(ChartPictures, ReportButtonReportsTheShownRangeFromTheArchive)
{
    // Four records of 100, 300, 200 and 400, whose mean is 1000 / 4 = 250.
    StoreRecords({{100, 90, 20, 40}, {300, 280, 21, 41}, {200, 190, 22, 42}, {400, 380, 22, 42}});
    {
        // The same records in the archive, and one outside the shown range.
        archive::Archive archive;
        ASSERT_TRUE(archive.Open(archive::ArchivePath(data_)));
        ASSERT_TRUE(archive.BeginDownload({QStringLiteral("123"), QStringLiteral("MELTIKA"), QStringLiteral("B14")},
                                          QDateTime::currentDateTime()));
        // If the report read past the shown range, the fifth value, 5000, would raise the mean to
        // (1000 + 5000) / 5 = 1200.
        const double values[] = {100, 300, 200, 400, 5000};
        for (int i = 0; i < 5; ++i) {
            ProbeRecord r;
            // These are the times StoreRecords gives, base plus 600 s per record, so archive
            // entries 1 to 4 line up with the stored records.
            r.time = ProbeSeconds(2021, 3, 25, 0, 0, 0) + 600.0 * (i + 1);
            r.ARn = float(values[i]);
            ASSERT_TRUE(archive.AddRecord(r)) << archive.LastFailure().Text().toStdString();
        }
        ASSERT_TRUE(archive.Commit());
        // The archive object is destroyed at the closing brace, before the report reads the
        // archive.
        archive.EndDownload();
    }
    ShowRange(QStringLiteral("1"), QStringLiteral("4"));
    auto* button = window_.findChild<QToolButton*>(QStringLiteral("ReportButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Report…"));

    QString error;
    // WriteReport is called directly; the button is only checked for its name and text.
    ASSERT_TRUE(history_->WriteReport(Path(QStringLiteral("r.pdf")), &error)) << error.toStdString();
    QProcess p;
    // pdftotext writes the PDF's text to standard output ("-"), and -layout keeps each label on
    // the same line as its value.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Path(QStringLiteral("r.pdf")), QStringLiteral("-")});
    // Waits up to 30 seconds; if the tool cannot run, the output is empty and the checks below
    // fail.
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("MELTIKA")));
    // \b keeps "Records 40" or "Records 400" from passing as 4.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Records\\s+4\\b")))) << text.toStdString();
    // 250.0 is the mean of the four shown records, so the 5000 outside the range must not be part
    // of it.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mean\\s+250.0 Bq/m³"))));

    historyModel_.Clear();
    // With the model cleared there is nothing to report, and no file may be left behind.
    EXPECT_FALSE(history_->WriteReport(Path(QStringLiteral("none.pdf")), &error));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("none.pdf"))));
}

}  // namespace
}  // namespace kestrel::test
