// Reading Intel HEX lines into the program image, and what is refused.
#include "upgrade/hex_lines.h"
#include "support/qt_printers.h"

#include "upgrade/firmware_image.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/hex_record.h"
#include "shell/application_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// The record splits into count 03, address 0030, type 00, data 02 33 7A and checksum 1E. Its bytes
// 03+00+30+00+02+33+7A add up to 0xE2, and 0x100 − 0xE2 gives the closing 0x1E.
TEST(ParseHexRecord, ReadsCountAddressTypeAndData)
{
    const HexRecord data = ParseHexRecord(QStringLiteral(":0300300002337A1E"));
    EXPECT_EQ(data.byteCount, 3);
    EXPECT_EQ(data.address, 0x0030u);
    EXPECT_EQ(data.type, 0);
    EXPECT_EQ(data.data[0], 0x02);
    EXPECT_EQ(data.data[1], 0x33);
    EXPECT_EQ(data.data[2], 0x7A);
    EXPECT_EQ(data.data[3], 0xFF);  // slots beyond the count stay erased

    // Count 02, address 0000, type 04 and data 08 00 sum to 0x0E, so the checksum is 0x100 − 0x0E
    // = 0xF2.
    const HexRecord extended = ParseHexRecord(QStringLiteral(":020000040800F2"));
    EXPECT_EQ(extended.type, 4);
    EXPECT_EQ(extended.data[0], 0xFF);  // only data records fill the slots

    // fields read their leading hexadecimal digits; nothing readable is 0
    EXPECT_EQ(ParseHexRecord(QString()).byteCount, 0);
    // The count field "1G" yields 1 from its one leading digit. The address field "00X0" yields 0
    // from "00".
    const HexRecord odd = ParseHexRecord(QStringLiteral(":1G00X0"));
    EXPECT_EQ(odd.byteCount, 1);
    EXPECT_EQ(odd.address, 0u);
}

// HexLineProblem gives an empty text for a line it accepts. Here that means a 16-byte data record,
// the end-of-file record, an extended address record with a trailing carriage return, and a blank
// line. Otherwise the text must contain the expected phrase.
TEST(HexLineProblem, RefusesWhatIsNotARecordAFirmwareFileMayHold)
{
    struct Case {
        QString line;
        const char* problem;  // empty: the line is fine
    };
    // ":0300300002337A1F" differs from the good record above only in its checksum.
    // ":0400300002337A1D" has the right checksum for its own bytes but claims four data bytes
    // where three follow, so the length check reports it.
    const Case cases[] = {
        {HexLine(0x0100, 0, Pattern(0x100, 16)), ""},
        {QStringLiteral(":00000001FF"), ""},
        {QStringLiteral(":020000040800F2\r"), ""},
        {QStringLiteral("   "), ""},
        {HexLine(0x0100, 0, Pattern(0x100, 17)), "a data record of 17 bytes (at most 16)"},
        {QStringLiteral(":0300300002337A1F"), "bad checksum"},
        {QStringLiteral("hello, world"), "must be \":\" followed by pairs"},
        {QStringLiteral(":03003000G2337A1E"), "must be \":\" followed by pairs"},
        {QStringLiteral(":0300300002337A1"), "must be \":\" followed by pairs"},
        {QStringLiteral(":0400300002337A1D"), "length does not match"},
        {QStringLiteral(":0000"), "length does not match"},
        {HexLine(0, 0x06, QByteArray()), "unknown record type 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QString problem = HexLineProblem(c.line);
        // A case whose expected text starts with the terminating character expects the line to be
        // accepted.
        if (*c.problem == '\0')
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problem))) << problem.toStdString();
    }
}

// The extended linear address 0x0001 comes before data for 0x0000..0x00FF. The data still land at
// image offsets 0..0xFF, with every later byte left at 0xFF, so only each data record's 16-bit
// address places it.
TEST(FirmwareImage, DataRecordsArePlacedByTheirSixteenBitAddress)
{
    // an extended linear address record does not move the data after it
    const QStringList lines = QStringList{QStringLiteral(":020000040001F9")} + HexFile(0x0000, 0x0100);
    const FirmwareFile file = FirmwareFromHexLines(lines);
    ASSERT_TRUE(file.usable()) << file.problem.toStdString();
    ASSERT_EQ(file.image.size(), kFirmwareImageSize);
    EXPECT_EQ(file.image.left(0x100), Pattern(0, 0x100));
    EXPECT_EQ(file.image.mid(0x100), QByteArray(kFirmwareImageSize - 0x100, char(0xFF)));

    // sections 0x0000 and 0x0080 carry the file, the third only 0xFF
    EXPECT_EQ(ProgramSectionAt(file.image, 0x0080), QByteArray("\x00\x80", 2) + Pattern(0x80, 128));
    // ProgramSectionAt gives the section address as two big-endian bytes followed by its 128
    // bytes. At 0x1F80, far past the file's last byte 0x00FF, all 128 bytes are 0xFF.
    EXPECT_EQ(ProgramSectionAt(file.image, 0x1F80), QByteArray("\x1F\x80", 2) + QByteArray(128, char(0xFF)));
}

