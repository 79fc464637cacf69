#include "shell/text_helpers.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kestrel {
namespace {

// Probe times are wall-clock times of wherever the probe was set: they are
// kept in a UTC-spec QDateTime only so that no DST rule ever shifts them.
QDateTime ProbeEpoch()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

// The first character of a locale format that is neither a letter nor a
// quote: the separator between its fields ("dd.MM.yyyy" -> '.').
QChar FirstSeparator(const QString& format, QChar fallback)
{
    for (const QChar c : format) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return fallback;
}

QString TwoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString FormatDate(const QDate& date)
{
    const QChar sep = SystemDateSeparator();
    return TwoDigits(date.day()) + sep + TwoDigits(date.month()) + sep
        + QString::number(date.year()).rightJustified(4, u'0');
}

// Whole seconds nearest to the value; out-of-range and NaN values are pinned
// so that the date arithmetic never sees an undefined conversion.
qint64 WholeSeconds(double seconds)
{
    constexpr double kLimit = 1e15;  // about 30 million years
    if (std::isnan(seconds))
        return 0;
    return std::llround(std::clamp(seconds, -kLimit, kLimit));
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Copies the digits starting at position i into out; returns how many.
qsizetype TakeDigits(const QString& text, qsizetype& i, std::string& out)
{
    const qsizetype start = i;
    while (i < text.size() && IsAsciiDigit(text[i]))
        out.push_back(char(text[i++].unicode()));
    return i - start;
}

}  // namespace

QChar SystemDateSeparator()
{
    static const QChar separator =
        FirstSeparator(QLocale::system().dateFormat(QLocale::ShortFormat), u'/');
    return separator;
}

QChar SystemTimeSeparator()
{
    static const QChar separator =
        FirstSeparator(QLocale::system().timeFormat(QLocale::ShortFormat), u':');
    return separator;
}

QDateTime ProbeTimeToDateTime(double seconds)
{
    return ProbeEpoch().addSecs(WholeSeconds(seconds));
}

QString ProbeTimeWithOffset(double seconds)
{
    const QDateTime wallClock = ProbeTimeToDateTime(seconds);
    const QDateTime local(wallClock.date(), wallClock.time(), Qt::LocalTime);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

double DateTimeToProbeTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    // The wall-clock fields count, whatever time spec the caller's value has.
    const QDateTime wallClock(dateTime.date(), dateTime.time(), Qt::UTC);
    return std::round(ProbeEpoch().msecsTo(wallClock) / 1000.0);
}

QString FormatProbeTime(double seconds)
{
    const QDateTime time = ProbeTimeToDateTime(seconds);
    const QChar sep = SystemTimeSeparator();
    return FormatDate(time.date()) + u' ' + TwoDigits(time.time().hour()) + sep
        + TwoDigits(time.time().minute()) + sep + TwoDigits(time.time().second());
}

QString FormatProbeTimeMinutes(double seconds)
{
    const QDateTime time = ProbeTimeToDateTime(seconds);
    return FormatDate(time.date()) + u' ' + TwoDigits(time.time().hour())
        + SystemTimeSeparator() + TwoDigits(time.time().minute());
}

QString FormatDuration(qint64 seconds)
{
    // Unsigned magnitude: negating the smallest qint64 would overflow.
    const quint64 magnitude = seconds < 0 ? 0 - quint64(seconds) : quint64(seconds);
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    const quint64 hours = magnitude / 3600;
    const quint64 rest = magnitude % 3600;
    return sign + QString::number(hours).rightJustified(2, u'0') + u':'
        + TwoDigits(qint64(rest / 60)) + u':' + TwoDigits(qint64(rest % 60));
}

QByteArray TrimTrailingNuls(const QByteArray& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == '\0')
        --end;
    return text.left(end);
}

QByteArray NulsToSpaces(const QByteArray& text)
{
    QByteArray copy = text;
    copy.replace('\0', ' ');
    return copy;
}

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;

    std::string number;
    const qsizetype integerDigits = TakeDigits(text, i, number);
    qsizetype fractionDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        number.push_back('.');
        fractionDigits = TakeDigits(text, i, number);
    }
    if (integerDigits + fractionDigits == 0)
        return 0;
    if (integerDigits == 0)
        number.insert(number.begin(), '0');

    // from_chars ignores the C locale, which Qt sets from the environment.
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const bool tooLarge = number.find_first_not_of("0.") < number.find('.');
        value = tooLarge ? std::numeric_limits<double>::max() : 0.0;
    }
    return negative && value != 0 ? -value : value;
}

}  // namespace kestrel
