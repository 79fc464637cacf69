// The serial port layer against a real pseudo-terminal pair.
#include "link/port_directory.h"
#include "link/rs_comm.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace kestrel;

namespace {

const QString kSettings = QStringLiteral("baud=19200 parity=N data=8 stop=1");

class RsCommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = QString::fromLocal8Bit(name);
        directory_.setIncludeSystemPorts(false);
        directory_.addExplicitPath(path_);
        ASSERT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), 0);
    }
    void TearDown() override
    {
        comm_.CommClose(1);
        if (master_ >= 0)
            ::close(master_);
        ::close(slave_);
    }
    void WriteToPort(const QByteArray& bytes)
    {
        ASSERT_EQ(::write(master_, bytes.constData(), bytes.size()), bytes.size());
    }
    // Reads until `wanted` bytes arrived in one call or the deadline passes.
    QByteArray ReadWhenWaiting(int size = 1)
    {
        QByteArray data;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            comm_.WaitForData(1, 200);
            if (comm_.CommRead(1, data, size) != 0)
                break;
        }
        return data;
    }
    QByteArray ReadFromMaster(int count)
    {
        QByteArray out;
        QDeadlineTimer deadline(5000);
        while (out.size() < count && !deadline.hasExpired()) {
            char buf[2048];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                out.append(buf, n);
        }
        return out;
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    PortDirectory directory_;
    RS_Comm comm_{directory_};
};

TEST_F(RsCommTest, SecondOpenIsRefusedWithoutTouchingThePort)
{
    EXPECT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), -1);
    EXPECT_EQ(comm_.LastCommError.number, -1);
    EXPECT_EQ(comm_.LastCommError.routine, QStringLiteral("CommOpen"));
    EXPECT_EQ(comm_.LastCommError.message, QStringLiteral("Port in use."));
    EXPECT_TRUE(comm_.IsOpen(1));
}

TEST_F(RsCommTest, OpeningAMissingPortGivesTheSystemsNumberAndText)
{
    directory_.addExplicitPath(QStringLiteral("/dev/kestrel-no-such-port"));
    const int result = comm_.CommOpen(2, QStringLiteral("COM2"), kSettings);
    EXPECT_EQ(result, ENOENT);
    QString text;
    EXPECT_EQ(comm_.CommGetErrorText(text), ENOENT);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error (2): CommOpen (CreateFile) - "))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("Error (2): CommOpen (CreateFile) - ").size());
}

// A pseudo-terminal has no driver to ask for low latency: the open succeeds,
// says so once, and the port carries bytes as before.
TEST_F(RsCommTest, APortWithoutLowLatencyOpensAndSaysSoOnce)
{
    EXPECT_EQ(comm_.LatencyOf(1).outcome, LatencyGrant::Outcome::NotSupported);
    QStringList said;
    QObject::connect(&comm_, &RS_Comm::latencyReported,
                     [&](int port, const QString& line) { said << QStringLiteral("%1 %2").arg(port).arg(line); });
    comm_.CommClose(1);
    ASSERT_EQ(comm_.CommOpen(1, QStringLiteral("COM1"), kSettings), 0);
    directory_.addExplicitPath(QStringLiteral("/dev/kestrel-no-such-port"));
    ASSERT_NE(comm_.CommOpen(2, QStringLiteral("COM2"), kSettings), 0);  // a failed open says nothing
    EXPECT_EQ(said, QStringList{QStringLiteral("1 COM1: low latency not supported by this port")});
    WriteToPort(QByteArray("ok\0k", 4));
    EXPECT_EQ(ReadWhenWaiting(4), QByteArray("ok\0k", 4));
}

TEST_F(RsCommTest, APortHeldByAnotherProgramIsInUseNotForbidden)
{
    RS_Comm other(directory_);  // another program's serial layer
    EXPECT_EQ(other.CommOpen(1, QStringLiteral("COM1"), kSettings), EBUSY);
    EXPECT_EQ(other.LastOpenError.number, EBUSY);
    EXPECT_EQ(other.LastOpenErrorPort, 1);
    QString text;
    other.CommGetErrorText(text);
    EXPECT_FALSE(text.contains(QStringLiteral("ermission"))) << text.toStdString();
    // the clean-up after the failed open keeps the open's own error apart
    other.CommSetLine(1, RS_Comm::Dtr, 0);
    EXPECT_EQ(other.LastOpenError.number, EBUSY);
}