TEST(FirmwareImage, TheWholeFileIsRefusedNamingTheFirstBadLine)
{
    struct Case {
        QString badLine;
        const char* problem;
    };
    // A 16-byte record at 0x80E0 reaches 0x80EF and is refused. The check after the loop shows
    // that 9 bytes there, ending at 0x80E8, are accepted.
    const Case cases[] = {
        {HexLine(0x0200, 0, Pattern(0, 17)), "line 3: a data record of 17 bytes"},
        {HexLine(0x80E0, 0, Pattern(0, 16)), "line 3: data at 0x80E0..0x80EF fall outside the program image"},
        {QStringLiteral(":0300300002337A1F"), "line 3: not a HEX record (bad checksum)"},
        {QStringLiteral("garbage"), "line 3: not a HEX record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const QStringList lines{HexLine(0, 0, Pattern(0, 16)), HexLine(16, 0, Pattern(16, 16)), c.badLine,
                                QStringLiteral(":00000001FF")};
        const FirmwareFile file = FirmwareFromHexLines(lines);
        EXPECT_FALSE(file.usable());
        EXPECT_TRUE(file.problem.startsWith(QString::fromLatin1(c.problem))) << file.problem.toStdString();
    }
    // the last address of the image is still inside it
    EXPECT_TRUE(FirmwareFromHexLines({HexLine(0, 0, Pattern(0, 16)), HexLine(0x80E0, 0, Pattern(0, 9)),
                                      QStringLiteral(":00000001FF")}).usable());
}

