#pragma once
// Holds the live monitoring cycle off while a sequence of commands runs, and
// lets it go again on every way out of the sequence.

namespace kestrel {

class ProbeLink;

class MonitoringPause {
public:
    // Stops Timer1; with markLinkBusy also sets LinkBusy, so that a tick
    // already queued returns at once.
    MonitoringPause(ProbeLink& link, bool markLinkBusy);
    ~MonitoringPause();
    MonitoringPause(const MonitoringPause&) = delete;
    MonitoringPause& operator=(const MonitoringPause&) = delete;

private:
    ProbeLink& link_;
    bool markedBusy_;
};

}  // namespace kestrel
