#include "protocol/clock_text.h"

#include "shell/text_helpers.h"

#include <QDateTime>
#include <QRegularExpression>

namespace kestrel {
namespace {

QRegularExpression ClockPattern()
{
    const QString date = QRegularExpression::escape(QString(SystemDateSeparator()));
    const QString time = QRegularExpression::escape(QString(SystemTimeSeparator()));
    return QRegularExpression(QStringLiteral(R"(^\s*(\d{1,2})%1(\d{1,2})%1(\d{4})\s+(\d{1,2})%2(\d{1,2})(?:%2(\d{1,2}))?\s*$)")
                                  .arg(date, time));
}

int Capture(const QRegularExpressionMatch& match, int index)
{
    return match.captured(index).toInt();  // an absent seconds field reads as 0
}

}  // namespace

std::optional<qint64> ProbeSecondsFromText(const QString& text)
{
    static const QRegularExpression pattern = ClockPattern();
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(Capture(match, 3), Capture(match, 2), Capture(match, 1));
    const QTime time(Capture(match, 4), Capture(match, 5), Capture(match, 6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return qint64(DateTimeToProbeTime(QDateTime(date, time, Qt::UTC)));
}

}  // namespace kestrel
