// monitor --status: what a running monitor (the service, say) is doing, read
// from the status file it keeps in its data folder.
#include "cli_context.h"
#include "monitor/monitor_config.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::cli {

namespace {

// A monitor that stopped writing its status for several rounds has ended
// without saying so (killed, or the machine went down).
bool StillRunning(const QJsonObject& status)
{
    if (!status.value(QStringLiteral("running")).toBool())
        return false;
    const QDateTime updated = QDateTime::fromString(status.value(QStringLiteral("updated")).toString(), Qt::ISODate);
    const qint64 every = status.value(QStringLiteral("update_every_ms")).toInteger(2000);
    return updated.isValid() && updated.msecsTo(QDateTime::currentDateTime()) < 5 * every + 5000;
}

QString Or(const QJsonValue& value, const QString& otherwise)
{
    return value.isString() ? value.toString() : otherwise;
}

QString PortLine(const QJsonObject& port)
{
    QString line = port.value(QStringLiteral("port")).toString() + QStringLiteral(": ")
        + port.value(QStringLiteral("state")).toString();
    if (port.value(QStringLiteral("serial")).isString()) {
        line += QStringLiteral(", probe %1").arg(port.value(QStringLiteral("serial")).toString());
        if (port.value(QStringLiteral("key")).toString() != port.value(QStringLiteral("serial")).toString())
            line += QStringLiteral(" (kept as %1)").arg(port.value(QStringLiteral("key")).toString());
    }
    line += QStringLiteral(", last reading %1").arg(Or(port.value(QStringLiteral("last_reading")), QStringLiteral("none")));
    line += QStringLiteral(", %1 downloads").arg(port.value(QStringLiteral("downloads")).toInt());
    if (port.value(QStringLiteral("last_download")).isString())
        line += QStringLiteral(" (last %1, %2)")
                    .arg(port.value(QStringLiteral("last_download")).toString(),
                         port.value(QStringLiteral("last_download_completed")).toBool() ? QStringLiteral("complete")
                                                                                         : QStringLiteral("incomplete"));
    return line;
}

QString BrokerLine(const QJsonObject& broker)
{
    QString line = QStringLiteral("broker %1: ").arg(broker.value(QStringLiteral("address")).toString());
    const QString since = Or(broker.value(QStringLiteral("since")), QStringLiteral("start"));
    if (broker.value(QStringLiteral("connected")).toBool())
        line += QStringLiteral("connected since %1").arg(since);
    else
        line += QStringLiteral("down since %1").arg(since);
    if (broker.value(QStringLiteral("down_because")).isString())
        line += QStringLiteral(" (%1)").arg(broker.value(QStringLiteral("down_because")).toString());
    line += QStringLiteral("; %1 readings queued").arg(broker.value(QStringLiteral("queued")).toInteger());
    if (broker.value(QStringLiteral("oldest_queued")).isString())
        line += QStringLiteral(", the oldest taken %1").arg(broker.value(QStringLiteral("oldest_queued")).toString());
    return line;
}

}  // namespace

// Exit status 0 while the monitor runs, 1 when it does not (or never ran here).
int PrintMonitorStatus(const QString& dataDir, bool json)
{
    const QString path = monitor::StatusFilePath(dataDir);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("no monitor status in %1: no monitor has run with this data folder").arg(dataDir));
    QJsonObject status = QJsonDocument::fromJson(file.readAll()).object();
    const bool running = StillRunning(status);
    status.insert(QStringLiteral("running"), running);
    if (json) {
        PrintLine(QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)));
        return running ? kOk : kFailed;
    }
    PrintLine(running ? QStringLiteral("monitor running (status of %1)").arg(status.value(QStringLiteral("updated")).toString())
                      : QStringLiteral("monitor not running (last status %1)").arg(status.value(QStringLiteral("updated")).toString()));
    for (const QJsonValue& port : status.value(QStringLiteral("ports")).toArray())
        PrintLine(PortLine(port.toObject()));
    if (status.contains(QStringLiteral("broker")))
        PrintLine(BrokerLine(status.value(QStringLiteral("broker")).toObject()));
    return running ? kOk : kFailed;
}

}  // namespace kestrel::cli