// An image of 0xFF alone would erase the probe: a file must carry data for
// the sent part and end with its end-of-file record.
TEST(FirmwareImage, AFileWithoutProgramDataOrItsEndIsRefused)
{
    // The end-of-file record: count 00, address 0000, type 01, checksum 0x100 − 0x01.
    const QString end = QStringLiteral(":00000001FF");
    struct Case {
        QStringList lines;
        const char* problem;
        int line;
    };
    // problemLine 0 marks a problem of the whole file rather than of one line. Data only at 0x7000
    // lies past the sent part 0x0000..0x6FFF and counts as no data. A data record after the end
    // record is refused just as a missing end record is.
    const Case cases[] = {
        {{}, "the file holds no data for the program", 0},
        {{QString(), QStringLiteral("  ")}, "the file holds no data for the program", 0},
        {{end}, "the file holds no data for the program", 0},
        {{HexLine(0x7000, 0, Pattern(0, 16)), end}, "the file holds no data for the program", 0},
        {{HexLine(0, 0, Pattern(0, 16)), HexLine(16, 0, Pattern(16, 16))}, "the file ends without its end-of-file record", 0},
        {{HexLine(0, 0, Pattern(0, 16)), end, HexLine(16, 0, Pattern(16, 16))}, "the file ends without its end-of-file record", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const FirmwareFile file = FirmwareFromHexLines(c.lines);
        EXPECT_FALSE(file.usable());
        EXPECT_TRUE(file.problem.startsWith(QString::fromLatin1(c.problem))) << file.problem.toStdString();
        EXPECT_EQ(file.problemLine, c.line);
    }
    // blank lines after the end change nothing
    EXPECT_TRUE(FirmwareFromHexLines({HexLine(0, 0, Pattern(0, 16)), end, QString()}).usable());
}

// KESTREL_TEST_DATA must expand to a string literal, because it is joined to the next literal by
// adjacency.
QString Fixture(const char* name)
{
    return QStringLiteral(KESTREL_TEST_DATA "/upgrade/fixtures/") + QLatin1String(name);
}

// Two records giving one address different bytes leave the image to the
// order of the lines; a repeat of the same bytes, as files joined end to end
// often carry, leaves it as it is.
TEST(FirmwareFile, RecordsThatDisagreeAboutAnAddressAreRefusedNamingBothLines)
{
    struct Case {
        const char* fixture;
        const char* problem;  // empty: the file is accepted
        int line;
    };
    const Case cases[] = {
        {"joined.hex", "", 0},
        {"joined_conflicting.hex", "line 5: data at 0x0015 differ from the data line 2 puts at the same address", 5},
        {"overlapping.hex", "line 3: data at 0x000C differ from the data line 1 puts at the same address", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The comparison is exact, so an accepted file must carry an empty problem text.
        const FirmwareFile file = ReadFirmwareFile(Fixture(c.fixture));
        EXPECT_EQ(file.problem, QString::fromUtf8(c.problem));
        EXPECT_EQ(file.problemLine, c.line);
    }
    // both halves of the joined files are in the image
    EXPECT_EQ(ReadFirmwareFile(Fixture("joined.hex")).image.left(0x30), Pattern(0, 0x30));

    // The texts are ordered by the language argument: index 0 Czech, 1 English, 2 German, 3
    // Italian.
    const QString refusals[] = {
        QStringLiteral("řádek 3: data na adrese 0x000C se liší od dat, která na stejnou adresu ukládá řádek 1"),
        QStringLiteral("line 3: data at 0x000C differ from the data line 1 puts at the same address"),
        QStringLiteral("Zeile 3: Daten bei 0x000C weichen von den Daten ab, die Zeile 1 an dieselbe Adresse schreibt"),
        QStringLiteral("riga 3: i dati a 0x000C differiscono da quelli che la riga 1 pone allo stesso indirizzo"),
    };
    for (int16_t language = 0; language < 4; ++language)
        EXPECT_EQ(ReadFirmwareFile(Fixture("overlapping.hex"), language).problem, refusals[language]);
}

TEST(FirmwareFile, LineEndsOfEveryKindAndABoundedRead)
{
    QTemporaryDir dir;
    const QStringList lines = HexFile(0x0100, 0x0200);
    const QByteArray image = FirmwareFromHexLines(lines).image;
    // Every line is followed by the ending, the last one included. The equal line count shows that
    // neither the final ending nor a "\r\n" pair adds an empty line.
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(QByteArray(ending).toHex().toStdString());
        QFile file(dir.filePath(QStringLiteral("f.hex")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((lines.join(QLatin1String(ending)) + QLatin1String(ending)).toLatin1());
        file.close();
        const FirmwareFile read = ReadFirmwareFile(file.fileName());
        ASSERT_TRUE(read.usable()) << read.problem.toStdString();
        EXPECT_EQ(read.image, image);
        EXPECT_EQ(read.lines.size(), lines.size());
    }
    // a device reports no size and never ends: the read stops at the limit
    const FirmwareFile endless = ReadFirmwareFile(QStringLiteral("/dev/zero"));
    // /dev/zero reports no size and never ends, so only the 1048576-byte cap stops the read, and
    // the file is refused.
    EXPECT_FALSE(endless.usable());
    EXPECT_TRUE(endless.problem.contains(QStringLiteral("larger than 1048576 bytes"))) << endless.problem.toStdString();
}

TEST(FirmwareFile, RefusalsSpeakTheInterfaceLanguage)
{
    // Language 2 gives German. The empty list names the program range 0x0000..0x6FFF.
    EXPECT_EQ(FirmwareFromHexLines({}, 2).problem, QStringLiteral("die Datei enthält keine Programmdaten (0x0000..0x6FFF)"));
    EXPECT_EQ(FirmwareFromHexLines({QStringLiteral("garbage")}, 3).problem.left(7), QStringLiteral("riga 1:"));
    // Language 0 gives Czech. HexLineProblem's text has no "line N:" prefix; FirmwareFromHexLines
    // adds that.
    EXPECT_EQ(HexLineProblem(QStringLiteral(":0300300002337A1F"), 0), QStringLiteral("není záznam HEX (chybný kontrolní součet)"));
}

TEST(FirmwareImage, SectionTextsAndPercentages)
{
    EXPECT_EQ(SectionStatusText(0x0000), QStringLiteral("Program section 0x0000 - 0x007F"));
    EXPECT_EQ(SectionStatusText(0x0080), QStringLiteral("Program section 0x0080 - 0x00FF"));
    // Sections are 128 bytes wide, and kLastSectionAddress is 0x6F80, as its text shows. The
    // percentage is 50 at 0x3800 and 100 at the last section.
    EXPECT_EQ(SectionStatusText(kLastSectionAddress), QStringLiteral("Program section 0x6F80 - 0x6FFF"));
    EXPECT_EQ(SectionPercent(0), 0);
    EXPECT_EQ(SectionPercent(0x3800), 50);
    EXPECT_EQ(SectionPercent(kLastSectionAddress), 100);
}

// Only status Ok with the body "@\x05POK" passes. Malformed fails even with that body, and Ok
// fails with an empty, "ERR" or "Err" body.
TEST(UpgradeStep, EveryFailedCommandFailsTheStep)
{
    struct Case {
        ReplyStatus status;
        QByteArray body;
        bool failed;
    };
    // "@\x05" "ERR" is split because a hex escape takes every following hex digit: "\x05ERR" would
    // read 05E as one escape. "POK" starts with the non-hex P and needs no split.
    const Case cases[] = {
        {ReplyStatus::Ok, QByteArray("@\x05POK", 5), false},
        {ReplyStatus::PortFailure, {}, true},
        {ReplyStatus::Timeout, {}, true},
        {ReplyStatus::BadCheck, {}, true},
        {ReplyStatus::WrongCommandLetter, {}, true},
        {ReplyStatus::Stale, {}, true},
        {ReplyStatus::NotSent, {}, true},  // refused: whatever the last reply said
        {ReplyStatus::Malformed, QByteArray("@\x05POK", 5), true},
        {ReplyStatus::Ok, QByteArray(), true},
        {ReplyStatus::Ok, "@\x05" "ERR", true},
        {ReplyStatus::Ok, "@\x05" "Err", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpgradeStepFailed(ProbeReply{c.status, c.body, {}}), c.failed) << int(c.status) << ' ' << c.body.toStdString();
}

}  // namespace
