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

    CliRun Run(const QStringList& args, const CliSetting& setting = {})
    {
        return RunCli(QStringList{QStringLiteral("--data-dir"), dir_.filePath(QStringLiteral("data"))} + args, setting);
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
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mittelwert\\s+10,8 pCi/L"))));  // 400 / 37
    EXPECT_TRUE(text.contains(QStringLiteral("4,0 pCi/L")));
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

// A service's environment has no XDG_RUNTIME_DIR: painting says nothing of it.
TEST_F(CliReport, PaintsQuietlyWithoutARuntimeDirectory)
{
    CliSetting service;
    service.environment << QStringLiteral("XDG_RUNTIME_DIR=");
    for (const QStringList& args : {QStringList{QStringLiteral("plot"), QStringLiteral("history")}, QStringList{QStringLiteral("report")}}) {
        const CliRun run = Run(args + QStringList{QStringLiteral("--serial"), QStringLiteral("RN-0042"), QStringLiteral("--out"),
                                                  Path(args.first() + QStringLiteral(".pdf"))},
                               service);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("XDG_RUNTIME_DIR"))) << run.err.toStdString();
    }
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

namespace {

QString JsonField(const QString& json, const QString& key)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\"%1\":\"([^\"]*)\"").arg(key)).match(json);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// A measurement's life on the command line: added, listed, shown, edited,
// reported with the probe's calibration, deleted.
TEST_F(CliReport, MeasurementsAndCalibrationMakeASignableReport)
{
    CliRun run = Run({QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"),
                      QStringLiteral("RN-0042"), QStringLiteral("--from"), QStringLiteral("2026-02-02T00:00+01:00"),
                      QStringLiteral("--to"), QStringLiteral("2026-02-04T23:00+01:00"), QStringLiteral("--site"),
                      QStringLiteral("Lipová 7, Olomouc"), QStringLiteral("--room"), QStringLiteral("Living room"),
                      QStringLiteral("--purpose"), QStringLiteral("long-term"), QStringLiteral("--operator"),
                      QStringLiteral("Petr Malý"), QStringLiteral("--licence"), QStringLiteral("L-77")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString id = run.out.trimmed();
    ASSERT_FALSE(id.isEmpty());

    run = Run({QStringLiteral("measurement"), QStringLiteral("edit"), id, QStringLiteral("--client"),
               QStringLiteral("Family Novák"), QStringLiteral("--discard-hours"), QStringLiteral("6"),
               QStringLiteral("--mitigation"), QStringLiteral("sub-slab fan, running")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Run({QStringLiteral("measurement"), QStringLiteral("show"), id, QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(JsonField(run.out, QStringLiteral("client")), QStringLiteral("Family Novák"));
    EXPECT_EQ(JsonField(run.out, QStringLiteral("room")), QStringLiteral("Living room"));
    EXPECT_EQ(JsonField(run.out, QStringLiteral("mitigation")), QStringLiteral("sub-slab fan, running"));
    EXPECT_EQ(JsonField(run.out, QStringLiteral("from")), QStringLiteral("2026-02-02T00:00:00+01:00"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("\"discard_hours\":6")));
    run = Run({QStringLiteral("measurement"), QStringLiteral("list")});
    EXPECT_TRUE(run.out.startsWith(id + QStringLiteral("\tRN-0042\t"))) << run.out.toStdString();

    run = Run({QStringLiteral("calibration"), QStringLiteral("set"), QStringLiteral("--serial"), QStringLiteral("RN-0042"),
               QStringLiteral("--date"), QStringLiteral("2026-01-10"), QStringLiteral("--lab"), QStringLiteral("Radon lab"),
               QStringLiteral("--certificate"), QStringLiteral("C-19"), QStringLiteral("--uncertainty"),
               QStringLiteral("10"), QStringLiteral("--due"), QStringLiteral("2027-01-10")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Run({QStringLiteral("calibration"), QStringLiteral("show"), QStringLiteral("--serial"), QStringLiteral("RN-0042")});
    EXPECT_TRUE(run.out.contains(QStringLiteral("certificate: C-19"))) << run.out.toStdString();

    run = Run({QStringLiteral("report"), QStringLiteral("--measurement"), id, QStringLiteral("--out"), Path(QStringLiteral("m.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = PdfText(Path(QStringLiteral("m.pdf"))).simplified();
    for (const char* expected : {"Client Family Novák", "Address Lipová 7, Olomouc", "Room Living room",
                                 "Name Petr Malý", "Certificate number C-19", "Purpose long-term",
                                 "The first 6 h after placement", "Records 66",
                                 "Mitigation system observed sub-slab fan, running"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // --discard-hours of the report overrides the measurement's own.
    run = Run({QStringLiteral("report"), QStringLiteral("--measurement"), id, QStringLiteral("--discard-hours"),
               QStringLiteral("0"), QStringLiteral("--out"), Path(QStringLiteral("m0.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(PdfText(Path(QStringLiteral("m0.pdf"))).simplified().contains(QStringLiteral("Records 72")));

    run = Run({QStringLiteral("measurement"), QStringLiteral("delete"), id});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Run({QStringLiteral("measurement"), QStringLiteral("show"), id});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no measurement ") + id));
}

// Two measurements of one building as a survey; a measurement or range
// without records is a wrong request (exit 2), never a report.
TEST_F(CliReport, SurveysAndEmptyRangesOnTheCommandLine)
{
    QStringList ids;
    for (const auto& [room, from, to] : {std::tuple{"Kitchen", "2026-02-02T00:00+01:00", "2026-02-03T23:00+01:00"},
                                         std::tuple{"Attic", "2026-02-04T00:00+01:00", "2026-02-04T23:00+01:00"},
                                         std::tuple{"Garage", "2026-03-01T00:00+01:00", "2026-03-02T00:00+01:00"}}) {
        const CliRun run = Run({QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"),
                                QStringLiteral("RN-0042"), QStringLiteral("--from"), QString::fromLatin1(from),
                                QStringLiteral("--to"), QString::fromLatin1(to), QStringLiteral("--room"),
                                QString::fromLatin1(room), QStringLiteral("--discard-hours"), QStringLiteral("0")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ids.append(run.out.trimmed());
    }
    CliRun run = Run({QStringLiteral("report"), QStringLiteral("--measurement"), ids[0], QStringLiteral("--measurement"),
                      ids[1], QStringLiteral("--out"), Path(QStringLiteral("survey.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = PdfText(Path(QStringLiteral("survey.pdf"))).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Radon survey of a building")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kitchen RN-0042 200.0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Attic RN-0042 200.0")));

    const struct {
        QStringList args;
        const char* says;
    } wrong[] = {
        {{QStringLiteral("--measurement"), ids[2]}, "no record of method A in the period"},
        {{QStringLiteral("--serial"), QStringLiteral("RN-0042"), QStringLiteral("--from"), QStringLiteral("2027-01-01")},
         "no record"},
        {{QStringLiteral("--measurement"), QStringLiteral("999")}, "no measurement 999"},
        {{QStringLiteral("--measurement"), ids[0], QStringLiteral("--serial"), QStringLiteral("RN-0042")}, "not both"},
        {{QStringLiteral("--measurement"), ids[0], QStringLiteral("--discard-hours"), QStringLiteral("49")},
         "--discard-hours takes whole hours, 0 to 48"},
    };
    for (const auto& row : wrong) {
        run = Run(QStringList{QStringLiteral("report")} + row.args + QStringList{QStringLiteral("--out"), Path(QStringLiteral("no.pdf"))});
        EXPECT_EQ(run.exitCode, 2) << row.says << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(row.says))) << row.says << ": " << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("no.pdf"))));

    const CliRun bad = Run({QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"),
                            QStringLiteral("RN-0042"), QStringLiteral("--from"), QStringLiteral("2026-02-04T08:00"),
                            QStringLiteral("--to"), QStringLiteral("2026-02-01T08:00"), QStringLiteral("--purpose"),
                            QStringLiteral("long-term")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("end must be after its start"))) << bad.err.toStdString();
}

namespace {

QStringList Calibration(const char* date, const char* certificate, const char* percent, const char* due)
{
    return {QStringLiteral("calibration"), QStringLiteral("set"), QStringLiteral("--serial"), QStringLiteral("RN-0042"),
            QStringLiteral("--date"), QString::fromLatin1(date), QStringLiteral("--certificate"),
            QString::fromLatin1(certificate), QStringLiteral("--uncertainty"), QString::fromLatin1(percent),
            QStringLiteral("--due"), QString::fromLatin1(due)};
}

}  // namespace

// The calibration in force when the measurement began backs it, whatever was
// entered since; a certificate dated only after it backs nothing. The quick
// look takes the one in force at its range's start.
TEST_F(CliReport, TheCalibrationInForceDuringTheMeasurement)
{
    CliRun run = Run({QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"),
                      QStringLiteral("RN-0042"), QStringLiteral("--from"), QStringLiteral("2026-02-02T00:00+01:00"),
                      QStringLiteral("--to"), QStringLiteral("2026-02-05T00:00+01:00"), QStringLiteral("--closed-since"),
                      QStringLiteral("2026-02-01T08:00+01:00"), QStringLiteral("--site"), QStringLiteral("Lipová 7")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString id = run.out.trimmed();
    const QStringList report{QStringLiteral("report"), QStringLiteral("--measurement"), id, QStringLiteral("--out"),
                             Path(QStringLiteral("m.pdf"))};

    ASSERT_EQ(Run(Calibration("2026-03-10", "C-2", "5", "2027-03-10")).exitCode, 0);
    ASSERT_EQ((run = Run(report)).exitCode, 0) << run.err.toStdString();
    QString text = PdfText(Path(QStringLiteral("m.pdf"))).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("The only recorded calibration (2026-03-10, certificate C-2) is dated after "
                                             "the measurement began (2026-02-02)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NOT VALID for a conclusion")));

    ASSERT_EQ(Run(Calibration("2025-03-01", "C-1", "10", "2026-03-01")).exitCode, 0);
    ASSERT_EQ(Run(Calibration("2026-03-20", "C-3", "5", "2027-03-20")).exitCode, 0);
    ASSERT_EQ((run = Run(report)).exitCode, 0) << run.err.toStdString();
    text = PdfText(Path(QStringLiteral("m.pdf"))).simplified();
    for (const char* expected : {"Calibration in force during the measurement C-1 (2025-03-01)",
                                 "Uncertainty of the calibration factor (k = 2) 10.0 %", "Next calibration due 2026-03-01"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("C-3")));
    EXPECT_FALSE(text.contains(QStringLiteral("past due")));
    EXPECT_FALSE(text.contains(QStringLiteral("NOT VALID")));

    ASSERT_EQ((run = Run({QStringLiteral("report"), QStringLiteral("--serial"), QStringLiteral("RN-0042"),
                          QStringLiteral("--out"), Path(QStringLiteral("q.pdf"))}))
                  .exitCode,
              0)
        << run.err.toStdString();
    text = PdfText(Path(QStringLiteral("q.pdf"))).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Calibration in force during the measurement C-1 (2025-03-01)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("calibration's 10.0 Bq/m³")));  // 10 % of 200 at k = 2
}

// A survey is one building: measurements at two addresses are refused,
// naming them, unless --allow-several-sites says so; then page 1 names both
// addresses and gives the survey's period.
TEST_F(CliReport, ASurveyOfSeveralAddressesIsAskedFor)
{
    QStringList ids;
    for (const auto& [site, from, to] : {std::tuple{"Lipová 7", "2026-02-02T00:00+01:00", "2026-02-03T12:00+01:00"},
                                         std::tuple{"Školní 12", "2026-02-03T12:00+01:00", "2026-02-04T23:00+01:00"}}) {
        const CliRun run = Run({QStringLiteral("measurement"), QStringLiteral("add"), QStringLiteral("--serial"),
                                QStringLiteral("RN-0042"), QStringLiteral("--from"), QString::fromLatin1(from),
                                QStringLiteral("--to"), QString::fromLatin1(to), QStringLiteral("--site"),
                                QString::fromUtf8(site)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ids.append(run.out.trimmed());
    }
    const QStringList survey{QStringLiteral("report"), QStringLiteral("--measurement"), ids[0], QStringLiteral("--measurement"),
                             ids[1], QStringLiteral("--out"), Path(QStringLiteral("s.pdf"))};
    CliRun run = Run(survey);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("%1 (Lipová 7), %2 (Školní 12)").arg(ids[0], ids[1]))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("--allow-several-sites")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("s.pdf"))));

    run = Run(survey + QStringList{QStringLiteral("--allow-several-sites")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString first = PdfText(Path(QStringLiteral("s.pdf"))).section(QChar(u'\f'), 0, 0).simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("The measurements are at 2 different addresses: Lipová 7; Školní 12.")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Period of the survey 2026-02-02 00:00 UTC+01:00 – 2026-02-04 23:00 UTC+01:00")));
    EXPECT_TRUE(first.contains(QStringLiteral("Address Lipová 7; Školní 12")));
}
