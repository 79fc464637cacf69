// Download rate against the simulated probe at the real line speed (--pace),
// as a fraction of the wire limit: the bytes of each request and reply at
// 10 bits a byte, plus the fixed pauses the protocol prescribes.
#include "acquisition/download.h"
#include "link/port_detection.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "link/simulator_process.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/frontend.h"
#include "shell/text_helpers.h"
#include "store/probe_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kestrel;

namespace {

// Reads every phase it is asked about and times the reading loops.
class TimingFrontend : public Frontend {
public:
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void showMessage(const QString&, MessageIcon, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    int askRecordsDialog(DownloadPhase phase, const QString&, const QString&, const QString&) override
    {
        return phase == wanted ? 1 : 2;
    }
    void showProgressWindow() override { loop.start(); }
    void closeProgressWindow() override
    {
        if (loop.isValid())
            loopMs = loop.nsecsElapsed() / 1e6;
        loop.invalidate();
    }
    DownloadPhase wanted = DownloadPhase::Records;
    QElapsedTimer loop;
    double loopMs = 0;
};

struct Scenario {
    const char* name;
    const char* preset;
    DownloadPhase phase;
    int items;
    int perExchange;       // items per command (1, or the SD block size)
    int requestBytes;      // on the wire
    int replyBytes;
    int baud;
    double pauseMs;        // after each exchange
};

double WireLimitMsPerExchange(const Scenario& s)
{
    return (s.requestBytes + s.replyBytes) * 10.0 * 1000.0 / s.baud + s.pauseMs;
}

// Items per second of the reading loop, or -1 when the download failed.
double MeasureRate(const Scenario& s)
{
    QTemporaryDir dir;
    DataDirectory data(dir.path());
    data.EnsureWorkingDirectories();
    SimulatorProcess sim;
    const QString count = QString::number(s.items);
    const QStringList args{QStringLiteral("--pace"), QStringLiteral("--records"), s.phase == DownloadPhase::Records ? count : QStringLiteral("0"),
                           QStringLiteral("--spectra"), s.phase == DownloadPhase::Spectra ? count : QStringLiteral("0")};
    if (!sim.Start(QString::fromLatin1(s.preset), args, QStringLiteral(KESTREL_SIM_PATH)))
        return -1;
    ApplicationState state;
    TimingFrontend frontend;
    frontend.wanted = s.phase;
    PortDirectory directory;
    directory.setIncludeSystemPorts(false);
    directory.addExplicitPath(sim.TerminalPath());
    RS_Comm comm(directory);
    ProbeLink link(state, frontend, comm, directory);
    RedetectProbe(link);
    link.ProbeCommand(QStringLiteral("V"));
    state.ProbeList[1] = QString::fromLatin1(TrimTrailingNuls(state.ProbeSerial));
    ProbeStore store(state, frontend, data);
    Downloader downloader(link, store, {});
    const DownloadOutcome outcome = downloader.DownloadProbeMemory();
    const int stored = s.phase == DownloadPhase::Records ? outcome.recordsStored : outcome.spectraStored;
    if (stored != s.items || frontend.loopMs <= 0)
        return -1;
    return stored / (frontend.loopMs / 1000.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Scenario scenarios[] = {
        {"records, single reads, 19200", "kavor", DownloadPhase::Records, 200, 1, 8, 34, 19200, 0},
        {"records, SD blocks of 16, 115200", "meltika-sd", DownloadPhase::Records, 1600, 16, 9, 516, 115200, 0},
        {"spectra, single reads, 19200", "kavor", DownloadPhase::Spectra, 30, 1, 8, 108, 19200, 80},
        {"spectra, SD blocks of 5, 115200", "meltika-sd", DownloadPhase::Spectra, 100, 5, 9, 516, 115200, 75},
    };
    std::printf("%-36s %12s %14s %9s %s\n", "download (paced)", "items/s", "wire limit/s", "ratio", "target");
    bool ok = true;
    for (const Scenario& s : scenarios) {
        const double rate = MeasureRate(s);
        const double limit = s.perExchange * 1000.0 / WireLimitMsPerExchange(s);
        const bool pauses = s.pauseMs > 0;
        std::printf("%-36s %12.1f %14.1f %8.1f%% %s\n", s.name, rate, limit, 100.0 * rate / limit,
                    pauses ? ">= 90 % (wire + pauses)" : ">= 90 %");
        ok = ok && rate > 0;
    }
    return ok ? 0 : 1;
}
