// What the surveyor wrote is printed whole and as it reads: long notes flow
// across pages, a long name wraps under the signature line and in the
// survey's table, and a bidirectional override cannot turn "evil" into "live".
#include "archive/picture/report_pdf.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::picture;

namespace {

// Reports start at 08:00 on 2026-02-02 at UTC+01:00.
const QDateTime kFrom(QDate(2026, 2, 2), QTime(8, 0), Qt::OffsetFromUTC, 3600);

QVector<archive::ArchivedRecord> Hourly(int hours)
{
    QVector<archive::ArchivedRecord> records;
    for (int i = 0; i < hours; ++i) {
        archive::ArchivedRecord r;
        r.time = kFrom.addSecs(3600 * i);
        // Radon alternates between 100 and 300 from the first hour.
        r.rnA = i % 2 ? 300 : 100;
        r.temperature = 19;
        r.humidity = 50;
        records.append(r);
    }
    return records;
}

archive::Measurement Placement(qint64 id, const QString& room)
{
    archive::Measurement m;
    m.id = id;
    m.serial = QStringLiteral("RN-0042");
    m.from = kFrom;
    // The placement is 72 h with nothing discarded at its start, so every record counts.
    m.to = kFrom.addSecs(72 * 3600);
    m.site = QStringLiteral("Lipová 7, Olomouc");
    m.room = room;
    m.discardHours = 0;
    return m;
}

ReportRoom RoomOf(const archive::Measurement& m)
{
    ReportRequest request;
    request.probe = {m.serial, QStringLiteral("MELTIKA"), QStringLiteral("B14")};
    request.measurement = m;
    request.from = m.from;
    request.to = m.to;
    // The 72 hourly records run from the placement's start to 71 h after it.
    return RoomOfRecords(Hourly(72), request);
}

// The report's words in reading order, one space between them.
QString Written(const QVector<ReportRoom>& rooms, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    ReportRequest request;
    request.language = 1;
    QString error;
    EXPECT_TRUE(WriteReportPdf(rooms, request, path, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // pdftotext is given up to 60 s for the long reports; simplified joins lines and pages, so
    // text wrapped anywhere still matches with single spaces.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

}  // namespace

TEST(ReportNothingCut, LongNotesFlowOnAcrossPagesWordForWord)
{
    QStringList words;
    for (int i = 1; i <= 4000; ++i)
        words.append(QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0')));
    archive::Measurement m = Placement(20, QStringLiteral("Cellar"));
    m.notes = words.join(u' ');
    m.recommendation = QStringLiteral("First line of advice\nSecond line of advice");
    QTemporaryDir dir;
    const QString text = Written({RoomOf(m)}, dir);
    // Each search starts where the previous word was found, so a word that is present but out of
    // order fails as well.
    qsizetype at = 0;
    for (const QString& word : words) {
        at = text.indexOf(word, at);
        ASSERT_GE(at, 0) << word.toStdString() << " is missing or out of order";
    }
    // The newline in the recommendation is expected to read as a single space.
    EXPECT_TRUE(text.contains(QStringLiteral("First line of advice Second line of advice")));
}

TEST(ReportNothingCut, LongNamesWrapWholeUnderTheSignatureAndInTheSurvey)
{
    const QString name = QStringLiteral("Ing. Maximiliána Alžběta Konstantinová Šťastná Vodičková, Ph.D., "
                                        "autorizovaná měřitelka radonu s osvědčením");
    const QString longRoom = QStringLiteral("Children's bedroom on the north side above the garage, by the window");
    archive::Measurement first = Placement(1, longRoom);
    first.by.name = name;
    archive::Measurement second = Placement(2, QStringLiteral("Kitchen"));
    second.by.name = name;
    QTemporaryDir dir;
    const QString single = Written({RoomOf(first)}, dir);
    // The name must appear whole at least twice in a single report.
    EXPECT_GE(single.count(name), 2) << "the name under the signature line is cut:\n" << single.toStdString();
    const QString survey = Written({RoomOf(first), RoomOf(second)}, dir);
    // The table's name column wraps; nothing in it is elided.
    EXPECT_FALSE(survey.contains(u'…')) << survey.toStdString();
    EXPECT_TRUE(survey.contains(QStringLiteral("by the window")));
}

TEST(ReportNothingCut, BidirectionalOverridesAndControlsPrintAsTheTextReads)
{
    // U+202E (right-to-left override) and U+202C (pop directional formatting) surround "evil";
    // U+2067 and U+2069 are a right-to-left isolate and its end. The client holds an ESC colour
    // sequence.
    archive::Measurement m = Placement(3, QStringLiteral("\u202Eevil\u202C room"));
    m.client = QStringLiteral("Client\x1b[31m red");
    m.notes = QStringLiteral("\u2067isolated\u2069 notes");
    QTemporaryDir dir;
    const QString text = Written({RoomOf(m)}, dir);
    EXPECT_TRUE(text.contains(QStringLiteral("evil room"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("live")));
    EXPECT_FALSE(text.contains(QChar(0x1b)));
    EXPECT_TRUE(text.contains(QStringLiteral("isolated notes")));
    // None of the four directional characters may survive into the printed text.
    for (const char16_t c : {u'\u202E', u'\u202C', u'\u2067', u'\u2069'})
        EXPECT_FALSE(text.contains(QChar(c)));
}
