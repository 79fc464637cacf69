/*
 * Turns records and spectra into values in table column order for binding, and reads Cas and
 * number columns back. CasText writes Cas in a fixed 19-character pattern. ReadCas first tries
 * that pattern with a hand-written parser, then falls back to Qt's ISO parser for any other form.
 */
#include "store/probe_columns.h"

#include "shell/text_helpers.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace kestrel {
namespace {

// Digits of text[from, from + count); -1 when any of them is no digit.
int Digits(QStringView text, int from, int count)
{
    int value = 0;
    // The caller has already checked the text length, so indexing is never bounds-checked here.
    // For example, "12" gives 1 * 10 + 2 = 12.
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The stored pattern, read without QDateTime's general parser: a history
// of 20000 rows reads 20000 of them.
bool ReadStoredPattern(QStringView text, double* probeSeconds)
{
    // Only exactly 19 characters with the separators at positions 4, 7, 10, 13 and 16 take the
    // fast path; anything else goes to the ISO parser.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' '
        || text[13] != u':' || text[16] != u':')
        return false;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    // Out-of-range parts, such as month 13 or hour 24, are rejected here.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return false;
    // The result counts whole days from the epoch day times 86400, plus the clock time. One day
    // and one hour past the epoch gives 90000.
    static const qint64 epochDay = QDate(2000, 1, 1).toJulianDay();
    const qint64 days = QDate(year, month, day).toJulianDay() - epochDay;
    *probeSeconds = double(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

}  // namespace

QVariantList RecordColumnValues(const ProbeRecord& record, qint64 id)
{
    QVariantList values;
    values.reserve(12);
    values << id << CasText(record.time) << double(record.ARn) << double(record.ACRn)
           << int(record.T) << int(record.H);
    // The float step rounds counts above 2^24 (16777216), so 16777217 is stored as 16777216.
    for (const int32_t count : record.N)
        values << double(float(count));
    values << int(record.HV) << int(record.Alg);
    return values;
}

QVariantList SpectrumColumnValues(const ProbeSpectrum& spectrum, qint64 id)
{
    // Binding a QByteArray stores the channels as a BLOB, not as text.
    const QByteArray counts(reinterpret_cast<const char*>(spectrum.channels.data()),
                            qsizetype(spectrum.channels.size()));
    return {id, CasText(spectrum.time), int(spectrum.measuringTime), counts};
}

QString CasText(double probeSeconds)
{
    const QDateTime time = ProbeTimeToDateTime(probeSeconds);
    const QDate date = time.date();
    const QTime clock = time.time();
    char text[48];
    // The zero-padded fields always give the 19-character shape that ReadStoredPattern expects.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                  date.day(), clock.hour(), clock.minute(), clock.second());
    return QString::fromLatin1(text);
}

bool ReadCas(const QVariant& value, double* probeSeconds)
{
    // Only string values are accepted. A Null or a value of any other type counts as no date.
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    if (ReadStoredPattern(text, probeSeconds))
        return true;
    const QDateTime other = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!other.isValid())
        return false;
    *probeSeconds = DateTimeToProbeTime(other);
    return true;
}

bool ReadNumber(const QVariant& value, double* number)
{
    if (value.isNull())
        return false;
    bool ok = false;
    const double read = value.toDouble(&ok);
    // Values that do not convert, and NaN or infinities, are rejected, and *number is left
    // unchanged.
    if (!ok || !std::isfinite(read))
        return false;
    *number = read;
    return true;
}

}  // namespace kestrel
