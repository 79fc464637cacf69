#include "monitor/mqtt_sink.h"

#include "monitor/mqtt/mqtt_publisher.h"

namespace kestrel::monitor {

namespace {

class MqttSink : public ReadingSink {
public:
    MqttSink(const MqttSettings& settings, const QString& archivePath, MonitorLog& log, const QString& serial)
        : publisher_(settings, QueuePathBeside(archivePath), archivePath)
    {
        QObject::connect(&publisher_, &MqttPublisher::event, &publisher_,
                         [&log, serial](const QString& line, const QVariantMap& values, const QString& name) {
                             QVariantMap fields = values;
                             fields.insert(QStringLiteral("serial"), serial);
                             log.Event(name, QStringLiteral("probe %1: %2").arg(serial, line), fields);
                         });
        if (!publisher_.IsReady())
            log.Event(QStringLiteral("mqtt-queue"), QStringLiteral("probe %1: %2").arg(serial, publisher_.LastFailure().Text()),
                      {{QStringLiteral("serial"), serial}});
    }

    void Online(const archive::ProbeIdentity& probe) override { publisher_.Online(probe); }
    void Reading(const archive::ProbeIdentity& probe, const archive::LiveReading& reading) override
    {
        publisher_.Reading(probe, reading);
    }
    void Offline() override { publisher_.Offline(); }
    SinkStatus Status() override
    {
        return {publisher_.IsConnected(), publisher_.StateSince(), publisher_.DownBecause(), publisher_.Pending(),
                publisher_.OldestPending()};
    }

private:
    MqttPublisher publisher_;
};

}  // namespace

ReadingSinkFactory MqttSinks(const MqttSettings& settings, const QString& archivePath, MonitorLog& log)
{
    return [settings, archivePath, &log](const archive::ProbeIdentity& probe) -> std::unique_ptr<ReadingSink> {
        return std::make_unique<MqttSink>(settings, archivePath, log, probe.serial);
    };
}

}  // namespace kestrel::monitor
