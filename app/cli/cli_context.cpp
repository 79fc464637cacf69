/*
 * Implements the state that every command shares. The constructor sends the serial layer's latency
 * lines to the front end's trace. OnLink runs a probe command on the link engine's thread while a
 * local event loop keeps this thread's events running. The simulator and search helpers print
 * their reasons on standard error. Fail and PrintLine write through TerminalText, and Fail returns
 * kFailed so a caller can return its result directly.
 */
#include "cli_context.h"

#include "protocol/port_detection.h"
#include "link/port_problems.h"

#include <QEventLoop>

#include <cstdio>

namespace kestrel::cli {

CliContext::CliContext(bool verbose) : frontend(verbose)
{
    QObject::connect(&comm, &RS_Comm::latencyReported, &comm,
                     [this](int, const QString& line) { frontend.traceLine(line); });
}

int CliContext::OnLink(LinkRequest kind, const std::function<int()>& command)
{
    // The engine is made only on the first probe command and is then kept for later ones, so a
    // command that never speaks to the probe starts no engine.
    if (!engine_)
        engine_ = std::make_unique<LinkEngine>(link);
    QEventLoop waiting;
    int code = kFailed;
    const bool posted = engine_->Post<int>(kind, [&command](ProbeLink&) { return command(); },
                                           [&](int result) {
                                               code = result;
                                               waiting.quit();
                                           });
    // If Post refuses the request, neither lambda will run and waiting.exec() would never be told
    // to quit, so the refusal must return before the loop starts.
    if (!posted)
        return Fail(QStringLiteral("the probe link has stopped"));
    // Returns once the completion lambda has stored the command's result in code and called quit.
    waiting.exec();
    return code;
}

bool CliContext::StartSimulator(const QString& preset)
{
    simulator = std::make_unique<SimulatorProcess>();
    if (!simulator->Start(preset)) {
        std::fprintf(stderr, "kestrelgauge-cli: %s\n", simulator->ErrorText().toLocal8Bit().constData());
        return false;
    }
    directory.addExplicitPath(simulator->TerminalPath());
    return true;
}

bool CliContext::FindProbe()
{
    RedetectProbe(link);
    if (state.ProbeFound == 1)
        return true;
    ReportHeldPorts();
    std::fprintf(stderr, "kestrelgauge-cli: no probe answers on %d serial port(s)\n", state.ComPortCount);
    return false;
}

// The search's own console says why only with --verbose; a port the user
// named and another program holds is worth saying anyway.
void CliContext::ReportHeldPorts() const
{
    for (const QString& port : HeldNamedPorts(comm, directory))
        Fail(PortInUseText(port));
}

int Fail(const QString& reason)
{
    std::fprintf(stderr, "kestrelgauge-cli: %s\n", TerminalText(reason).toLocal8Bit().constData());
    return kFailed;
}

void PrintLine(const QString& text)
{
    std::fputs(TerminalText(text).toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace kestrel::cli
