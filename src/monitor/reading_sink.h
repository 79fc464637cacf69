#pragma once
// Where a monitor sends each probe's readings beside the archive (the MQTT
// broker). One sink per probe, used from the monitor's thread.

#include "archive/archive_types.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kestrel::monitor {

// How the sink's way out stands, for the monitor's status file.
struct SinkStatus {
    bool connected = false;
    QDateTime since;       // connected or down since
    QString downBecause;   // why it is down, when it is
    qint64 queued = 0;     // readings waiting
    QDateTime oldestQueued;
};

class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    virtual void Online(const archive::ProbeIdentity& probe) = 0;
    virtual void Reading(const archive::ProbeIdentity& probe, const archive::LiveReading& reading) = 0;
    // The probe stopped answering, or the monitor ends.
    virtual void Offline() = 0;
    virtual SinkStatus Status() = 0;
};

using ReadingSinkFactory = std::function<std::unique_ptr<ReadingSink>(const archive::ProbeIdentity&)>;

}  // namespace kestrel::monitor
