// The probe search over real pseudo-terminals.
#include "support/recording_frontend.h"
#include "support/sim_process.h"

#include "protocol/port_detection.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

struct SearchFixture {
    SearchFixture() { directory.setIncludeSystemPorts(false); state.LanguageIndex = 1; }
    ApplicationState state;
    RecordingFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
};

// A serial device on which nobody answers.
struct DeadPort {
    DeadPort()
    {
        char name[256] = {};
        openpty(&master, &slave, name, nullptr, nullptr);
        path = QString::fromLocal8Bit(name);
    }
    ~DeadPort()
    {
        ::close(master);
        ::close(slave);
    }
    int master = -1;
    int slave = -1;
    QString path;
};

TEST(PortDetection, NoPortsMeansNoProbeAndAnEmptyConsole)
{
    SearchFixture f;
    f.frontend.console = QStringLiteral("old text");
    RedetectProbe(f.link);
    EXPECT_EQ(f.state.ProbeFound, 0);
    EXPECT_TRUE(f.frontend.console.isEmpty());
    EXPECT_EQ(f.state.ComPortCount, 0);
    // the displays were reset for the search
    EXPECT_EQ(f.frontend.fields.value(ProbeField::Serial), QStringLiteral("?"));
    EXPECT_EQ(f.frontend.fields.value(ProbeField::RnNow), QStringLiteral("-"));
    EXPECT_EQ(f.frontend.fields.value(ProbeField::TemperatureCaption), QStringLiteral("Current temperature:"));
    EXPECT_TRUE(f.frontend.fields.value(ProbeField::RecordCountCaption).startsWith(QStringLiteral("Number of records :")));
}

TEST(PortDetection, SkipsASilentPortAndFindsTheProbeAtItsSpeed)
{
    DeadPort dead;
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd")});
    ASSERT_TRUE(sim.started());
    SearchFixture f;
    f.directory.addExplicitPath(dead.path);
    f.directory.addExplicitPath(sim.ptyPath());

    EXPECT_EQ(DetectProbePort(f.link), 1);
    EXPECT_EQ(f.state.ComPortList, (QVector<uint8_t>{1, 2}));
    EXPECT_EQ(f.state.ComPort, 2);
    EXPECT_EQ(f.state.BaudRate, 115200);
    const QString console = f.frontend.console;
    const qsizetype second = console.indexOf(QStringLiteral("Com Port 2 Exists"));
    ASSERT_GT(second, 0);
    EXPECT_TRUE(console.startsWith(QStringLiteral("Com Port 1 Exists\r\n")));
    EXPECT_EQ(console.left(second).count(QStringLiteral("Code of device.")), 4);
    EXPECT_EQ(console.mid(second).count(QStringLiteral("Code of device.")), 3);
    EXPECT_EQ(console.count(QStringLiteral("CRC Ok!")), 1);
}

TEST(PortDetection, ASecondTryAtTheSameSpeedFindsAProbeThatMissedTheFirst)
{
    // request 1 is the first C at 19200; it goes unanswered
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--fault"), QStringLiteral("noreply:1")});
    ASSERT_TRUE(sim.started());
    SearchFixture f;
    f.directory.addExplicitPath(sim.ptyPath());
    RedetectProbe(f.link);
    EXPECT_EQ(f.state.ProbeFound, 1);
    EXPECT_EQ(f.state.BaudRate, 19200);
    EXPECT_EQ(f.frontend.console.count(QStringLiteral("Code of device.")), 2);
}

// A chatty instrument on the first port streams bytes into every try: at
// 115200 they fail their check, which must give the port up rather than
// start another search from inside this one.
TEST(PortDetection, AProbeBehindAChattyPortIsFoundAndTheChattyPortLetGo)
{
    SimProcess chatty({QStringLiteral("--chatty")});
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd")});
    ASSERT_TRUE(chatty.started());
    ASSERT_TRUE(sim.started());
    SearchFixture f;
    f.directory.addExplicitPath(chatty.ptyPath());
    f.directory.addExplicitPath(sim.ptyPath());

    RedetectProbe(f.link);
    EXPECT_EQ(f.state.ProbeFound, 1);
    EXPECT_EQ(f.state.ComPort, 2);
    EXPECT_EQ(f.state.BaudRate, 115200);
    const QString console = f.frontend.console;
    const qsizetype second = console.indexOf(QStringLiteral("Com Port 2 Exists"));
    ASSERT_GT(second, 0);
    EXPECT_EQ(console.count(QStringLiteral("Com Port 1 Exists")), 1);
    EXPECT_EQ(console.left(second).count(QStringLiteral("Code of device.")), 4);
    EXPECT_FALSE(f.comm.IsOpen(1));
    EXPECT_TRUE(f.comm.IsOpen(2));
    EXPECT_FALSE(f.link.InUse());
}

TEST(PortDetection, ASearchAskedForDuringAnExchangeLeavesTheProbeFound)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(sim.started());
    SearchFixture f;
    f.directory.addExplicitPath(sim.ptyPath());
    RedetectProbe(f.link);
    ASSERT_EQ(f.state.ProbeFound, 1);
    f.frontend.console.clear();
    // an event that runs while the link waits asks for a search
    bool asked = false;
    QTimer::singleShot(0, [&] {
        RedetectProbe(f.link);
        asked = true;
    });
    f.link.ProbeCommand(QStringLiteral("D"));
    EXPECT_TRUE(asked);
    EXPECT_EQ(f.state.ProbeFound, 1);
    EXPECT_EQ(f.frontend.console.count(QStringLiteral("Com Port 1 Exists")), 0);
}

}  // namespace
