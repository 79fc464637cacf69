// The live cycle when the probe's port disappears and comes back under the
// same name, as a USB probe unplugged and plugged in again does: the failed
// read, the no-probe reset while it is away, and the search that finds it
// again. Ticks are called directly, as in the other live cycle tests.
#include "support/qt_printers.h"
#include "support/recording_frontend.h"
#include "support/sim_process.h"

#include "acquisition/live_cycle.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "store/probe_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

class ReplugFrontend : public RecordingFrontend {
public:
    void clearDataViews() override { ++viewClears; }
    int viewClears = 0;
};

class LiveCycleRecovery : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(data.EnsureWorkingDirectories().isEmpty());
        portPath = temp.filePath(QStringLiteral("probe"));
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--preset"), QString::fromLatin1(GetParam()),
                                                       QStringLiteral("--serial"), QStringLiteral("PLUG7"),
                                                       QStringLiteral("--link"), portPath});
        ASSERT_TRUE(sim->started());
        directory.setIncludeSystemPorts(false);
        directory.addExplicitPath(portPath);
        state.LanguageIndex = 1;
    }
    void TearDown() override { comm.CommClose(state.ComPort); }

    void TickOnce()
    {
        cycle.Tick();
        cycle.StopTimer();
    }
    void Control(const QString& line)
    {
        QString reply;
        ASSERT_TRUE(sim->control(line, &reply)) << reply.toStdString();
    }

    QTemporaryDir temp;
    DataDirectory data{temp.path()};
    QString portPath;
    std::unique_ptr<SimProcess> sim;
    ApplicationState state;
    ReplugFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
    int refreshes = 0;
    LiveCycle cycle{link, data, [this] { ++refreshes; }};
};

TEST_P(LiveCycleRecovery, ProbePluggedInAgainIsFoundAndReadAtItsPort)
{
    TickOnce();  // the search
    ASSERT_EQ(state.ProbeFound, 1);
    TickOnce();
    ASSERT_EQ(state.ProbeList[1], QStringLiteral("PLUG7"));
    const int16_t port = state.ComPort;
    const QString database = data.DatabaseDirectory() + QStringLiteral("/SN_PLUG7.MDB");
    QString error;
    ASSERT_TRUE(CreateProbeDatabase(database, &error)) << error.toStdString();

    Control(QStringLiteral("unplug"));
    TickOnce();  // the read on the port that went away fails
    EXPECT_EQ(state.ProbeFound, 0);
    for (int searching = 1; searching <= 3; ++searching)
        TickOnce();
    EXPECT_EQ(state.ProbeFound, 0);
    EXPECT_EQ(frontend.viewClears, 1);  // the no-probe reset on the third searching tick
    EXPECT_FALSE(QFile::exists(database));

    Control(QStringLiteral("plug"));
    TickOnce();  // the search opens the same name anew
    ASSERT_EQ(state.ProbeFound, 1);
    EXPECT_EQ(state.ComPort, port);
    const int refreshesBefore = refreshes;
    frontend.fields.clear();
    TickOnce();
    EXPECT_EQ(state.ProbeFound, 1);
    EXPECT_EQ(state.LinkLossCount, 0);
    EXPECT_EQ(refreshes, refreshesBefore + 1);
    EXPECT_TRUE(frontend.fields.contains(ProbeField::RnNow));
    EXPECT_NE(frontend.fields.value(ProbeField::RnNow), QStringLiteral(" - "));
    TickOnce();  // and it stays connected
    EXPECT_EQ(state.ProbeFound, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LiveCycleRecovery, ::testing::Values("kavor", "meltika-sd"),
                         [](const auto& info) { return std::string(info.param) == "kavor" ? "At19200" : "At115200"; });

}  // namespace
