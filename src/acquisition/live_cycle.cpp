#include "acquisition/live_cycle.h"

#include "acquisition/panel_actions.h"

#include "acquisition/live_cycle_displays.h"
#include "protocol/link_engine.h"
#include "protocol/port_detection.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/frontend.h"
#include "shell/login.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"
#include "store/probe_database.h"

#include <QFile>
#include <QThread>

namespace kestrel {

namespace {

constexpr int32_t kSlowBaud = 19200;
// The no-probe reset comes on the third searching tick, then every second one.
constexpr int kLossTicksBeforeReset = 2;

QString SerialText(const QByteArray& serial)
{
    return QString::fromLatin1(TrimTrailingNuls(serial));
}

}  // namespace

LiveCycle::LiveCycle(ProbeLink& link, const DataDirectory& dataDirectory, std::function<void()> refreshViews,
                     QObject* parent)
    : QObject(parent), link_(link), dataDirectory_(dataDirectory), refreshViews_(std::move(refreshViews))
{
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(kConnectedIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LiveCycle::Tick);
    timerActiveNotifier_ = timer_.bindableActive().addNotifier([this] { NoteRunning(); });
}

// Whoever starts the timer again after "STOP" resumes the whole cycle: a
// timer running under the button's hold would read "STOP" and do nothing.
void LiveCycle::NoteRunning()
{
    if (timer_.isActive() && heldByStop_) {
        heldByStop_ = false;
        link_.state().LinkBusy = false;
    }
    const bool running = Running();
    if (running == wasRunning_)
        return;
    wasRunning_ = running;
    emit runningChanged(running);
}

void LiveCycle::Start()
{
    timer_.setInterval(kConnectedIntervalMs);
    timer_.start();
}

// A request of the user waiting for the engine stops a tick under way
// before its next command, as the STOP button and a pause do.
bool LiveCycle::Busy() const
{
    return link_.state().LinkBusy || (engine_ && engine_->UserRequestWaiting());
}

// Without an engine the link's waits run this thread's events, the timer's
// among them: a tick inside another exchange's wait leaves the link alone.
void LiveCycle::Tick()
{
    if (link_.state().LinkBusy || ticking_ || (!engine_ && link_.InUse()))
        return;
    ticking_ = true;
    stoppedDuringTick_ = false;
    timer_.stop();
    if (!engine_) {
        FinishTick(RunTick());
        return;
    }
    const bool posted = engine_->Post<TickResult>(
        LinkRequest::LiveTick, [this](ProbeLink&) { return RunTick(); },
        [this](TickResult result) { FinishTick(result); });
    if (!posted) {
        ticking_ = false;
        NoteRunning();
    }
}

LiveCycle::TickResult LiveCycle::RunTick()
{
    if (stoppedDuringTick_)
        return {TickEnd::LeaveStopped, tickIntervalMs_};
    const TickEnd end = link_.state().ProbeFound == 1 ? ConnectedTick() : SearchingTick();
    if (afterTickOnLink_)
        afterTickOnLink_();
    return {end, tickIntervalMs_};
}

// A tick that gave way to a user's request leaves the timer stopped only
// for a hold (STOP, a settings sequence): the engine runs the user's request
// first and the next tick queues behind it. A stop asked for while the tick
// ran stands.
void LiveCycle::FinishTick(TickResult result)
{
    timer_.setInterval(result.intervalMs);
    ticking_ = false;
    const bool restart = engine_ ? !link_.state().LinkBusy : result.end == TickEnd::RestartTimer && !Busy();
    if (restart && !stoppedDuringTick_)
        timer_.start();
    NoteRunning();
    emit tickDone();
}

void LiveCycle::OnTimerThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == timer_.thread() || !engine_)
        call();
    else
        engine_->OnOwnerThread(call);
}

void LiveCycle::StopTimer()
{
    OnTimerThread([this] {
        timer_.stop();
        if (ticking_)
            stoppedDuringTick_ = true;
    });
}

void LiveCycle::StartTimer()
{
    OnTimerThread([this] {
        stoppedDuringTick_ = false;
        if (!ticking_)
            timer_.start();
    });
}

LiveCycle::TickEnd LiveCycle::ConnectedTick()
{
    ApplicationState& s = link_.state();
    Frontend& fe = link_.frontend();
    tickIntervalMs_ = kConnectedIntervalMs;
    ShowConsoleForLogin(true);
    fe.setLinkBusyIcon(true);
    fe.clearConsole();
    if (Busy())
        return TickEnd::LeaveStopped;
    if (!ReadSerialNumber())
        return TickEnd::RestartTimer;
    TakeProbeIdentity();
    DeletePreviousProbeDatabase();
    if (Busy())
        return TickEnd::LeaveStopped;
    if (!ReadLiveData())
        return Busy() ? TickEnd::LeaveStopped : TickEnd::RestartTimer;
    if (!s.LoggedIn)
        fe.setConsoleWindowState(ConsoleWindowState::Hidden);
    ShowConnectedState();
    return TickEnd::RestartTimer;
}

bool LiveCycle::ReadSerialNumber()
{
    ApplicationState& s = link_.state();
    if (link_.ProbeCommand(QStringLiteral("V")).Ok())
        return true;
    s.ProbeFound = 0;
    LogConnectionFailure(dataDirectory_.ConnectionLogPath());
    return false;
}

