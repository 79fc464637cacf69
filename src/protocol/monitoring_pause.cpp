#include "protocol/monitoring_pause.h"

#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"

namespace kestrel {

MonitoringPause::MonitoringPause(ProbeLink& link, bool markLinkBusy) : link_(link), markedBusy_(markLinkBusy)
{
    if (markedBusy_)
        link_.state().LinkBusy = true;
    link_.frontend().setMonitoringTimerRunning(false);
}

MonitoringPause::~MonitoringPause()
{
    link_.frontend().setMonitoringTimerRunning(true);
    if (markedBusy_)
        link_.state().LinkBusy = false;
}

}  // namespace kestrel
