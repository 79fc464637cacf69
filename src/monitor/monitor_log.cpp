#include "monitor/monitor_log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::monitor {

namespace {

// One event, one line: control characters (line breaks included) are shown
// as escapes, so a probe's text cannot forge a second line.
QString OneLine(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

}  // namespace

QDateTime NowWithOffset()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc());
}

void MonitorLog::Event(const QString& event, const QString& text, const QVariantMap& fields)
{
    QByteArray line;
    if (json_) {
        QJsonObject o = QJsonObject::fromVariantMap(fields);
        o.insert(QStringLiteral("time"), NowWithOffset().toString(Qt::ISODate));
        o.insert(QStringLiteral("event"), event);
        o.insert(QStringLiteral("message"), text);
        line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    } else {
        line = (QStringLiteral("kestrelgauge-cli monitor: ") + OneLine(text)).toUtf8();
    }
    line.append('\n');
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out_);
    std::fflush(out_);
}

}  // namespace kestrel::monitor
