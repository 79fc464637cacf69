// monitor --status: what a running monitor (the service, say) is doing, read
// from the status file it keeps in its data folder.
#include "cli_context.h"
#include "monitor/monitor_config.h"
#include "monitor/mqtt/reading_queue.h"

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

QString BrokerLine(const QJsonObject& broker, bool running)
{
    QString line = QStringLiteral("broker %1: ").arg(broker.value(QStringLiteral("address")).toString());
    const QString since = Or(broker.value(QStringLiteral("since")), QStringLiteral("start"));
    if (!running)
        line += QStringLiteral("not connected (the monitor is not running)");
    else if (broker.value(QStringLiteral("connected")).isNull())
        line += QStringLiteral("not in use (no probe is being read)");
    else if (broker.value(QStringLiteral("connected")).toBool())
        line += QStringLiteral("connected since %1").arg(since);
    else
        line += QStringLiteral("down since %1").arg(since);
    if (broker.value(QStringLiteral("down_because")).isString())
        line += QStringLiteral(" (%1)").arg(broker.value(QStringLiteral("down_because")).toString());
    const QJsonValue queued = broker.value(QStringLiteral("queued"));
    line += queued.isDouble() ? QStringLiteral("; %1 readings queued").arg(queued.toInteger())
                              : QStringLiteral("; the queue cannot be read");
    if (broker.value(QStringLiteral("oldest_queued")).isString())
        line += QStringLiteral(", the oldest taken %1").arg(broker.value(QStringLiteral("oldest_queued")).toString());
    return line;
}

// A stopped monitor's connection is gone, and its queue is what the file
// holds now, not what the last status said.
QJsonObject WithQueueOfStoppedMonitor(const QJsonObject& status)
{
    const QString archive = status.value(QStringLiteral("archive")).toString();
    const qint64 queued = monitor::ReadingQueue::CountInFile(monitor::QueuePathBeside(archive));
    QJsonObject broker = status.value(QStringLiteral("broker")).toObject();
    broker.insert(QStringLiteral("connected"), QJsonValue(QJsonValue::Null));
    broker.insert(QStringLiteral("down_because"), QJsonValue(QJsonValue::Null));
    broker.insert(QStringLiteral("queued"), queued < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(queued));
    return broker;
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
    if (!running && status.contains(QStringLiteral("broker")))
        status.insert(QStringLiteral("broker"), WithQueueOfStoppedMonitor(status));
    if (json) {
        PrintLine(QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)));
        return running ? kOk : kFailed;
    }
    PrintLine(running ? QStringLiteral("monitor running (status of %1)").arg(status.value(QStringLiteral("updated")).toString())
                      : QStringLiteral("monitor not running (last status %1)").arg(status.value(QStringLiteral("updated")).toString()));
    for (const QJsonValue& port : status.value(QStringLiteral("ports")).toArray())
        PrintLine(PortLine(port.toObject()));
    if (status.contains(QStringLiteral("broker")))
        PrintLine(BrokerLine(status.value(QStringLiteral("broker")).toObject(), running));
    return running ? kOk : kFailed;
}

}  // namespace kestrel::cli
