// The link engine: requests run on its own thread, in the queue's order,
// against the simulated probe through the real serial stack.
#include "protocol/link_engine.h"
#include "protocol/owner_frontend.h"

#include "support/gate.h"
#include "support/link_fixture.h"
#include "support/wait_until.h"

#include <QThread>
#include <gtest/gtest.h>


using namespace kestrel;
using namespace kestrel::test;

namespace {

TEST(LinkEngine, RunsExchangesOnItsThreadAndAnswersOnThePostersThread)
{
    LinkFixture f(Preset(QStringLiteral("kavor9t")));
    ASSERT_TRUE(f.sim.started());
    QThread* const poster = QThread::currentThread();
    {
        LinkEngine engine(f.link);
        QThread* jobThread = nullptr;
        QThread* doneThread = nullptr;
        std::optional<ProbeReply> reply;
        ASSERT_TRUE(engine.Post<ProbeReply>(
            LinkRequest::Search,
            [&](ProbeLink& link) {
                jobThread = QThread::currentThread();
                RedetectProbe(link);
                return link.ProbeCommand(QStringLiteral("D"));
            },
            [&](ProbeReply r) {
                doneThread = QThread::currentThread();
                reply = r;
            }));
        ASSERT_TRUE(WaitUntil([&] { return reply.has_value(); }));
        EXPECT_NE(jobThread, poster);
        EXPECT_EQ(doneThread, poster);
        EXPECT_EQ(reply->status, ReplyStatus::Ok);
        EXPECT_FALSE(reply->body.isEmpty());
        EXPECT_EQ(f.state.ProbeFound, 1);
        EXPECT_EQ(f.state.BaudRate, 115200);
        EXPECT_TRUE(WaitUntil([&] { return engine.Idle(); }));
    }
    // The port layer is back with its owner, its port closed on the engine's thread.
    EXPECT_EQ(f.comm.thread(), poster);
    EXPECT_FALSE(f.comm.IsOpen(f.state.ComPort));
}

// A user's requests in the order they came, then the one waiting live tick;
// a second tick and a second search join nothing, and neither does a tick
// posted while a tick runs.
TEST(LinkEngine, UserRequestsGoFirstInTheirOrderAndTicksAndSearchesDoNotPileUp)
{
    LinkFixture f(Preset(QStringLiteral("kavor")));
    LinkEngine engine(f.link);
    Gate gate;
    QStringList order;  // written on the engine's thread only, read once it is idle
    auto job = [&order](const char* name) { return [&order, name](ProbeLink&) { order << QString::fromLatin1(name); }; };

    ASSERT_TRUE(engine.Post(LinkRequest::Search, [&](ProbeLink&) {
        gate.Wait();
        order << QStringLiteral("search under way");
    }));
    ASSERT_TRUE(WaitUntil([&] { return gate.Entered(); }));
    EXPECT_FALSE(engine.Post(LinkRequest::Search, job("search inside a search")));
    EXPECT_FALSE(engine.UserRequestWaiting());
    EXPECT_TRUE(engine.Post(LinkRequest::LiveTick, job("tick")));
    EXPECT_FALSE(engine.Post(LinkRequest::LiveTick, job("second tick")));
    EXPECT_FALSE(engine.UserRequestWaiting());
    EXPECT_TRUE(engine.Post(LinkRequest::UserAction, job("action")));
    EXPECT_TRUE(engine.UserRequestWaiting());
    EXPECT_TRUE(engine.Post(LinkRequest::Download, job("download")));
    EXPECT_TRUE(engine.Post(LinkRequest::Settings, job("settings")));
    EXPECT_FALSE(engine.Idle());
    gate.Open();

    ASSERT_TRUE(WaitUntil([&] { return engine.Idle(); }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("search under way"), QStringLiteral("action"),
                                  QStringLiteral("download"), QStringLiteral("settings"), QStringLiteral("tick")}));
    EXPECT_FALSE(engine.UserRequestWaiting());
    // Once the search is over, a new one is welcome again.
    EXPECT_TRUE(engine.Post(LinkRequest::Search, job("next search")));
    EXPECT_TRUE(WaitUntil([&] { return engine.Idle(); }));

