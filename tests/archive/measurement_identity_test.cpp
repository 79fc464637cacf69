// Identities in the archive that last: measurement IDs never given twice
// (also across the migration that brings them), report identifiers unique
// within one second; and the text a measurement may hold.
#include "archive/archive.h"
#include "archive/archive_schema.h"
#include "archive/issued_reports.h"
#include "archive/measurements.h"
#include "archive/text_safety.h"
#include "shell/application_state.h"
#include "support/known_probe.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::archive;

namespace {

// The one probe serial that every measurement and calibration here names. AddProbe registers it,
// so Add, SetCalibration and Update accept it.
const QString kSerial = QStringLiteral("ML00000007");

bool AddProbe(Archive& archive)
{
    return test::AddKnownProbe(archive, kSerial);
}

// Builds a three-day measurement of kSerial from a fixed start at UTC+1 (offset 3600 s). An empty
// room is passed where only other text fields are under test.
Measurement Placement(const QString& room)
{
    Measurement m;
    m.serial = kSerial;
    m.from = QDateTime(QDate(2026, 2, 2), QTime(9, 30), Qt::OffsetFromUTC, 3600);
    m.to = m.from.addDays(3);
    m.room = room;
    return m;
}

// Runs one statement on a raw connection and returns only whether it succeeded, so the caller's
// ASSERT can print the statement that failed.
bool Exec(QSqlDatabase& db, const char* sql)
{
    QSqlQuery q(db);
    return q.exec(QString::fromLatin1(sql));
}

}  // namespace

// An archive of schema 3 whose newest measurement was deleted keeps its
// rows and IDs on opening, and from then on an ID is never given twice.
TEST(MeasurementIdentity, IdsSurviveTheMigrationAndAreNeverGivenTwice)
{
    // The first block creates a current archive holding the probe, then closes it so that the raw
    // connection below can rewrite the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(path));
        ASSERT_TRUE(AddProbe(archive));
    }
    {
        // A separately named connection is used so it can be removed later without touching the
        // connection the archive uses.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("to-schema-3"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // Schema 3's table: ids that SQLite may give again, no mitigation field.
        QSqlQuery create(db);
        // Reads the current CREATE statement of measurements and strips " AUTOINCREMENT". The
        // result is a table whose row ids SQLite may reuse once the highest row is deleted.
        ASSERT_TRUE(create.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'measurements'")) && create.next());
        const QString schema3 = create.value(0).toString().remove(QStringLiteral(" AUTOINCREMENT"));
        // Releases the query before the table it read from is dropped.
        create.finish();
        ASSERT_TRUE(Exec(db, "DROP TABLE measurements"));
        ASSERT_TRUE(QSqlQuery(db).exec(schema3));
        // Rebuilds the schema 3 shape: no issued_reports table, no mitigation column, rows with
        // ids 1 and 5 (leaving a gap), and user_version 3 so that Open runs the migration.
        for (const char* sql :
             {"DROP TABLE issued_reports", "ALTER TABLE measurements DROP COLUMN mitigation",
              "INSERT INTO measurements (id, serial, from_utc_s, from_offset_s, to_utc_s, to_offset_s, created_utc_s, "
              "created_offset_s, room) VALUES (1, 'ML00000007', 1770000000, 3600, 1770259200, 3600, 0, 0, 'Cellar'), "
              "(5, 'ML00000007', 1770000000, 3600, 1770259200, 3600, 0, 0, 'Attic')",
              "PRAGMA user_version = 3"})
            ASSERT_TRUE(Exec(db, sql)) << sql;
        db.close();
    }
    // The connection is removed only after the block ends, when db has gone out of scope and no
    // copy of the connection remains.
    QSqlDatabase::removeDatabase(QStringLiteral("to-schema-3"));

    Archive archive;
    // Opening runs the migration, and LastFailure's text is printed if it fails.
    ASSERT_TRUE(archive.Open(path)) << archive.LastFailure().Text().toStdString();
    MeasurementBook book(archive);
    ASSERT_TRUE(book.Find(1).has_value());
    EXPECT_EQ(book.Find(5)->room, QStringLiteral("Attic"));
    // Removing 5, the highest id, is exactly where a table without AUTOINCREMENT would hand out 5
    // again. The expected 6 shows that the migrated table remembers the largest id ever used.
    ASSERT_TRUE(book.Remove(5));
    const std::optional<qint64> next = book.Add(Placement(QStringLiteral("Kitchen")));
    ASSERT_TRUE(next.has_value()) << book.LastFailure().Text().toStdString();
    EXPECT_EQ(*next, 6);
    ASSERT_TRUE(book.Remove(*next));
    // The rule also holds for ids issued after the migration: 6 is removed and the next is 7.
    // value_or(0) turns a failed Add into a mismatch rather than a dereference of an empty
    // optional.
    EXPECT_EQ(book.Add(Placement(QStringLiteral("Hall"))).value_or(0), 7);
}

