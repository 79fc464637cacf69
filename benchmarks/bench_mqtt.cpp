// Publishing a backlog: 10,000 readings queued while the broker is away, then
// the broker comes back; how long until it has acknowledged the last one.
#include "monitor/mqtt/mqtt_publisher.h"
#include "support/mosquitto_broker.h"

#include "bench_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kestrel;
using namespace kestrel::bench;
using namespace kestrel::monitor;

namespace {

constexpr int kReadings = 10000;
constexpr int kDeadlineMs = 120000;

archive::LiveReading ReadingNumber(const QDateTime& base, int i)
{
    archive::LiveReading reading;
    reading.time = base.addMSecs(1500LL * i);
    reading.rnA = 100 + i % 50;
    reading.rnAC = 90 + i % 40;
    reading.temperature = 20;
    reading.humidity = 45;
    reading.batteryMillivolts = 3900;
    return reading;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    test::MosquittoBroker broker;
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.Port();
    settings.reconnectMaxSeconds = 1;
    MqttPublisher publisher(settings, temp.filePath(QStringLiteral("ARCHIVE/mqtt-queue.sqlite")));
    if (!publisher.IsReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(publisher.LastFailure().Text()));
        return 1;
    }
    const archive::ProbeIdentity probe{QStringLiteral("12345"), QStringLiteral("MELTIKA 2"), QStringLiteral("B14")};
    publisher.Online(probe);

    QElapsedTimer timer;
    timer.start();
    const QDateTime base = QDateTime::currentDateTime().addSecs(-kReadings * 3 / 2);
    for (int i = 0; i < kReadings; ++i)
        publisher.Reading(probe, ReadingNumber(base, i));
    const double queueMs = timer.nsecsElapsed() / 1e6;
    const qint64 queued = publisher.Pending();

    QElapsedTimer sinceConnected;
    bool drained = false;
    QObject::connect(&publisher, &MqttPublisher::event, [&](const QString& line) {
        if (line == QStringLiteral("broker connected"))
            sinceConnected.start();
    });
    QObject::connect(&publisher, &MqttPublisher::drained, [&] { drained = true; });
    timer.restart();
    if (!broker.Start()) {
        std::fprintf(stderr, "no broker: %s\n", qPrintable(broker.Log()));
        return 1;
    }
    const bool done = test::WaitUntil([&] { return drained; }, kDeadlineMs);
    const double publishMs = sinceConnected.isValid() ? sinceConnected.nsecsElapsed() / 1e6 : 0;
    const double totalMs = timer.nsecsElapsed() / 1e6;

    PrintRow("queue 10,000 readings while the broker is away", Format("%.0f ms (%.0f us a reading)", queueMs,
                                                                      queueMs * 1000.0 / kReadings));
    PrintRow("publish 10,000 queued readings after an outage, connection to last PUBACK",
             done ? Format("%.0f ms (%.0f readings/s)", publishMs, kReadings / (publishMs / 1000.0)) : Failed(),
             "< 10000 ms");
    PrintRow("the same from the broker's start (includes the reconnection delay)",
             done ? Format("%.0f ms", totalMs) : Failed());
    if (!done || queued != kReadings || publisher.Pending() != 0) {
        std::fprintf(stderr, "unexpected: %lld queued, %lld left\n", static_cast<long long>(queued),
                     static_cast<long long>(publisher.Pending()));
        return 1;
    }
    return 0;
}