    Gate tickGate;
    ASSERT_TRUE(engine.Post(LinkRequest::LiveTick, [&](ProbeLink&) { tickGate.Wait(); }));
    ASSERT_TRUE(WaitUntil([&] { return tickGate.Entered(); }));
    EXPECT_FALSE(engine.Post(LinkRequest::LiveTick, job("tick during a tick")));
    tickGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return engine.Idle(); }));
    EXPECT_TRUE(engine.Post(LinkRequest::LiveTick, job("next tick")));
    ASSERT_TRUE(WaitUntil([&] { return engine.Idle(); }));
    EXPECT_EQ(order.mid(5), (QStringList{QStringLiteral("next search"), QStringLiteral("next tick")}));
}

// A probe that keeps quiet: the exchange would wait out its timeout and end
// as one. Halting ends it through a port failure, and the engine takes no
// more requests.
TEST(LinkEngine, HaltEndsTheExchangeUnderWayThroughItsPort)
{
    LinkFixture f(Preset(QStringLiteral("kavor"), {QStringLiteral("--fault"), QStringLiteral("noreply:1")}));
    ASSERT_TRUE(f.sim.started());
    f.state.ComPort = 1;
    f.state.BaudRate = 19200;
    LinkEngine engine(f.link);
    std::atomic<bool> sending{false};
    std::optional<ProbeReply> reply;
    ASSERT_TRUE(engine.Post<ProbeReply>(
        LinkRequest::UserAction,
        [&](ProbeLink& link) {
            sending = true;
            return link.ProbeCommand(QStringLiteral("V"));
        },
        [&](ProbeReply r) { reply = r; }));
    ASSERT_TRUE(WaitUntil([&] { return sending.load(); }));
    engine.Halt();
    ASSERT_TRUE(WaitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, ReplyStatus::PortFailure);
    EXPECT_TRUE(engine.Halted());
    EXPECT_FALSE(engine.Post(LinkRequest::UserAction, [](ProbeLink&) {}));
}

// The desktop's windows live on the engine's owner thread: a job reaches
// them through an owner front end. Calls arrive there in the order made,
// those that answer are waited for; once the engine halts, the owner answers
// nothing, a question gets its cautious answer, and what was handed over but
// not yet run never runs.
TEST(LinkEngine, TheOwnersFrontEndAnswersInOrderUntilTheEngineHalts)
{
    LinkFixture f(Preset(QStringLiteral("kavor")));
    RecordingFrontend windows;
    OwnerFrontend owner(windows);
    ProbeLink link(f.state, owner, f.comm, f.directory);
    LinkEngine engine(link);
    owner.SetEngine(&engine);
    QThread* const ownerThread = QThread::currentThread();
    QThread* answeredOn = nullptr;
    windows.answers << true << true;
    Gate beforeHalt;
    std::atomic<bool> done{false};
    bool firstAnswer = false;
    bool secondAnswer = true;
    bool ranAfterHalt = false;
    ASSERT_TRUE(engine.Post(LinkRequest::UserAction, [&](ProbeLink& l) {
        l.frontend().appendConsole(QStringLiteral("one "));
        l.frontend().appendConsole(QStringLiteral("two "));
        firstAnswer = l.frontend().askYesNo(QStringLiteral("go on?"), QStringLiteral("?"));
        engine.OnOwnerThread([&] { answeredOn = QThread::currentThread(); });
        beforeHalt.Wait();
        l.frontend().appendConsole(QStringLiteral("three"));
        secondAnswer = l.frontend().askYesNo(QStringLiteral("and now?"), QStringLiteral("?"));
        ranAfterHalt = engine.OnOwnerThread([] {});
        done = true;
    }));
    ASSERT_TRUE(WaitUntil([&] { return beforeHalt.Entered(); }));
    EXPECT_EQ(windows.console, QStringLiteral("one two "));  // handed over before the question, run before it
    EXPECT_TRUE(firstAnswer);
    EXPECT_EQ(answeredOn, ownerThread);

    engine.Halt();  // the owner ends without running its events again
    beforeHalt.Open();
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_FALSE(secondAnswer);
    EXPECT_FALSE(ranAfterHalt);
    EXPECT_EQ(windows.questions.size(), 1);
    EXPECT_EQ(windows.console, QStringLiteral("one two "));
}

}  // namespace
