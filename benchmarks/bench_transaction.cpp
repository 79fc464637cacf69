// Host cost of the command transaction against the simulated probe (no pacing):
// wall time per D exchange, and the CPU burnt while a command waits out its
// 0.9 s timeout with no reply (the link must sleep, not spin).
#include "protocol/port_detection.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "link/simulator_process.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/quiet_frontend.h"

#include "bench_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
        + usage.ru_stime.tv_usec / 1e3;
}

struct Session {
    ApplicationState state;
    QuietFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
    SimulatorProcess sim;

    bool Open(const QString& preset, const QStringList& simArgs)
    {
        if (!sim.Start(preset, simArgs, QStringLiteral(KESTREL_SIM_PATH))) {
            std::fprintf(stderr, "%s\n", qPrintable(sim.ErrorText()));
            return false;
        }
        directory.setIncludeSystemPorts(false);
        directory.addExplicitPath(sim.TerminalPath());
        RedetectProbe(link);
        return state.ProbeFound == 1;
    }
};

double MedianDMs(const QString& preset, int rounds)
{
    Session session;
    if (!session.Open(preset, {}))
        return -1;
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        session.link.ProbeCommand(QStringLiteral("D"));
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (session.state.CommandOk != 1)
            return -1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double CpuDuringTimeoutMs()
{
    Session session;
    // request 1 is the search's C; request 2 gets no reply
    if (!session.Open(QStringLiteral("kavor"), {QStringLiteral("--fault"), QStringLiteral("noreply:2")}))
        return -1;
    const double before = CpuMs();
    session.link.ProbeCommand(QStringLiteral("D"));
    return CpuMs() - before;
}

std::string Milliseconds(double ms)
{
    return ms < 0 ? Failed() : Format("%.3f ms", ms);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double d19200 = MedianDMs(QStringLiteral("kavor"), 400);
    const double d115200 = MedianDMs(QStringLiteral("meltika-sd"), 400);
    const double idle = CpuDuringTimeoutMs();
    // Host cost only: the simulator answers at once, so the wire is not part of it.
    PrintRow("D transaction, median host time, 19200 (no pacing)", Milliseconds(d19200), "< 0.5 ms");
    PrintRow("D transaction, median host time, 115200 (no pacing)", Milliseconds(d115200), "< 0.5 ms");
    PrintRow("CPU while a command waits out its 0.9 s timeout", Milliseconds(idle), "< 10 ms");
    const bool ok = d19200 >= 0 && d115200 >= 0 && idle >= 0;
    return ok ? 0 : 1;
}

