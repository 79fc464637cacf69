#pragma once
// One probe link in a thread of its own. Whoever needs the probe posts a
// request; requests run one at a time on the engine's thread, so two
// exchanges never interleave, and who holds the link is the queue's order
// and nothing else. Every wait for the probe happens on the engine's thread:
// the thread that posts never waits on a port and never runs an exchange
// inside one of its own events.
//
// Order: requests of a user (actions, downloads, settings sequences,
// upgrades, searches) run in the order they came, all before a live tick;
// a live tick joins nothing while another waits or runs (a rhythm that ran
// late skips a beat rather than catching up), and a search never queues
// behind or inside another search.

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kestrel {

class ProbeLink;

enum class LinkRequest { UserAction, Download, Settings, Upgrade, Search, LiveTick };

class LinkEngine : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(ProbeLink&)>;

    // From now until the engine is gone the link, its state, its port layer
    // and its front end belong to the engine's thread: the port layer moves
    // there, and nothing else may touch them but the jobs posted here. The
    // link's ports must be closed when the engine is made.
    explicit LinkEngine(ProbeLink& link, QObject* parent = nullptr);
    // Fails the exchange under way, drops what waits and ends the thread.
    ~LinkEngine() override;
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // Queues a job; false when it joins nothing (see the order above) or
    // the engine has been halted. Safe from any thread.
    bool Post(LinkRequest kind, Job job);
    // As Post; done then runs on the engine's own (the poster's) thread with
    // what the job returned, once it has run.
    template <typename Result>
    bool Post(LinkRequest kind, std::function<Result(ProbeLink&)> job, std::function<void(Result)> done)
    {
        return Post(kind, [this, job = std::move(job), done = std::move(done)](ProbeLink& link) {
            Deliver([done, result = job(link)] { done(result); });
        });
    }

    // From a job: runs call on the thread that made the engine (the windows'
    // thread, where it has them) while the job waits for it, so what the
    // call reads of the link's state holds still. Returns false, without
    // running it, once the engine is halted: an owner that is ending does
    // not answer. Called on the owner's thread it simply runs.
    bool OnOwnerThread(const std::function<void()>& call);
    // From a job: hands call to the owner's thread and goes on at once. It
    // runs in order with the calls of OnOwnerThread, so it suits what only
    // carries values (a line for the console, a gauge's percent) and reads
    // nothing of the link. Nothing is handed over once the engine is halted.
    void TellOwner(std::function<void()> call);

    // Work for the engine's thread when the engine ends, after its last job
    // and before its port closes: what jobs made there goes there. Set it
    // before the first request.
    void SetEndWork(std::function<void()> work) { endWork_ = std::move(work); }

    // The exchange under way fails at once (its port closes), waiting
    // requests are dropped and new ones refused. Safe from any thread.
    void Halt();
    bool Halted() const { return halted_.load(); }
    // A request of a user waits: a long job between its exchanges may give way.
    bool UserRequestWaiting() const { return userWaiting_.load() > 0; }
    // Nothing runs and nothing waits.
    bool Idle() const;

signals:
    // On the engine's own thread, each time the queue has run dry.
    void idle();

private:
    struct Entry {
        LinkRequest kind;
        Job job;
    };

    void Deliver(std::function<void()> call);
    // Calls for the owner's thread gather in one queue, and one posted event
    // runs all that have gathered: a burst of notifications wakes the owner
    // once, and they run in the order made.
    void ToOwner(std::function<void()> call);
    void RunOwnerCalls();
    // Called on the engine's thread: runs what waits, one job after another.
    void RunWaiting();
    bool TakeNext(Entry& next);
    bool Joins(LinkRequest kind) const;
    void End();
    void CloseOnEngineThread();

    ProbeLink& link_;
    QThread thread_;
    QObject* worker_ = nullptr;  // lives on thread_: what is called there is called through it
    mutable std::mutex mutex_;
    std::deque<Entry> waiting_;
    bool running_ = false;
    LinkRequest runningKind_ = LinkRequest::UserAction;
    bool endAfterJob_ = false;
    std::function<void()> endWork_;
    std::atomic<int> userWaiting_{0};
    std::condition_variable ownerCallEnded_;  // under mutex_; Halt wakes it too
    std::mutex ownerMutex_;
    std::deque<std::function<void()>> ownerCalls_;
    bool ownerRunPosted_ = false;
    std::atomic<bool> halted_{false};
};

// A click, a menu choice or a tab that needs the probe. With an engine on
// the link, work runs as a user's request on the engine's thread, queued
// behind the exchange under way and ahead of the next live tick, and show
// then runs on the owner's thread while the engine waits for it (it reads
// what work left in the link's state). Without one, both run here and now.
void RunUserAction(ProbeLink& link, std::function<void()> work, std::function<void()> show = {},
                   LinkRequest kind = LinkRequest::UserAction);

}  // namespace kestrel