TEST(MeasurementIdentity, ReportIdentifiersAreUniqueWithinOneSecond)
{
    QTemporaryDir dir;
    Archive archive;
    ASSERT_TRUE(archive.Open(dir.filePath(QStringLiteral("archive.sqlite"))));
    IssuedReports reports(archive);
    // The same requested identifier is reserved three times within one second. The first
    // reservation keeps it unchanged, the next two get "-2" and "-3" appended.
    const IssuedReport report{QStringLiteral("KG-20260210-090000-M3"),
                              QDateTime(QDate(2026, 2, 10), QTime(10, 0), Qt::OffsetFromUTC, 3600),
                              {3},
                              {kSerial},
                              {}};
    QStringList given;
    for (int i = 0; i < 3; ++i) {
        const std::optional<QString> identifier = reports.Reserve(report);
        ASSERT_TRUE(identifier.has_value()) << reports.LastFailure().Text().toStdString();
        // Each reservation is given the hash of its own identifier, so looking up given[1]'s hash
        // must find the second reservation and not the first.
        ASSERT_TRUE(reports.SetHash(*identifier, Sha256Hex(identifier->toUtf8())));
        given.append(*identifier);
    }
    EXPECT_EQ(given, (QStringList{report.identifier, report.identifier + QStringLiteral("-2"),
                                  report.identifier + QStringLiteral("-3")}));
    const std::optional<IssuedReport> found = reports.FindByHash(Sha256Hex(given[1].toUtf8()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->identifier, given[1]);
    EXPECT_EQ(found->measurements, QVector<qint64>{3});
    EXPECT_EQ(found->issued, report.issued);
    // QDateTime equality compares only the instant, so the offset of 3600 s is checked separately
    // to show it survives the round trip.
    EXPECT_EQ(found->issued.offsetFromUtc(), 3600);
}

// Control characters and bidirectional controls are refused where text is
// given; line breaks only in the fields written in lines.
TEST(MeasurementIdentity, TextThatWouldReadOtherwiseIsRefused)
{
    // Each case sets one QString member of Measurement through a pointer to member and gives the
    // start of the expected problem text. An empty problem means the text is accepted.
    const struct {
        QString Measurement::*field;
        QString text;
        const char* problem;  // empty: accepted
    } cases[] = {
        {&Measurement::room, QStringLiteral("Cellar"), ""},
        {&Measurement::room, QStringLiteral("Cel\x1b[31mlar"), "room: the character U+001B"},
        {&Measurement::room, QStringLiteral("Cellar\nAttic"), "room: the character U+000A"},
        {&Measurement::site, QStringLiteral("\u202Eevil"), "site: the character U+202E"},
        {&Measurement::client, QStringLiteral("a\u2066b\u2069"), "client: the character U+2066"},
        {&Measurement::notes, QStringLiteral("first line\nsecond line"), ""},
        {&Measurement::notes, QStringLiteral("first\r\nsecond"), "notes: the character U+000D"},
        {&Measurement::recommendation, QStringLiteral("x\u202Ay"), "recommendation: the character U+202A"},
        {&Measurement::notes, QStringLiteral("tab\there"), "notes: the character U+0009"},
    };
    for (const auto& c : cases) {
        // Starts from an otherwise acceptable placement with an empty room, so only the field set
        // below can produce a problem.
        Measurement m = Placement({});
        m.*c.field = c.text;
        const QString problem = MeasurementProblem(m);
        if (*c.problem == 0)
            EXPECT_TRUE(problem.isEmpty()) << c.text.toStdString() << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(QLatin1String(c.problem))) << c.text.toStdString() << ": " << problem.toStdString();
    }
    // Calibration certificate text is refused by the same rule.
    Calibration calibration{kSerial, QDate(2026, 1, 10), QStringLiteral("Lab"), QStringLiteral("C-1\u202E9"), 10.0, {}};
    EXPECT_TRUE(CalibrationProblem(calibration).startsWith(QLatin1String("certificate: the character U+202E")));
    // With false, bidirectional controls are dropped, the escape character becomes U+FFFD and the
    // line break becomes a space. With true, line breaks are kept.
    EXPECT_EQ(Harmless(QStringLiteral("\u202Eevil\u202C\x1b!\nend"), false), QStringLiteral("evil\uFFFD! end"));
    EXPECT_EQ(Harmless(QStringLiteral("one\ntwo"), true), QStringLiteral("one\ntwo"));
}

// A calibration is kept only for a probe the archive knows, as a measurement is.
TEST(MeasurementIdentity, CalibrationsAndEditsAreOfKnownProbes)
{
    QTemporaryDir dir;
    Archive archive;
    ASSERT_TRUE(archive.Open(dir.filePath(QStringLiteral("archive.sqlite"))));
    ASSERT_TRUE(AddProbe(archive));
    MeasurementBook book(archive);
    // A calibration naming an unregistered serial is refused, and the failure text names that
    // serial.
    EXPECT_FALSE(book.SetCalibration({QStringLiteral("NOPE"), QDate(2026, 1, 10), {}, {}, 10.0, {}}));
    EXPECT_TRUE(book.LastFailure().Text().contains(QStringLiteral("no probe NOPE")));
    EXPECT_TRUE(book.SetCalibration({kSerial, QDate(2026, 1, 10), {}, {}, 10.0, {}}));
    Measurement m = Placement(QStringLiteral("Cellar"));
    const std::optional<qint64> id = book.Add(m);
    ASSERT_TRUE(id.has_value());
    m.id = *id;
    // Moving a stored measurement to an unknown serial fails, and the stored row keeps kSerial.
    m.serial = QStringLiteral("NOPE");
    EXPECT_FALSE(book.Update(m));
    EXPECT_EQ(book.Find(*id)->serial, kSerial);
}
