// What the serial port layer does with the handles of closed ports, in the
// program's own event loop: the probe search closes and reopens its port on
// every try, and a monitor left running searches for days.
#include "link/port_directory.h"
#include "link/rs_comm.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <pty.h>
#include <unistd.h>

using namespace kestrel;

namespace {

const QString kSettings = QStringLiteral("baud=19200 parity=N data=8 stop=1");

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class RsCommHandles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        directory_.setIncludeSystemPorts(false);
        directory_.addExplicitPath(QString::fromLocal8Bit(name));
    }
    void TearDown() override
    {
        comm_.CommClose(1);
        ::close(master_);
        ::close(slave_);
    }
    // One try of the search: the port closed, opened anew, a request
    // written and a reply read.
    void Try()
    {
        comm_.CommClose(1);
        ASSERT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), 0);
        ASSERT_EQ(comm_.CommWrite(1, QByteArray("@\x04C\xE1", 4)), 4);
        char request[16];
        ASSERT_EQ(::read(master_, request, sizeof request), 4);
        ASSERT_EQ(::write(master_, "@reply-bytes", 12), 12);
        comm_.WaitForData(1, 5000);
        QByteArray data;
        EXPECT_GT(comm_.CommRead(1, data, 1), 0);
    }

    int master_ = -1;
    int slave_ = -1;
    PortDirectory directory_;
    RS_Comm comm_{directory_};
};

TEST_F(RsCommHandles, PortsReopenedTickAfterTickDoNotPileUp)
{
    constexpr int kWarmUp = 20;
    constexpr int kTries = 150;
    QEventLoop loop;  // ticks come from a running loop, as the live cycle's do
    QTimer tick;
    tick.setInterval(0);
    int tries = 0;
    size_t warm = 0;
    size_t grown = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        Try();
        if (++tries == kWarmUp)
            warm = HeapInUse();
        if (tries == kWarmUp + kTries || ::testing::Test::HasFatalFailure()) {
            grown = HeapInUse() > warm ? HeapInUse() - warm : 0;
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    ASSERT_EQ(tries, kWarmUp + kTries);
    // a handle left behind keeps its read buffer: tens of kilobytes a try
    EXPECT_LT(grown, 256u * 1024) << grown / kTries << " bytes a try";
}

TEST_F(RsCommHandles, ClosingThePortEndsAWaitOnIt)
{
    ASSERT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), 0);
    QTimer::singleShot(50, [this] { comm_.CommClose(1); });  // as a click during an exchange might
    QElapsedTimer clock;
    clock.start();
    comm_.WaitForData(1, 20000);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(comm_.IsOpen(1));
    QByteArray data;
    EXPECT_EQ(comm_.CommRead(1, data, 1), -1);
    EXPECT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), 0);
}

TEST_F(RsCommHandles, APortWhoseDeviceWentAwayIsNotPolledWhileIdle)
{
    ASSERT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), 0);
    ::close(master_);  // the probe is unplugged between two exchanges
    master_ = ::open("/dev/null", O_RDONLY);
    // The loop turns only for what happens; a device that reports its
    // failure again on every turn would make it turn thousands of times.
    int turns = 0;
    QObject counting;  // the count ends with the test
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &counting, [&] { ++turns; });
    QEventLoop idle;
    QTimer::singleShot(300, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_LT(turns, 100);
    // the failure is still reported by the next read
    QByteArray data;
    EXPECT_EQ(comm_.CommRead(1, data, 1), -1);
    EXPECT_EQ(comm_.LastCommError.routine, QStringLiteral("CommRead (ClearCommError)"));
    EXPECT_EQ(comm_.CommWrite(1, QByteArray("@")), -1);
    EXPECT_EQ(comm_.CommClose(1), 0);
}

}  // namespace
