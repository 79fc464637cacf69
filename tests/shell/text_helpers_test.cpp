#include "shell/text_helpers.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

namespace kestrel {
namespace {

// dd/mm/yyyy hh:nn:ss with the system's separators.
QString Expected(const char* day, const char* month, const char* year, const char* clock)
{
    QString time = QString::fromLatin1(clock);
    time.replace(u':', SystemTimeSeparator());
    const QChar d = SystemDateSeparator();
    return QString::fromLatin1(day) + d + QString::fromLatin1(month) + d + QString::fromLatin1(year) + u' ' + time;
}

TEST(TextHelpers, SeparatorsAreNeitherLettersNorDigits)
{
    for (QChar c : {SystemDateSeparator(), SystemTimeSeparator()}) {
        EXPECT_FALSE(c.isLetterOrNumber()) << int(c.unicode());
        EXPECT_FALSE(c.isSpace());
    }
}

TEST(TextHelpers, ProbeTimeCountsFromTheStartOf2000)
{
    EXPECT_EQ(FormatProbeTime(0), Expected("01", "01", "2000", "00:00:00"));
    EXPECT_EQ(FormatProbeTime(86399), Expected("01", "01", "2000", "23:59:59"));
    EXPECT_EQ(FormatProbeTime(762525296), Expected("29", "02", "2024", "12:34:56"));
    EXPECT_EQ(FormatProbeTime(4294967295.0), Expected("07", "02", "2136", "06:28:15"));
    EXPECT_EQ(FormatProbeTime(59.6), Expected("01", "01", "2000", "00:01:00"));
    EXPECT_EQ(FormatProbeTimeMinutes(762525296), Expected("29", "02", "2024", "12:34").left(16));
}

TEST(TextHelpers, ProbeTimeIsWallClockBothWays)
{
    // A DST change day in central Europe: no hour may appear or vanish.
    const double seconds = 669981600;  // 2021-03-25 10:00:00
    const QDateTime time = ProbeTimeToDateTime(seconds);
    EXPECT_EQ(time.date(), QDate(2021, 3, 25));
    EXPECT_EQ(time.time(), QTime(10, 0));
    EXPECT_EQ(DateTimeToProbeTime(time), seconds);

    const QDateTime springForward(QDate(2021, 3, 28), QTime(2, 30), QTimeZone(3600));
    EXPECT_EQ(DateTimeToProbeTime(springForward), 670213800);
    EXPECT_EQ(DateTimeToProbeTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 600))), 1);
    EXPECT_EQ(DateTimeToProbeTime(QDateTime()), 0);
}

TEST(TextHelpers, DurationHasTwoDigitsAPart)
{
    EXPECT_EQ(FormatDuration(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(FormatDuration(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(FormatDuration(65535), QStringLiteral("18:12:15"));
    EXPECT_EQ(FormatDuration(360000), QStringLiteral("100:00:00"));
}

TEST(TextHelpers, NulHandlingOfSerialNumbers)
{
    const QByteArray serial("AB\0C\0\0", 6);
    EXPECT_EQ(TrimTrailingNuls(serial), QByteArray("AB\0C", 4));
    EXPECT_EQ(TrimTrailingNuls(QByteArray(3, '\0')), QByteArray());
    EXPECT_EQ(NulsToSpaces(serial), QByteArray("AB C  "));
}

TEST(TextHelpers, LeadingNumberReadsLikeBasicVal)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12}, {"abc", 0}, {"", 0}, {"   -3.5x", -3.5}, {"\t+7", 7}, {".5", 0.5},
        {"5.", 5}, {"-", 0}, {".", 0}, {"1,5", 1}, {"0x10", 0}, {"16776960", 16776960},
        {"- 4", 0}, {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
    EXPECT_EQ(LeadingNumber(QStringLiteral("\u0663")), 0);  // Arabic-Indic three is no digit here
}

TEST(TextHelpers, LeadingNumberStaysFiniteForEndlessDigits)
{
    const QString nines(400, u'9');
    EXPECT_EQ(LeadingNumber(nines), std::numeric_limits<double>::max());
    EXPECT_EQ(LeadingNumber(u'-' + nines), -std::numeric_limits<double>::max());
    EXPECT_EQ(LeadingNumber(QStringLiteral("0.") + QString(400, u'0') + u'1'), 0);
}

}  // namespace
}  // namespace kestrel
