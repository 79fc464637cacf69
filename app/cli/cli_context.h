#pragma once
// What every command of the command line shares: the state, the link and,
// when asked for, the simulated probe.

#include "cli_frontend.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "link/simulator_process.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"

#include <QCommandLineParser>
#include <memory>

namespace kestrel::archive {
class Archive;
struct TimeRange;
}
namespace kestrel::monitor {
struct MonitorConfig;
class MonitorLog;
}

#include "monitor/reading_sink.h"

namespace kestrel::cli {

// 3: a download read and stored everything, but the archive could not be written.
enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2, kArchiveFailed = 3 };

struct CliContext {
    explicit CliContext(bool verbose);

    ApplicationState state;
    CliFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};

private:
    // Made by the first command that speaks to the probe; gone before the link.
    std::unique_ptr<LinkEngine> engine_;

public:
    std::unique_ptr<SimulatorProcess> simulator;
    QString dataDir;

    // Runs a command that speaks to the probe as one request of the link's
    // engine: the link, its state and the front end are used on the engine's
    // thread only, while this thread keeps its events (the stop signals)
    // running. Returns the command's exit code.
    int OnLink(LinkRequest kind, const std::function<int()>& command);

    // Starts the simulated probe and puts its terminal first in the directory.
    bool StartSimulator(const QString& preset);
    // Searches for the probe; prints the reason on standard error when none answers.
    bool FindProbe();
    // After a search that found no probe: names each --port another program holds.
    void ReportHeldPorts() const;
};

int Fail(const QString& reason);
void PrintLine(const QString& text);

int RunDetect(CliContext& ctx, const QCommandLineParser& args);
int RunLive(CliContext& ctx, const QCommandLineParser& args);
int RunCommand(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunMainJob(CliContext& ctx, const QCommandLineParser& args);
int RunDownload(CliContext& ctx, const QCommandLineParser& args);
int RunHistory(CliContext& ctx, const QCommandLineParser& args);
int RunExport(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunDelete(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunSettings(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunServiceParams(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunClock(CliContext& ctx, const QCommandLineParser& args);
int RunUpgrade(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunMonitor(CliContext& ctx, const QCommandLineParser& args);
int PrintMonitorStatus(const QString& dataDir, bool json);

// The archive of the data directory; reading commands (create false) never
// make one that is not there. False after saying why.
bool OpenArchive(const CliContext& ctx, archive::Archive& archive, bool create);
// --from / --to; false (after saying why) for a text that is no ISO 8601 date.
bool ReadRange(const QCommandLineParser& args, archive::TimeRange* range);
// The sinks of the monitor's readings (the broker); problem says why none
// could be made when one was asked for.
monitor::ReadingSinkFactory MonitorSinks(monitor::MonitorConfig& config, const QCommandLineParser& args,
                                         monitor::MonitorLog& log, QString* problem);
int RunArchive(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunPlot(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunReport(CliContext& ctx, const QCommandLineParser& args);
int RunReportVerify(CliContext& ctx, const QStringList& positional);
int RunMeasurement(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);
int RunCalibration(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional);

}  // namespace kestrel::cli
