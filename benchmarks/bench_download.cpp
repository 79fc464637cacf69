// Download rate against the simulated probe at the real line speed (--pace),
// as a fraction of the wire limit: the bytes of each request and reply at
// 10 bits a byte, plus the fixed pauses the protocol prescribes after each
// spectrum (80 ms) or spectrum block (75 ms). Two rows put the probe behind a
// USB adapter (--adapter-latency) whose latency timer is 16 ms, as common
// chips come, or 1 ms, as a port gets once its driver granted low latency.
#include "acquisition/download.h"
#include "protocol/port_detection.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "link/simulator_process.h"
#include "protocol/command_table.h"
#include "protocol/framing.h"
#include "protocol/link_engine.h"
#include "protocol/owner_frontend.h"
#include "protocol/models.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/quiet_frontend.h"
#include "shell/text_helpers.h"
#include "store/probe_store.h"

#include "bench_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

// Reads every phase it is asked about and times the reading loops.
class TimingFrontend : public QuietFrontend {
public:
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
    double pauseMs;  // the protocol's fixed pause after each exchange of the loop
    const char* target;
    // The probe behind a USB adapter whose latency timer is this many ms; 0: a plain line.
    int adapterLatencyMs = 0;
    // The whole download as one request of a link engine, on its thread.
    bool onEngine = false;
    // And its front end on this (the owner's) thread, reached as the
    // desktop reaches its windows.
    bool throughOwner = false;
};

// What one read of the loop puts on the line, taken from the request frames
// and reply lengths the link itself uses for the probe the simulator plays.
struct ReadCost {
    int requestBytes = 0;
    int replyBytes = 0;
    int itemsPerRead = 1;
    int32_t baud = 0;
};

ReadCost CostOfOneRead(ApplicationState state, DownloadPhase phase)
{
    const bool records = phase == DownloadPhase::Records;
    state.RecordNumber = state.SpectrumNumber = state.BlockNumber = 1;  // block 0 is the live spectrum
    const PreparedCommand command = PrepareCommand(records ? QStringLiteral("Z") : QStringLiteral("S"), state);
    ReadCost cost;
    cost.requestBytes = int(ProtectFrame(BuildFrame(command.body, command.twoByteLength), state.BaudRate).size());
    cost.replyBytes = command.expectedReplyLength;
    cost.baud = state.BaudRate;
    if (ModelOf(state).sdBlocks)
        cost.itemsPerRead = int(records ? state.RecordBlock.size() : state.SpectrumBlock.size());
    return cost;
}

// Items per second the line allows: every byte at 10 bits (8N1), plus the pause.
double WireLimitPerSecond(const ReadCost& cost, double pauseMs)
{
    const double msPerRead = (cost.requestBytes + cost.replyBytes) * 10.0 * 1000.0 / cost.baud + pauseMs;
    return cost.itemsPerRead * 1000.0 / msPerRead;
}

struct Measurement {
    double rate = -1;   // items per second of the reading loop; -1 when the download failed
    double limit = 0;   // items per second the wire allows
    ReadCost cost;
};

Measurement FindAndRead(ProbeLink& link, TimingFrontend& frontend, const DataDirectory& data, const Scenario& s);

Measurement Measure(const Scenario& s)
{
    Measurement m;
    QTemporaryDir dir;
    DataDirectory data(dir.path());
    data.EnsureWorkingDirectories();
    SimulatorProcess sim;
    const QString count = QString::number(s.items);
    QStringList args{QStringLiteral("--pace"), QStringLiteral("--records"), s.phase == DownloadPhase::Records ? count : QStringLiteral("0"),
                     QStringLiteral("--spectra"), s.phase == DownloadPhase::Spectra ? count : QStringLiteral("0")};
    if (s.adapterLatencyMs > 0)
        args << QStringLiteral("--adapter-latency") << QString::number(s.adapterLatencyMs);
    if (!sim.Start(QString::fromLatin1(s.preset), args, QStringLiteral(KESTREL_SIM_PATH))) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.ErrorText()));
        return m;
    }
    ApplicationState state;
    TimingFrontend frontend;
    frontend.wanted = s.phase;
    PortDirectory directory;
    directory.setIncludeSystemPorts(false);
    directory.addExplicitPath(sim.TerminalPath());
    RS_Comm comm(directory);
    OwnerFrontend owner(frontend);
    ProbeLink link(state, s.throughOwner ? static_cast<Frontend&>(owner) : frontend, comm, directory);
    if (!s.onEngine)
        return FindAndRead(link, frontend, data, s);
    LinkEngine engine(link);
    owner.SetEngine(&engine);
    std::optional<Measurement> measured;
    QEventLoop waiting;
    engine.Post<Measurement>(
        LinkRequest::Download, [&](ProbeLink& engineLink) { return FindAndRead(engineLink, frontend, data, s); },
        [&](Measurement result) {
            measured = result;
            waiting.quit();
        });
    waiting.exec();
    return measured.value_or(Measurement{});
}

