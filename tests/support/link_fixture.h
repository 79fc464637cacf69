#pragma once
// A program-side link to a freshly started simulated probe: the real
// QSerialPort on the simulator's pseudo-terminal, nothing else on the list.

#include "protocol/port_detection.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "support/recording_frontend.h"
#include "support/sim_process.h"

#include <memory>

namespace kestrel::test {

// The simulator's terminal alone on the port list, English texts.
inline void UseOnlySimulator(const SimProcess& sim, PortDirectory& directory, ApplicationState& state)
{
    directory.setIncludeSystemPorts(false);
    if (sim.started())
        directory.addExplicitPath(sim.ptyPath());
    state.LanguageIndex = 1;
}

// For fixtures with a front end of their own: the probe searched for on the
// simulator's terminal alone. False when the simulator did not start or the
// probe was not found.
inline bool FindSimulatedProbe(const SimProcess& sim, PortDirectory& directory, ApplicationState& state,
                               ProbeLink& link)
{
    if (!sim.started())
        return false;
    UseOnlySimulator(sim, directory, state);
    RedetectProbe(link);
    return state.ProbeFound == 1;
}

struct LinkFixture {
    explicit LinkFixture(const QStringList& simArgs) : sim(simArgs) { UseOnlySimulator(sim, directory, state); }
    ~LinkFixture() { comm.CommClose(state.ComPort); }

    bool Detect()
    {
        RedetectProbe(link);
        return state.ProbeFound == 1;
    }
    // Sends a command and returns whether the probe accepted it.
    bool Send(const QString& code)
    {
        link.ProbeCommand(code);
        return state.CommandOk == 1;
    }

    SimProcess sim;
    ApplicationState state;
    RecordingFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
};

inline QStringList Preset(const QString& preset, QStringList more = {})
{
    return QStringList{QStringLiteral("--preset"), preset} + more;
}

}  // namespace kestrel::test
