// The monitor command: watches probes unattended until SIGTERM or SIGINT.
#include "archive/archive.h"
#include "cli_context.h"
#include "cli_live.h"
#include "cli_signals.h"
#include "monitor/monitor_service.h"
#include "shell/data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace kestrel::cli {

namespace {

using monitor::MonitorConfig;

bool ReadMonitorOptions(const QCommandLineParser& args, MonitorConfig* config, QString* problem)
{
    if (args.isSet(QStringLiteral("config"))
        && !monitor::LoadMonitorConfig(args.value(QStringLiteral("config")), config, problem))
        return false;
    if (args.isSet(QStringLiteral("port")))
        config->ports = args.values(QStringLiteral("port"));
    if (args.isSet(QStringLiteral("watch")))
        config->watchPatterns = args.values(QStringLiteral("watch"));
    if (args.isSet(QStringLiteral("data-dir")))
        config->dataDir = args.value(QStringLiteral("data-dir"));
    if (args.isSet(QStringLiteral("download-every"))) {
        const auto seconds = monitor::ParseDuration(args.value(QStringLiteral("download-every")));
        if (!seconds) {
            *problem = QStringLiteral("--download-every: \"%1\" is no duration (e.g. 24h, 30m, 0)")
                           .arg(args.value(QStringLiteral("download-every")));
            return false;
        }
        config->downloadEverySeconds = *seconds;
    }
    config->json = args.isSet(QStringLiteral("json"));
    return true;
}

void PrintRhythm(const monitor::MonitorService& service, monitor::MonitorLog& log)
{
    for (const auto& [port, rhythm] : service.Rhythm()) {
        log.Event(QStringLiteral("rhythm"),
                  QStringLiteral("rhythm port=%1 ticks=%2 readings=%3 latest_tick_ms=%4")
                      .arg(port)
                      .arg(rhythm.ticks)
                      .arg(rhythm.readings)
                      .arg(rhythm.latestTickMs),
                  {{QStringLiteral("port"), port},
                   {QStringLiteral("ticks"), rhythm.ticks},
                   {QStringLiteral("readings"), rhythm.readings},
                   {QStringLiteral("latest_tick_ms"), rhythm.latestTickMs}});
    }
}

}  // namespace

int RunMonitor(CliContext& /*ctx*/, const QCommandLineParser& args)
{
    MonitorConfig config;
    QString problem;
    if (!ReadMonitorOptions(args, &config, &problem))
        return Fail(problem);
    const DataDirectory data = config.dataDir.isEmpty() ? DataDirectory() : DataDirectory(config.dataDir);
    if (args.isSet(QStringLiteral("status")))
        return PrintMonitorStatus(data.Path(), config.json);
    config.statusFile = monitor::StatusFilePath(data.Path());
    const QString archivePath = archive::ArchivePath(data);
    {
        archive::Archive check;
        if (!check.Open(archivePath))
            return Fail(check.LastFailure().Text());
    }
    monitor::MonitorLog log(config.json);
    monitor::ReadingSinkFactory sinks = MonitorSinks(config, args, log, &problem);
    monitor::MonitorService service(config, archivePath, log, std::move(sinks));
    if (!problem.isEmpty())
        return Fail(problem);

    QEventLoop loop;
    StopRequests stop;
    QObject::connect(&stop, &StopRequests::raised, &loop, &QEventLoop::quit);
    log.Event(QStringLiteral("started"), QStringLiteral("monitor started; archive %1").arg(QDir::toNativeSeparators(archivePath)),
              {{QStringLiteral("archive"), archivePath}});
    service.Start();
    loop.exec();
    service.Stop();
    if (args.isSet(QStringLiteral("stats")))
        PrintRhythm(service, log);
    log.Event(QStringLiteral("stopped"), QStringLiteral("monitor stopped"));
    return kOk;
}

}  // namespace kestrel::cli