Measurement FindAndRead(ProbeLink& link, TimingFrontend& frontend, const DataDirectory& data, const Scenario& s)
{
    Measurement m;
    ApplicationState& state = link.state();
    RedetectProbe(link);
    link.ProbeCommand(QStringLiteral("V"));
    m.cost = CostOfOneRead(state, s.phase);
    m.limit = WireLimitPerSecond(m.cost, s.pauseMs);
    state.ProbeList[1] = QString::fromLatin1(TrimTrailingNuls(state.ProbeSerial));
    ProbeStore store(state, link.frontend(), data);
    Downloader downloader(link, store, {});
    const DownloadOutcome outcome = downloader.DownloadProbeMemory();
    const int stored = s.phase == DownloadPhase::Records ? outcome.recordsStored : outcome.spectraStored;
    if (stored == s.items && frontend.loopMs > 0)
        m.rate = stored / (frontend.loopMs / 1000.0);
    else
        std::fprintf(stderr, "%s: %d of %d items stored\n", s.name, stored, s.items);
    return m;
}

void PrintMeasurement(const Scenario& s, const Measurement& m)
{
    const std::string figure = Format("%s download, %s (paced)", s.phase == DownloadPhase::Records ? "records" : "spectra", s.name);
    if (m.rate < 0) {
        PrintRow(figure, Failed(), s.target);
        return;
    }
    const std::string ratio = Format("%.1f %% of %.1f items/s (%d + %d bytes a read%s)", 100.0 * m.rate / m.limit, m.limit,
                                     m.cost.requestBytes, m.cost.replyBytes,
                                     s.pauseMs > 0 ? Format(", %.0f ms pause", s.pauseMs).c_str() : "");
    PrintRow(figure, Format("%.1f items/s", m.rate), s.target, ratio);
}

// The first database a process opens loads the SQL driver and its library,
// some 40 ms here, inside the first download's loop only. Loaded beforehand,
// every scenario times the same work: reading and storing.
void LoadSqlDriver()
{
    const QString name = QStringLiteral("bench-warm-up");
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LoadSqlDriver();
    // Enough items that the one-off work of a download (creating the database
    // file and its first commit, 10 to 60 ms) weighs like it does in a real
    // download of a probe's memory, not like a per cent of every exchange.
    const Scenario scenarios[] = {
        {"single reads at 19200", "kavor", DownloadPhase::Records, 1000, 0, "≥ 98 %"},
        {"SD blocks of 16 at 115200", "meltika-sd", DownloadPhase::Records, 4800, 0, "≥ 98 %"},
        {"single reads at 19200", "kavor", DownloadPhase::Spectra, 30, 80, kNone.c_str()},
        {"SD blocks of 5 at 115200", "meltika-sd", DownloadPhase::Spectra, 100, 75, kNone.c_str()},
        // A USB adapter's latency timer: 16 ms as common chips come, 1 ms
        // once the driver granted low latency.
        {"single reads at 19200 through a USB adapter, 16 ms latency", "kavor", DownloadPhase::Records, 1000, 0, kNone.c_str(), 16},
        {"single reads at 19200 through a USB adapter, 1 ms latency (low latency granted)", "kavor", DownloadPhase::Records, 1000, 0,
         kNone.c_str(), 1},
        // The same downloads as requests of a link engine, on its own thread.
        {"single reads at 19200, on the link engine's thread", "kavor", DownloadPhase::Records, 1000, 0, "≥ 98 %", 0, true},
        {"SD blocks of 16 at 115200, on the link engine's thread", "meltika-sd", DownloadPhase::Records, 4800, 0, "≥ 98 %", 0,
         true},
        // As the desktop runs them: every notification and question crosses
        // to the owner's thread, which runs its own event loop.
        {"single reads at 19200, on the link engine's thread, windows on the owner's", "kavor", DownloadPhase::Records,
         1000, 0, "≥ 98 %", 0, true, true},
        {"SD blocks of 16 at 115200, on the link engine's thread, windows on the owner's", "meltika-sd",
         DownloadPhase::Records, 4800, 0, "≥ 98 %", 0, true, true},
    };
    bool ok = true;
    for (const Scenario& s : scenarios) {
        const Measurement m = Measure(s);
        PrintMeasurement(s, m);
        ok = ok && m.rate > 0;
    }
    return ok ? 0 : 1;
}
