// The monitor's readings beyond the archive: the MQTT broker, when one is
// set in the config file's [mqtt] group or with --mqtt.
#include "archive/archive.h"
#include "cli_context.h"
#include "monitor/monitor_config.h"
#include "monitor/monitor_log.h"
#include "monitor/mqtt_sink.h"
#include "shell/data_directory.h"

#include <QSettings>

namespace kestrel::cli {

namespace {

std::optional<monitor::MqttSettings> BrokerSettings(const monitor::MonitorConfig& config,
                                                    const QCommandLineParser& args, QString* problem)
{
    monitor::MqttSettings settings;
    if (!config.configFile.isEmpty()) {
        QSettings ini(config.configFile, QSettings::IniFormat);
        const auto fromFile = monitor::MqttSettings::FromIni(ini, problem);
        if (!fromFile)
            return std::nullopt;
        settings = *fromFile;
    }
    if (args.isSet(QStringLiteral("mqtt"))) {
        const auto fromUrl = monitor::MqttSettings::FromUrl(args.value(QStringLiteral("mqtt")), problem);
        if (!fromUrl)
            return std::nullopt;
        // The address from the command line, the rest (credentials, CA) from the file.
        settings.host = fromUrl->host;
        settings.port = fromUrl->port;
        settings.tls = fromUrl->tls;
        if (!fromUrl->username.isEmpty())
            settings.username = fromUrl->username;
    }
    if (args.isSet(QStringLiteral("ha-discovery")))
        settings.discovery = true;
    return settings;
}

}  // namespace

monitor::ReadingSinkFactory MonitorSinks(monitor::MonitorConfig& config, const QCommandLineParser& args,
                                         monitor::MonitorLog& log, QString* problem)
{
    const auto settings = BrokerSettings(config, args, problem);
    if (!settings || !settings->Enabled())
        return {};
    const DataDirectory data = config.dataDir.isEmpty() ? DataDirectory() : DataDirectory(config.dataDir);
    config.brokerAddress = settings->Describe();
    log.Event(QStringLiteral("broker"), QStringLiteral("publishing to %1").arg(settings->Describe()),
              {{QStringLiteral("broker"), settings->Describe()}});
    return monitor::MqttSinks(*settings, archive::ArchivePath(data), log);
}

}  // namespace kestrel::cli
