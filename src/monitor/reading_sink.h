#pragma once
// Where a monitor sends each probe's readings beside the archive (the MQTT
// broker). One sink per probe, used from the monitor's thread.

#include "archive/archive_types.h"

#include <functional>
#include <memory>

namespace kestrel::monitor {

class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    virtual void Online(const archive::ProbeIdentity& probe) = 0;
    virtual void Reading(const archive::ProbeIdentity& probe, const archive::LiveReading& reading) = 0;
    // The probe stopped answering, or the monitor ends.
    virtual void Offline() = 0;
};

using ReadingSinkFactory = std::function<std::unique_ptr<ReadingSink>(const archive::ProbeIdentity&)>;

}  // namespace kestrel::monitor
