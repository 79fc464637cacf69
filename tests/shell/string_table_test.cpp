#include "shell/string_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

constexpr int16_t kCzech = 0;
constexpr int16_t kEnglish = 1;
constexpr int16_t kGerman = 2;
constexpr int16_t kItalian = 3;

std::vector<int> AllNumbers()
{
    std::vector<int> numbers;
    for (int n = 1; n <= 78; ++n)
        numbers.push_back(n);
    for (int n = 1000; n <= 1020; ++n)
        numbers.push_back(n);
    return numbers;
}

QString LineBreakAtEnd(const QString& text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        return QStringLiteral("CRLF");
    if (text.endsWith(u'\r'))
        return QStringLiteral("CR");
    if (text.endsWith(u'\n'))
        return QStringLiteral("LF");
    return QStringLiteral("none");
}

struct Sample {
    int n;
    int16_t language;
    const char* text;  // UTF-8
};

TEST(StringTable, CzechAndEnglishAreTheProgramsOwnTexts)
{
    const Sample samples[] = {
        {1, kEnglish, "Wait for connection (Click here to continue)\r\n"},
        {1, kCzech, "Čekejte na připojení ( Zde kliknout k pokračování )"},
        {3, kEnglish, "Probe s / n:\r\n"},
        {3, kCzech, "Sonda v.č.: "},
        {5, kEnglish, "Current temperature"},
        {16, kCzech, "Heslo :"},
        {25, kCzech, "T spektr min]"},
        {30, kCzech, " žádné záznamy ve vybraném časovém období "},
        {76, kEnglish, "There was an error reading the probe records, the process was aborted.\r\n"},
        {77, kEnglish, "GPS - Time synchronization"},
        {77, kCzech, "GPS - časová synchronizace \r\n"},
        {78, kCzech, "SD kartu nelze přečíst, prosím zapněte sondu ke čtení."},
        {1000, kEnglish, "read records from the probe"},
        {1000, kCzech, "načtení záznamů ze sondy\r"},
        {1001, kEnglish, "delete records from the probe\r"},
        {1002, kCzech, "export záíznamů měření"},
        {1015, kCzech, "zapsat parametry"},
        {1017, kEnglish, "language selection\r\n"},
        {1020, kCzech, "zpět"},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(LocalText(s.n, s.language), QString::fromUtf8(s.text)) << "n " << s.n << " language " << s.language;
}

TEST(StringTable, EveryNumberExistsInAllFourLanguages)
{
    for (int n : AllNumbers()) {
        for (int16_t language : {kCzech, kEnglish, kGerman, kItalian}) {
            EXPECT_TRUE(HasLocalText(n, language)) << "n " << n << " language " << language;
            EXPECT_FALSE(LocalText(n, language).trimmed().isEmpty()) << "n " << n << " language " << language;
        }
    }
}

TEST(StringTable, GermanAndItalianFollowTheEnglishEntry)
{
    int translated = 0;
    for (int n : AllNumbers()) {
        const QString english = LocalText(n, kEnglish);
        for (int16_t language : {kGerman, kItalian}) {
            const QString text = LocalText(n, language);
            EXPECT_EQ(LineBreakAtEnd(text), LineBreakAtEnd(english)) << "n " << n << " language " << language;
            EXPECT_EQ(text.contains(u'&'), english.contains(u'&')) << "n " << n << " language " << language;
            translated += text != english;
        }
    }
    // Words like "Offset" and "Password" are the same; a copied block is not.
    EXPECT_GT(translated, 2 * 99 - 10);
    EXPECT_EQ(LocalText(12, kGerman), QStringLiteral("Dia&gramm"));
    EXPECT_EQ(LocalText(37, kItalian), QStringLiteral("Fine"));
}

// The program's own messages, beyond the established table: every language
// has them, with the same places for the program's values.
TEST(StringTable, OwnMessagesExistInAllFourLanguagesWithTheSamePlaceholders)
{
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (int n : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 113, 230}) {
        QStringList englishPlaces;
        for (const QRegularExpressionMatch& m : placeholder.globalMatch(LocalText(n, kEnglish)))
            englishPlaces << m.captured();
        englishPlaces.sort();
        for (int16_t language : {kCzech, kGerman, kItalian}) {
            ASSERT_TRUE(HasLocalText(n, language)) << "n " << n << " language " << language;
            QStringList places;
            for (const QRegularExpressionMatch& m : placeholder.globalMatch(LocalText(n, language)))
                places << m.captured();
            places.sort();
            EXPECT_EQ(places, englishPlaces) << "n " << n << " language " << language;
            EXPECT_NE(LocalText(n, language), LocalText(n, kEnglish)) << "n " << n << " language " << language;
        }
    }
}

TEST(StringTable, CzechSeventySixHasItsOwnText)
{
    EXPECT_TRUE(HasLocalText(76, kCzech));
    EXPECT_NE(LocalText(76, kCzech), LocalText(76, kEnglish));
    EXPECT_TRUE(LocalText(76, kCzech).endsWith(QLatin1String("\r\n")));
}

// Every key of the file once, and none that another language's number
// would also reach: a text of our own numbered 235..254 in Italian would
// silently replace a Czech tooltip.
TEST(StringTable, EveryKeyOfTheFileBelongsToOneNumberOfOneLanguage)
{
    QFile file(QStringLiteral(":/kestrel/strings.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<int> keys;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        bool ok = false;
        const int key = line.left(line.indexOf('\t')).toInt(&ok);
        ASSERT_TRUE(ok) << line.toStdString();
        EXPECT_FALSE(keys.contains(key)) << "key " << key << " twice";
        keys.insert(key);
        ++count;
        // The one (n, language) the key stands for must read it back.
        int readers = 0;
        for (int16_t language : {kCzech, kEnglish, kGerman, kItalian})
            readers += HasLocalText(key - 255 * language, language);
        EXPECT_EQ(readers, 1) << "key " << key;
    }
    EXPECT_GT(count, 4 * 99 - 1);
    EXPECT_FALSE(HasLocalText(235, kItalian));
}

TEST(StringTable, KeysOutsideTheTableFallBackOrStayEmpty)
{
    // A language without a block reads English.
    EXPECT_FALSE(HasLocalText(9, 7));
    EXPECT_EQ(LocalText(9, 7), LocalText(9, kEnglish));
    EXPECT_EQ(LocalText(9, -1), LocalText(9, kEnglish));
    // No entry in any language.
    EXPECT_FALSE(HasLocalText(79, kEnglish));
    EXPECT_TRUE(LocalText(79, kCzech).isEmpty());
    // 256 in Czech would be English 1 by key arithmetic; it is no text of its own.
    EXPECT_FALSE(HasLocalText(256, kCzech));
    EXPECT_TRUE(LocalText(256, kCzech).isEmpty());
}

}  // namespace
}  // namespace kestrel
