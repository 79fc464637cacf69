#pragma once
// A probe's readings to the MQTT broker: the monitor's sink over one
// MqttPublisher per probe, whose events go to the monitor's log.

#include "monitor/monitor_log.h"
#include "monitor/mqtt/mqtt_settings.h"
#include "monitor/reading_sink.h"

namespace kestrel::monitor {

// One publisher per probe, its queue in the archive file at queuePath.
ReadingSinkFactory MqttSinks(const MqttSettings& settings, const QString& queuePath, MonitorLog& log);

}  // namespace kestrel::monitor
