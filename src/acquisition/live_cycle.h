#pragma once
// The live monitoring cycle: the tick of Timer1 keeps the program connected
// to the probe. While the probe answers a tick reads V, D and (at 19200
// baud) T and shows the values; while it does not, a tick searches the ports
// again. A tick runs with Timer1 stopped and restarts it at its end, 1500 ms
// later while connected and 1000 ms later while searching.
//
// With a link engine (the desktop), Timer1 stays on the windows' thread and
// each tick is a live-tick request of the engine: the tick's exchanges run
// on the engine's thread, and the timer starts again when the tick is over.
// A request of the user that waits makes a tick under way stop before its
// next command; the engine runs the user's request first. Without an engine
// (the command line's live command, which runs inside a request of its own)
// a tick runs where it is called.
//
// Pausing: anything else that talks to the probe stops Timer1 first; a long
// sequence also sets LinkBusy, which makes a tick return at once (and a tick
// under way stop before its next command, leaving the timer stopped). The
// owner clears LinkBusy and starts Timer1 when done; LiveCycle::Pause does
// both ends.

#include <QObject>
#include <QProperty>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

namespace kestrel {

class DataDirectory;
class LinkEngine;
class ProbeLink;

class LiveCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectedIntervalMs = 1500;
    static constexpr int kSearchingIntervalMs = 1000;

    // refreshViews reloads the record history and the spectrum list from the
    // current probe's database (the same work as at the end of a download);
    // it runs when the probe answers again after a loss.
    LiveCycle(ProbeLink& link, const DataDirectory& dataDirectory, std::function<void()> refreshViews,
              QObject* parent = nullptr);

    // Ticks from now on are requests of this engine. Set it before the first tick.
    void SetEngine(LinkEngine* engine) { engine_ = engine; }
    // Work at the end of every tick, where the link runs.
    void SetAfterTickOnLink(std::function<void()> work) { afterTickOnLink_ = std::move(work); }

    // The load of Form1: 1500 ms, timer started.
    void Start();
    // One tick of Timer1. Tests call it directly; with an engine it is over
    // once the engine is idle and its answer has come back (ticking() false).
    void Tick();
    bool Ticking() const { return ticking_; }

    QTimer& Timer1() { return timer_; }
    // Safe from the engine's thread too (a console command stops the cycle
    // from there): the timer is switched on its own thread, and a tick under
    // way does not start it again after a stop.
    void StopTimer();
    void StartTimer();
    bool TimerRunning() const { return timer_.isActive(); }
    // The cycle runs: Timer1 is started, or a tick is under way (it stops
    // the timer for its own length and starts it again at its end).
    bool Running() const { return timer_.isActive() || ticking_; }

    // "&Open COM" (Command2): the port search at once, its result in ProbeFound.
    void OpenCom();
    // "&Close COM" (Command1): RTS and DTR off, port closed. ProbeFound stays,
    // so the next tick's read fails and the search begins.
    void CloseCom();
    // "STOP"/"START" (Command7): stops the cycle and holds the link, or
    // releases it and starts the cycle. Returns the button's new caption.
    QString StopStart();
    // The same press with the caption the user saw: START (run) or STOP. A
    // press queued behind a download keeps its meaning when it runs.
    QString SetRunning(bool run);
    // The caption of Command7 while the cycle runs or stands.
    static QString StopStartCaption(bool running);

    // Keeps the cycle away from the probe for its lifetime: stops Timer1 and,
    // with holdLink, sets LinkBusy; at its end clears the LinkBusy it set and
    // starts Timer1.
    class Pause {
    public:
        Pause(LiveCycle& cycle, bool holdLink);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        LiveCycle& cycle_;
        bool heldLink_;
    };

signals:
    // Running() changed, whoever started or stopped Timer1.
    void runningChanged(bool running);
    // A tick is over, on the timer's thread.
    void tickDone();

private:
    enum class TickEnd { RestartTimer, LeaveStopped };
    struct TickResult {
        TickEnd end = TickEnd::RestartTimer;
        int intervalMs = kConnectedIntervalMs;
    };

    // The tick's work on the link, wherever the link runs.
    TickResult RunTick();
    // Back where the timer lives.
    void FinishTick(TickResult result);
    void OnTimerThread(const std::function<void()>& call);
    TickEnd ConnectedTick();
    TickEnd SearchingTick();
    bool ReadSerialNumber();
    void TakeProbeIdentity();
    void DeletePreviousProbeDatabase();
    bool ReadLiveData();
    void ShowConnectedState();
    void ResetToNoProbe();
    void DeleteLostProbeDatabase();
    void ShowConsoleForLogin(bool connected);
    bool Busy() const;
    void NoteRunning();

    ProbeLink& link_;
    const DataDirectory& dataDirectory_;
    std::function<void()> refreshViews_;
    QTimer timer_;
    LinkEngine* engine_ = nullptr;
    std::function<void()> afterTickOnLink_;
    int tickIntervalMs_ = kConnectedIntervalMs;  // set by the tick on the link's thread
    bool ticking_ = false;
    // Set where the timer lives, read where the link runs: a tick still
    // waiting in the engine's queue when the timer is stopped does nothing.
    std::atomic<bool> stoppedDuringTick_{false};
    bool wasRunning_ = false;
    bool heldByStop_ = false;  // LinkBusy was set by the STOP button
    QPropertyNotifier timerActiveNotifier_;
};

}  // namespace kestrel
