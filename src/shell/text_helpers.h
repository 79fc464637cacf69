#pragma once
// Small text and time helpers shared by the protocol, the views and the exports.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kestrel {

// 2000-01-01 00:00:00 plus seconds / 86400 days, as dd/mm/yyyy hh:nn:ss with
// the system's date and time separators.
QString FormatProbeTime(double seconds);
// The same without seconds: dd/mm/yyyy hh:nn.
QString FormatProbeTimeMinutes(double seconds);
// The probe epoch plus seconds as a date-time (no time zone shift).
QDateTime ProbeTimeToDateTime(double seconds);
// The probe time as ISO 8601 with the PC's UTC offset at that moment
// ("2026-12-13T04:55:48+01:00"): the probe keeps the PC's local time.
QString ProbeTimeWithOffset(double seconds);
// Seconds since the probe epoch of a date-time, rounded to whole seconds.
double DateTimeToProbeTime(const QDateTime& dateTime);

// hh:mm:ss of a duration in seconds, each part at least two digits (3725 -> 01:02:05).
QString FormatDuration(qint64 seconds);

QByteArray TrimTrailingNuls(const QByteArray& text);
QByteArray NulsToSpaces(const QByteArray& text);

// The number at the start of a text: optional blanks, sign, digits, decimal
// point; text without a leading number gives 0. Never throws, never overflows.
double LeadingNumber(const QString& text);

// The date and time separators of the system's regional settings.
QChar SystemDateSeparator();
QChar SystemTimeSeparator();

}  // namespace kestrel
