#include "protocol/link_engine.h"

#include "link/rs_comm.h"
#include "protocol/probe_link.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

namespace kestrel {

LinkEngine::LinkEngine(ProbeLink& link, QObject* parent) : QObject(parent), link_(link)
{
    thread_.setObjectName(QStringLiteral("probe link"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    link_.comm().moveToThread(&thread_);
    link_.SetEngine(this);
    thread_.start();
}

LinkEngine::~LinkEngine()
{
    Halt();
    QMetaObject::invokeMethod(worker_, [this] { End(); }, Qt::QueuedConnection);
    thread_.wait();
    delete worker_;
    link_.SetEngine(nullptr);
}

bool LinkEngine::Joins(LinkRequest kind) const
{
    auto waits = [this](LinkRequest k) {
        return std::any_of(waiting_.begin(), waiting_.end(), [k](const Entry& e) { return e.kind == k; });
    };
    if (kind == LinkRequest::LiveTick)
        return !waits(LinkRequest::LiveTick) && !(running_ && runningKind_ == LinkRequest::LiveTick);
    if (kind == LinkRequest::Search)
        return !waits(LinkRequest::Search) && !(running_ && runningKind_ == LinkRequest::Search);
    return true;
}

bool LinkEngine::Post(LinkRequest kind, Job job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (halted_.load() || !job || !Joins(kind))
            return false;
        waiting_.push_back({kind, std::move(job)});
        if (kind != LinkRequest::LiveTick)
            ++userWaiting_;
    }
    QMetaObject::invokeMethod(worker_, [this] { RunWaiting(); }, Qt::QueuedConnection);
    return true;
}

bool LinkEngine::TakeNext(Entry& next)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.empty() || halted_.load())
        return false;
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [](const Entry& e) { return e.kind != LinkRequest::LiveTick; });
    if (it == waiting_.end())
        it = waiting_.begin();
    else
        --userWaiting_;
    next = std::move(*it);
    waiting_.erase(it);
    running_ = true;
    runningKind_ = next.kind;
    return true;
}

// A job's waits run the engine thread's events, and with them another call
// of this: that one leaves the queue to the loop below.
void LinkEngine::RunWaiting()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (running_)
            return;
    }
    Entry next;
    while (TakeNext(next)) {
        next.job(link_);
        next.job = nullptr;
        const std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    if (endAfterJob_) {
        End();
        return;
    }
    emit idle();
}

bool LinkEngine::Idle() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return !running_ && waiting_.empty();
}

void LinkEngine::Deliver(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// A call the owner has begun is waited for to its end, halted or not: it
// may hold references into the job that asked for it.
bool LinkEngine::OnOwnerThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return true;
    }
    enum class Stage { Waiting, Running, Ended, Abandoned };
    auto stage = std::make_shared<Stage>(Stage::Waiting);
    ToOwner([this, stage, &call] {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // A call the owner reaches after the halt is not run: the engine's
            // side may not have seen the halt yet, and returns false when it does.
            if (*stage == Stage::Abandoned || halted_.load())
                return;
            *stage = Stage::Running;
        }
        call();
        const std::lock_guard<std::mutex> lock(mutex_);
        *stage = Stage::Ended;
        ownerCallEnded_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    ownerCallEnded_.wait(lock, [&] { return *stage == Stage::Ended || (halted_.load() && *stage == Stage::Waiting); });
    if (*stage == Stage::Ended)
        return true;
    *stage = Stage::Abandoned;
    return false;
}

void LinkEngine::TellOwner(std::function<void()> call)
{
    if (QThread::currentThread() == thread())
        call();
    else if (!halted_.load())
        ToOwner(std::move(call));
}

void LinkEngine::ToOwner(std::function<void()> call)
{
    bool post = false;
    {
        const std::lock_guard<std::mutex> lock(ownerMutex_);
        ownerCalls_.push_back(std::move(call));
        post = !std::exchange(ownerRunPosted_, true);
    }
    if (post)
        Deliver([this] { RunOwnerCalls(); });
}

void LinkEngine::RunOwnerCalls()
{
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard<std::mutex> lock(ownerMutex_);
        calls.swap(ownerCalls_);
        ownerRunPosted_ = false;
    }
    for (std::function<void()>& call : calls)
        call();
}

void LinkEngine::Halt()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (halted_.exchange(true))
            return;
        waiting_.clear();
        userWaiting_ = 0;
        ownerCallEnded_.notify_all();
    }
    // Runs inside the wait of the exchange under way, if one is, and ends it.
    QMetaObject::invokeMethod(worker_, [this] { link_.comm().Halt(); }, Qt::QueuedConnection);
}

// The port layer goes back to the thread that made the engine, its ports
// closed on the thread they were opened on.
void LinkEngine::End()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            endAfterJob_ = true;
            return;
        }
    }
    CloseOnEngineThread();
    thread_.quit();
}

void LinkEngine::CloseOnEngineThread()
{
    if (endWork_)
        std::exchange(endWork_, nullptr)();
    link_.comm().Halt();
    link_.comm().moveToThread(thread());
}

void RunUserAction(ProbeLink& link, std::function<void()> work, std::function<void()> show, LinkRequest kind)
{
    LinkEngine* engine = link.Engine();
    if (!engine) {
        if (work)
            work();
        if (show)
            show();
        return;
    }
    engine->Post(kind, [engine, work = std::move(work), show = std::move(show)](ProbeLink&) {
        if (work)
            work();
        if (show)
            engine->OnOwnerThread(show);
    });
}

}  // namespace kestrel
