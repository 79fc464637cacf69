// The monitor's readings beyond the archive: the MQTT broker, when one is set.
#include "cli_context.h"
#include "monitor/monitor_config.h"
#include "monitor/monitor_log.h"
#include "monitor/reading_sink.h"

namespace kestrel::cli {

monitor::ReadingSinkFactory MonitorSinks(const monitor::MonitorConfig& /*config*/, const QCommandLineParser& args,
                                         monitor::MonitorLog& /*log*/, QString* problem)
{
    if (args.isSet(QStringLiteral("mqtt")))
        *problem = QStringLiteral("MQTT publishing is not built into this program yet");
    return {};
}

}  // namespace kestrel::cli
