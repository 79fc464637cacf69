#pragma once
// A probe's readings to the MQTT broker: the monitor's sink over one
// MqttPublisher per probe, whose events go to the monitor's log.

#include "monitor/monitor_log.h"
#include "monitor/mqtt/mqtt_settings.h"
#include "monitor/reading_sink.h"

namespace kestrel::monitor {

// One publisher per probe, its queue in its own file beside the archive file
// at archivePath (messages an earlier version queued in the archive file
// move there).
ReadingSinkFactory MqttSinks(const MqttSettings& settings, const QString& archivePath, MonitorLog& log);

}  // namespace kestrel::monitor
