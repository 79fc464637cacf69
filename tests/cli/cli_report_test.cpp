// plot and report from the command line against an archive filled through
// its own interface.
#include "support/cli_runner.h"
#include "support/report_archive.h"

#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

class CliReport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FillReportArchive(dir_.filePath(QStringLiteral("data")), 72)); }

    CliRun Run(const QStringList& args)
    {
        return RunCli(QStringList{QStringLiteral("--data-dir"), dir_.filePath(QStringLiteral("data"))} + args);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(CliReport, ReportOfTheWholeArchiveAndOfADay)
{
    CliRun run = Run({QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("RN-0042"),
                      QStringLiteral("--reference"), QStringLiteral("250"), QStringLiteral("--out"), Path(QStringLiteral("all.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QString text = PdfText(Path(QStringLiteral("all.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("MELTIKA")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Records\\s+72\\b"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mean\\s+200.0 Bq/m³"))));
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("BELOW the reference level of 250.0 Bq/m³"))) << text.toStdString();

    // The second day alone, method AC in pCi/L against the US level, in German.
    run = Run({QStringLiteral("--language"), QStringLiteral("de"), QStringLiteral("report"), QStringLiteral("--serial"),
               QStringLiteral("RN-0042"), QStringLiteral("--from"), QStringLiteral("2026-02-03T00:00+01:00"),
               QStringLiteral("--to"), QStringLiteral("2026-02-03T23:59:59+01:00"), QStringLiteral("--method"),
               QStringLiteral("AC"), QStringLiteral("--unit"), QStringLiteral("pci"), QStringLiteral("--reference"),
               QStringLiteral("us"), QStringLiteral("--out"), Path(QStringLiteral("day.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    text = PdfText(Path(QStringLiteral("day.pdf")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Anzahl der Datensätze\\s+24\\b")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mittelwert\\s+10,81 pCi/L"))));  // 400 / 37
    EXPECT_TRUE(text.contains(QStringLiteral("4,00 pCi/L")));
    EXPECT_TRUE(text.contains(QStringLiteral("Warnung")));  // a day is shorter than 48 hours
}

TEST_F(CliReport, PlotsEveryPictureType)
{
    for (const QString& name : {QStringLiteral("h.png"), QStringLiteral("h.svg"), QStringLiteral("h.pdf")}) {
        const CliRun run = Run({QStringLiteral("plot"), QStringLiteral("history"), QStringLiteral("--serial"),
                                QStringLiteral("RN-0042"), QStringLiteral("--out"), Path(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_FALSE(QImage(Path(QStringLiteral("h.png"))).isNull());
    QFile svg(Path(QStringLiteral("h.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(PdfText(Path(QStringLiteral("h.pdf"))).contains(QStringLiteral("RN-0042")));

    const CliRun spectra = Run({QStringLiteral("plot"), QStringLiteral("spectra"), QStringLiteral("--serial"),
                                QStringLiteral("RN-0042"), QStringLiteral("--out"), Path(QStringLiteral("s.pdf"))});
    ASSERT_EQ(spectra.exitCode, 0) << spectra.err.toStdString();
    EXPECT_TRUE(PdfText(Path(QStringLiteral("s.pdf"))).contains(QStringLiteral("(3 spectra)")));
}

TEST_F(CliReport, RefusesWhatItCannotDo)
{
    const struct {
        QStringList args;
        const char* says;
    } table[] = {
        {{QStringLiteral("plot"), QStringLiteral("history"), QStringLiteral("--serial"), QStringLiteral("RN-0042"),
          QStringLiteral("--out"), QStringLiteral("x.jpg")},
         "must end in .png, .svg or .pdf"},
        {{QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("NOPE"), QStringLiteral("--out"),
          QStringLiteral("x.pdf")},
         "no probe NOPE"},
        {{QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("RN-0042"), QStringLiteral("--from"),
          QStringLiteral("yesterday"), QStringLiteral("--out"), QStringLiteral("x.pdf")},
         "not an ISO 8601"},
        {{QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("RN-0042"), QStringLiteral("--reference"),
          QStringLiteral("-3"), QStringLiteral("--out"), QStringLiteral("x.pdf")},
         "--reference takes"},
        {{QStringLiteral("plot"), QStringLiteral("bars"), QStringLiteral("--serial"), QStringLiteral("RN-0042"),
          QStringLiteral("--out"), QStringLiteral("x.png")},
         "plot history|spectra"},
        {{QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("RN-0042")}, "--out FILE"},
    };
    for (const auto& row : table) {
        QStringList args = row.args;
        args.replaceInStrings(QRegularExpression(QStringLiteral("^x\\.")), Path(QStringLiteral("x.")));
        const CliRun run = Run(args);
        EXPECT_NE(run.exitCode, 0) << row.says;
        EXPECT_TRUE(run.err.contains(QLatin1String(row.says))) << row.says << ": " << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.pdf"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.jpg"))));
}
