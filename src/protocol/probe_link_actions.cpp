// The user's actions and the link: a click that arrives while a command waits
// for its reply is delivered inside that wait. Run there, its own commands
// would be refused (two exchanges may not interleave), so it is held back and
// run from the event loop once the link is free again.

#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"

#include <QObject>
#include <QTimer>

namespace kestrel {

void ProbeLink::DropWaitingUserActions()
{
    waitingActions_.clear();
    if (actionDepth_ == 0)
        ReleaseLinkAfterActions();
}

bool ProbeLink::FreeForUserAction() const
{
    return inUse_ == 0 && actionDepth_ == 0 && !comm_.IsYielding();
}

void ProbeLink::RunUserAction(std::function<void()> action)
{
    if (!action)
        return;
    if (FreeForUserAction() && waitingActions_.empty()) {
        RunNow(action);
        return;
    }
    waitingActions_.push_back(std::move(action));
    HoldLinkForWaitingActions();
    // Nothing may let go of the link later (the action arrived from an event
    // loop outside any exchange), so look again once events have run.
    ScheduleWaitingActions();
}

void ProbeLink::RunNow(const std::function<void()>& action)
{
    ++actionDepth_;
    action();
    --actionDepth_;
    if (actionDepth_ > 0)
        return;
    if (waitingActions_.empty())
        ReleaseLinkAfterActions();
    else
        ScheduleWaitingActions();
}

void ProbeLink::LetGo()
{
    --inUse_;
    if (inUse_ == 0 && !waitingActions_.empty())
        ScheduleWaitingActions();
}

// Queued rather than called: the holder that just let go is still on the
// stack (a tick about to see LinkBusy, a search about to return).
void ProbeLink::ScheduleWaitingActions()
{
    if (actionsScheduled_)
        return;
    actionsScheduled_ = true;
    QTimer::singleShot(0, actionContext_.get(), [this] { RunWaitingActions(); });
}

void ProbeLink::RunWaitingActions()
{
    actionsScheduled_ = false;
    // Still held: whoever holds it schedules this again when it lets go.
    if (waitingActions_.empty() || !FreeForUserAction())
        return;
    std::function<void()> action = std::move(waitingActions_.front());
    waitingActions_.pop_front();
    RunNow(action);
}

// The tick checks LinkBusy before each of its commands, so setting it here
// makes a tick under way stop and leave its timer stopped.
void ProbeLink::HoldLinkForWaitingActions()
{
    if (linkBusyForActions_ || state_.LinkBusy)
        return;
    state_.LinkBusy = true;
    linkBusyForActions_ = true;
}

void ProbeLink::ReleaseLinkAfterActions()
{
    if (!linkBusyForActions_)
        return;
    linkBusyForActions_ = false;
    state_.LinkBusy = false;
    if (resumeCycle_)
        resumeCycle_();
}

}  // namespace kestrel
