#include "cli_live.h"

#include "cli_signals.h"

#include <QJsonDocument>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kestrel::cli {

namespace {

void Say(const QString& text)
{
    std::fprintf(stderr, "kestrelgauge-cli: %s\n", TerminalText(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

QString LiveStats::line() const
{
    return QStringLiteral("ticks=%1 readings=%2 searching=%3 losses=%4 recoveries=%5 longest_outage_s=%6")
        .arg(ticks)
        .arg(readings)
        .arg(searchingTicks)
        .arg(losses)
        .arg(recoveries)
        .arg(longestOutageMs / 1000.0, 0, 'f', 1);
}

LiveMonitor::LiveMonitor(CliContext& ctx, int count, bool json)
    : ctx_(ctx),
      data_(ctx.dataDir.isEmpty() ? DataDirectory() : DataDirectory(ctx.dataDir)),
      cycle_(ctx.link, data_, nullptr),
      count_(count),
      json_(json)
{
    // Connected after the cycle's own tick, so this runs when the tick is over.
    connect(&cycle_.Timer1(), &QTimer::timeout, this, &LiveMonitor::AfterTick);
}

int LiveMonitor::Run()
{
    StopRequests stop;
    connect(&stop, &StopRequests::raised, &loop_, &QEventLoop::quit);
    cycle_.Tick();  // the first reading at once, then on the cycle's own timer
    AfterTick();
    if (count_ <= 0 || stats_.readings < count_)
        loop_.exec();
    cycle_.StopTimer();
    return kOk;
}

void LiveMonitor::AfterTick()
{
    ++stats_.ticks;
    const bool connected = ctx_.state.ProbeFound == 1;
    if (!wasConnected_)
        ++stats_.searchingTicks;
    else if (connected)
        Reading();
    else
        Lost();
    wasConnected_ = connected;
}

void LiveMonitor::Reading()
{
    ++stats_.readings;
    if (lost_) {
        lost_ = false;
        ++stats_.recoveries;
        stats_.longestOutageMs = std::max(stats_.longestOutageMs, outage_.elapsed());
        Say(QStringLiteral("the probe answers again after %1 s").arg(outage_.elapsed() / 1000.0, 0, 'f', 1));
    }
    if (method_.Wanted(ctx_.state)) {
        LiveCycle::Pause pause(cycle_, true);
        method_.Update(ctx_.link);
    }
    PrintValues();
    if (count_ > 0 && stats_.readings >= count_)
        loop_.quit();
}

// An outage lasts from the first failed tick after a reading to the next
// reading; a probe found again that fails once more is still the same outage.
void LiveMonitor::Lost()
{
    if (lost_)
        return;
    lost_ = true;
    method_.Forget();  // the probe that answers next may measure otherwise
    ++stats_.losses;
    outage_.start();
    Say(QStringLiteral("the probe stopped answering; searching"));
}

void LiveMonitor::PrintValues()
{
    const ApplicationState& s = ctx_.state;
    const std::optional<int> method = method_.Method();
    PrintLine(json_ ? QString::fromUtf8(QJsonDocument(LiveValuesJson(s, method)).toJson(QJsonDocument::Compact))
                    : LiveValuesLine(s, method));
}

int RunLiveReadings(CliContext& ctx, int count, bool json, bool stats)
{
    LiveMonitor monitor(ctx, count, json);
    const int status = monitor.Run();
    if (stats)
        Say(QStringLiteral("live ") + monitor.Stats().line());
    return status;
}

}  // namespace kestrel::cli