TEST_F(RsCommTest, PurgeDiscardsWhatWaitsAndKeepsWhatComesAfter)
{
    const QByteArray stale("stale bytes");
    WriteToPort(stale);
    // until the terminal holds them (no events run, so the port has not read them yet)
    QDeadlineTimer deadline(5000);
    int waiting = 0;
    while (waiting < stale.size() && !deadline.hasExpired()) {
        if (::ioctl(slave_, FIONREAD, &waiting) != 0)
            break;
        if (waiting < stale.size())
            ::usleep(1000);
    }
    ASSERT_EQ(waiting, stale.size());
    EXPECT_EQ(comm_.CommPurgeInput(1), 0);
    WriteToPort("answer");
    EXPECT_EQ(ReadWhenWaiting(1), QByteArray("answer"));
}

TEST_F(RsCommTest, BadSettingsStringIsReportedByItsStep)
{
    comm_.CommClose(1);
    EXPECT_NE(comm_.CommOpen(1, QStringLiteral("COM1"), QStringLiteral("baud=fast")), 0);
    EXPECT_EQ(comm_.LastCommError.routine, QStringLiteral("CommOpen (BuildCommDCB)"));
}

TEST_F(RsCommTest, ClosingAPortThatWasNeverOpenedIsFine)
{
    EXPECT_EQ(comm_.CommClose(7), 0);
    EXPECT_EQ(comm_.CommClose(1), 0);
    EXPECT_EQ(comm_.CommClose(1), 0);
    EXPECT_EQ(comm_.CommClose(300), 0);
}

TEST_F(RsCommTest, ReadReturnsAtOnceWhenNothingWaits)
{
    QByteArray data("stale");
    EXPECT_EQ(comm_.CommRead(1, data, 1), 0);
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(RsCommTest, ReadTakesEverythingWaitingUpToTheBuffer)
{
    QByteArray block(300, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i);
    WriteToPort(block);
    EXPECT_EQ(ReadWhenWaiting(1), block);

    QByteArray big(1500, 'x');
    WriteToPort(big);
    const QByteArray first = ReadWhenWaiting(1);
    EXPECT_EQ(first.size(), 1024);
    const QByteArray rest = ReadWhenWaiting(1);
    EXPECT_EQ(rest.size(), 476);
}

TEST_F(RsCommTest, WriteSendsNulBytesUnchanged)
{
    const QByteArray data = QByteArray::fromHex("400001004300ff00");
    EXPECT_EQ(comm_.CommWrite(1, data), data.size());
    EXPECT_EQ(ReadFromMaster(data.size()), data);
}

TEST_F(RsCommTest, LineCallsOnAPseudoTerminalFailWithALabel)
{
    // A pseudo-terminal has no modem lines; the failure must be reported, not thrown.
    const int result = comm_.CommSetLine(1, RS_Comm::Dtr, 1);
    if (result != 0) {
        EXPECT_EQ(comm_.LastCommError.routine, QStringLiteral("CommSetLine (EscapeCommFunction)"));
    }
    EXPECT_NE(comm_.CommSetLine(9, RS_Comm::Rts, 1), 0);
}

TEST_F(RsCommTest, AVanishedPortMakesTheReadFail)
{
    ::close(master_);
    master_ = -1;
    ::close(slave_);
    slave_ = ::open("/dev/null", O_RDONLY);
    int result = 0;
    QDeadlineTimer deadline(5000);
    while (result == 0 && !deadline.hasExpired()) {
        comm_.WaitForData(1, 200);
        QByteArray data;
        result = comm_.CommRead(1, data, 1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(comm_.LastCommError.routine, QStringLiteral("CommRead (ClearCommError)"));
}

TEST_F(RsCommTest, PortNumbersFollowTheDirectory)
{
    EXPECT_TRUE(directory_.PortExists(1));
    EXPECT_FALSE(directory_.PortExists(2));
    EXPECT_FALSE(directory_.PortExists(0));
    EXPECT_EQ(directory_.ResolveName(QStringLiteral("COM1")), path_);
    EXPECT_EQ(directory_.NumberOf(path_), 1);
}

}  // namespace