void LiveCycle::TakeProbeIdentity()
{
    ApplicationState& s = link_.state();
    link_.frontend().setConsoleCaption(QStringLiteral("COM detection : ") + SerialText(s.ProbeSerial));
    s.ProbeList[1] = SerialText(s.ProbeSerial);
    s.PreviousDatabasePath = s.ProbeDatabasePath;
    // Left alone while it names the same file: the windows read it.
    const QString path = CurrentProbeDatabasePath(s, dataDirectory_);
    if (path != s.ProbeDatabasePath)
        s.ProbeDatabasePath = path;
}

// Another probe took the place of the previous one: the previous probe's
// working copy goes, between a high and a low beep, once the archive holds
// what it held (else it stays, and the user is told).
void LiveCycle::DeletePreviousProbeDatabase()
{
    const ApplicationState& s = link_.state();
    if (s.PreviousDatabasePath.isEmpty() || s.PreviousDatabasePath == s.ProbeDatabasePath
        || !QFile::exists(s.PreviousDatabasePath))
        return;
    Frontend& fe = link_.frontend();
    if (!ArchiveWorkingCopy(s, fe, dataDirectory_, s.PreviousDatabasePath))
        return;
    fe.beep(400, 100);
    DeleteProbeDatabase(s.PreviousDatabasePath);
    fe.beep(200, 100);
}

// D, and at 19200 baud T; the faster probes send their clock with D. A
// failed T keeps the previous clock on display.
bool LiveCycle::ReadLiveData()
{
    ApplicationState& s = link_.state();
    if (!link_.ProbeCommand(QStringLiteral("D")).Ok()) {
        s.ProbeFound = 0;
        return false;
    }
    if (s.BaudRate == kSlowBaud) {
        if (Busy())
            return false;
        link_.ProbeCommand(QStringLiteral("T"));
    }
    return true;
}

void LiveCycle::ShowConnectedState()
{
    ApplicationState& s = link_.state();
    Frontend& fe = link_.frontend();
    ShowLiveValues(s, fe);
    fe.setLinkBusyIcon(false);
    ShowBatteryCharge(s, fe);
    if (s.LinkLossCount > 0) {
        if (refreshViews_)
            refreshViews_();
        fe.dataViewsChanged();
        s.LinkLossCount = 0;
    }
    fe.closeSplash();
}

LiveCycle::TickEnd LiveCycle::SearchingTick()
{
    ApplicationState& s = link_.state();
    Frontend& fe = link_.frontend();
    fe.beep(250, 100);
    tickIntervalMs_ = kSearchingIntervalMs;
    ++s.LinkLossCount;
    if (s.LinkLossCount > kLossTicksBeforeReset)
        ResetToNoProbe();
    fe.setConsoleCaption(QStringLiteral("COM detection"));
    RedetectProbe(link_);
    return TickEnd::RestartTimer;
}

void LiveCycle::ResetToNoProbe()
{
    ApplicationState& s = link_.state();
    Frontend& fe = link_.frontend();
    ShowConsoleForLogin(false);
    ShowNoProbeValues(s, fe);
    DeleteLostProbeDatabase();
    EndLogin(s, fe);
    fe.clearDataViews();
    s.LinkLossCount = 1;
}

// The working copy of a probe that stayed away is discarded, once the
// archive holds what it held.
void LiveCycle::DeleteLostProbeDatabase()
{
    ApplicationState& s = link_.state();
    s.ProbeDatabasePath = CurrentProbeDatabasePath(s, dataDirectory_);
    if (QFile::exists(s.ProbeDatabasePath) && ArchiveWorkingCopy(s, link_.frontend(), dataDirectory_, s.ProbeDatabasePath))
        DeleteProbeDatabase(s.ProbeDatabasePath);
}

// Only a full service login keeps the console on screen. While connected the
// console stays as the user left it; after a loss it is brought back.
void LiveCycle::ShowConsoleForLogin(bool connected)
{
    const ApplicationState& s = link_.state();
    Frontend& fe = link_.frontend();
    if (!(s.LoggedIn && s.AccessLevel == kServiceAccess))
        fe.setConsoleWindowState(ConsoleWindowState::Hidden);
    else if (!connected)
        fe.setConsoleWindowState(ConsoleWindowState::Normal);
}

void LiveCycle::OpenCom()
{
    RedetectProbe(link_);
}

void LiveCycle::CloseCom()
{
    const int16_t port = link_.state().ComPort;
    link_.comm().CommSetLine(port, RS_Comm::Rts, 0);
    link_.comm().CommSetLine(port, RS_Comm::Dtr, 0);
    link_.comm().CommClose(port);
}

// A press during a tick stops the cycle too: the tick sees LinkBusy and
// leaves the timer stopped.
QString LiveCycle::StopStart()
{
    return SetRunning(!Running());
}

QString LiveCycle::SetRunning(bool run)
{
    ApplicationState& s = link_.state();
    if (!run) {
        timer_.stop();
        s.LinkBusy = true;
        heldByStop_ = true;
        return StopStartCaption(false);
    }
    heldByStop_ = false;
    timer_.start();
    s.LinkBusy = false;
    return StopStartCaption(true);
}

QString LiveCycle::StopStartCaption(bool running)
{
    return running ? QStringLiteral("STOP") : QStringLiteral("START");
}

LiveCycle::Pause::Pause(LiveCycle& cycle, bool holdLink)
    : cycle_(cycle), heldLink_(holdLink && !cycle.link_.state().LinkBusy)
{
    cycle_.StopTimer();
    if (heldLink_)
        cycle_.link_.state().LinkBusy = true;
}

LiveCycle::Pause::~Pause()
{
    if (heldLink_)
        cycle_.link_.state().LinkBusy = false;
    cycle_.StartTimer();
}

}  // namespace kestrel
