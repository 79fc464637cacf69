// "Save image…" on the history and spectrum charts and the data tab's
// "Report…" button, drawn from what the views show.
#include "views/ui/data_views_fixture.h"

#include "archive/archive.h"
#include "views/ui/chart_image_saver.h"

#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QXmlStreamReader>

namespace kestrel::test {
namespace {

class ChartPictures : public DataViewsFixture {
protected:
    QString Path(const QString& name) const { return temp_.filePath(name); }

    // The SVG's elements by name, the texts by their content.
    static void ReadSvg(const QString& path, QStringList* texts, QStringList* fills, int* rects)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("rect")) {
                ++*rects;
                *fills << xml.attributes().value(QLatin1String("fill")).toString();
            } else if (xml.name() == QLatin1String("text")) {
                *texts << xml.readElementText();
            }
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
};

TEST_F(ChartPictures, HistoryChartSavesTheRecordsItShows)
{
    StoreRecords({{10, 9, 20, 40}, {900, 800, 21, 41}, {30, 29, 22, 42}});
    ShowRange(QStringLiteral("1"), QStringLiteral("3"));
    ChartImageSaver* saver = chart_->ImageSaver();
    QMenu* menu = saver->MakeMenu(&window_);
    QAction* action = menu->findChild<QAction*>(QStringLiteral("SaveImageAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Save image…"));
    EXPECT_EQ(chart_->contextMenuPolicy(), Qt::CustomContextMenu);

    QString error;
    ASSERT_TRUE(saver->Save(Path(QStringLiteral("h.svg")), &error)) << error.toStdString();
    QStringList texts, fills;
    int rects = 0;
    ReadSvg(Path(QStringLiteral("h.svg")), &texts, &fills, &rects);
    // The title names the probe and the times of the first and last record.
    EXPECT_TRUE(texts.contains(QStringLiteral("123   2021-03-25 00:10 – 2021-03-25 00:30"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1000")));  // the 900 peak sets the axis
    ASSERT_TRUE(saver->Save(Path(QStringLiteral("h.png")), &error)) << error.toStdString();
    EXPECT_FALSE(QImage(Path(QStringLiteral("h.png"))).isNull());
    EXPECT_FALSE(saver->Save(Path(QStringLiteral("h.bmp")), &error));
    delete menu;
}

TEST_F(ChartPictures, SpectrumChartSavesTheLiveSpectrumAsBars)
{
    state_.LastSpectrum.channels.fill(0);
    state_.LastSpectrum.channels[59] = 120;
    state_.LastSpectrum.channels[76] = 40;
    state_.LastSpectrum.channels[10] = 3;
    spectra_->Chart()->DrawLiveSpectrum();
    QString error;
    ASSERT_TRUE(spectra_->Chart()->ImageSaver()->Save(Path(QStringLiteral("s.svg")), &error)) << error.toStdString();
    QStringList texts, fills;
    int rects = 0;
    ReadSvg(Path(QStringLiteral("s.svg")), &texts, &fills, &rects);
    // Background, plot frame and one bar a channel that counted.
    EXPECT_EQ(rects, 2 + 3);
    EXPECT_TRUE(texts.contains(QStringLiteral("60")) || texts.contains(QStringLiteral("90")));
}

TEST_F(ChartPictures, ReportButtonReportsTheShownRangeFromTheArchive)
{
    StoreRecords({{100, 90, 20, 40}, {300, 280, 21, 41}, {200, 190, 22, 42}, {400, 380, 22, 42}});
    {
        // The same records in the archive, and one outside the shown range.
        archive::Archive archive;
        ASSERT_TRUE(archive.Open(archive::ArchivePath(data_)));
        ASSERT_TRUE(archive.BeginDownload({QStringLiteral("123"), QStringLiteral("MELTIKA"), QStringLiteral("B14")},
                                          QDateTime::currentDateTime()));
        const double values[] = {100, 300, 200, 400, 5000};
        for (int i = 0; i < 5; ++i) {
            ProbeRecord r;
            r.time = ProbeSeconds(2021, 3, 25, 0, 0, 0) + 600.0 * (i + 1);
            r.ARn = float(values[i]);
            ASSERT_TRUE(archive.AddRecord(r)) << archive.ErrorText().toStdString();
        }
        ASSERT_TRUE(archive.Commit());
        archive.EndDownload();
    }
    ShowRange(QStringLiteral("1"), QStringLiteral("4"));
    auto* button = window_.findChild<QToolButton*>(QStringLiteral("ReportButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Report…"));

    QString error;
    ASSERT_TRUE(history_->WriteReport(Path(QStringLiteral("r.pdf")), &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Path(QStringLiteral("r.pdf")), QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("MELTIKA")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Records\\s+4\\b")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mean\\s+250.0 Bq/m³"))));

    historyModel_.Clear();
    EXPECT_FALSE(history_->WriteReport(Path(QStringLiteral("none.pdf")), &error));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("none.pdf"))));
}

}  // namespace
}  // namespace kestrel::test
