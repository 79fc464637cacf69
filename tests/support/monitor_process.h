#pragma once
// Runs `kestrelgauge-cli monitor --json` and reads its log as it is written:
// every line is one JSON event, and a test waits for the events it expects.

#include "support/cli_runner.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <csignal>
#include <functional>

namespace kestrel::test {

class MonitorProcess {
public:
    MonitorProcess(const QString& dataDir, const QStringList& args, const CliSetting& setting = {})
    {
        PrepareCli(process_,
                   QStringList{QStringLiteral("--data-dir"), dataDir, QStringLiteral("monitor"), QStringLiteral("--json")}
                       + args,
                   setting);
        process_.start();
    }

    ~MonitorProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for an event; with a matcher, for one the matcher accepts.
    bool waitForEvent(const QString& event, int timeoutMs,
                      const std::function<bool(const QJsonObject&)>& matches = {})
    {
        return waitFor(
            [&] {
                for (const QJsonObject& o : events_) {
                    if (o.value(QStringLiteral("event")).toString() == event && (!matches || matches(o)))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    int count(const QString& event, const std::function<bool(const QJsonObject&)>& matches = {}) const
    {
        int n = 0;
        for (const QJsonObject& o : events_)
            n += o.value(QStringLiteral("event")).toString() == event && (!matches || matches(o));
        return n;
    }

    // SIGTERM, then waits for the end; true when the program ended by itself with status 0.
    bool terminate(int timeoutMs)
    {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        waitFor([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
        collect();
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }

    const QList<QJsonObject>& events() const { return events_; }
    const QStringList& otherLines() const { return otherLines_; }
    QProcess& process() { return process_; }

private:
    bool waitFor(const std::function<bool()>& done, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            collect();
            if (done())
                return true;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            QEventLoop loop;
            QObject::connect(&process_, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
            QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    void collect()
    {
        partial_ += QString::fromUtf8(process_.readAllStandardError());
        qsizetype end = 0;
        while ((end = partial_.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString line = partial_.left(end);
            partial_.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
            if (doc.isObject())
                events_.append(doc.object());
            else
                otherLines_.append(line);
        }
    }

    QProcess process_;
    QString partial_;
    QList<QJsonObject> events_;
    QStringList otherLines_;
};

}  // namespace kestrel::test
