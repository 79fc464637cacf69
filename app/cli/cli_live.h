#pragma once
// The live mode of the command line: the desktop program's monitoring cycle
// without its windows. Each good tick prints the values; when the probe stops
// answering the cycle searches the ports every second until it is back, so a
// probe that is unplugged and plugged in again is picked up without a restart.

#include "acquisition/live_cycle.h"
#include "acquisition/live_reading.h"
#include "cli_context.h"
#include "shell/data_directory.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <memory>

namespace kestrel::cli {

struct LiveStats {
    int ticks = 0;           // ticks of the cycle
    int readings = 0;        // ticks that read and showed the values
    int searchingTicks = 0;  // ticks that searched the ports
    int losses = 0;          // outages: the probe stopped answering after a reading
    int recoveries = 0;      // outages ended by a reading
    qint64 longestOutageMs = 0;
    // "ticks=N readings=N searching=N losses=N recoveries=N longest_outage_s=X"
    QString line() const;
};

class LiveMonitor : public QObject {
    Q_OBJECT
public:
    // count 0: until a stop signal.
    LiveMonitor(CliContext& ctx, int count, bool json);
    // The probe must have been found. Returns the exit code.
    int Run();
    const LiveStats& Stats() const { return stats_; }

private:
    void AfterTick();
    void Reading();
    void Lost();
    void PrintValues();

    CliContext& ctx_;
    DataDirectory data_;
    LiveCycle cycle_;
    LiveMethod method_;
    int count_;
    bool json_;
    LiveStats stats_;
    bool wasConnected_ = true;
    bool lost_ = false;
    QElapsedTimer outage_;
    QEventLoop loop_;
};

// The values every 1.5 s until count readings (0: until stopped); with
// `stats` the summary goes to standard error at the end.
int RunLiveReadings(CliContext& ctx, int count, bool json, bool stats);

}  // namespace kestrel::cli
