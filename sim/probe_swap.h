#pragma once
// Another probe behind the same open terminal, as when probes are swapped on
// an adapter cable without a hang-up: the program's port stays open while a
// probe with another serial and a memory of its own starts to answer.
//   swap SERIAL [AFTER [RECORDS SPECTRA]]
// AFTER more requests are still answered by the probe there now (0: the swap
// is at once); the new probe holds RECORDS records and SPECTRA spectra
// (default: as many as the first was started with), measured with the next
// seed.

#include "sim_options.h"

#include <QString>
#include <optional>

namespace kestrel::sim {

struct ProbeSwap {
    int afterRequests = 0;
    SimOptions newProbe;
};

// The swap a control line asks for, given the options the simulator was
// started with; nothing, with *error set, for a line that is no valid swap.
std::optional<ProbeSwap> ParseProbeSwap(const QString& line, const SimOptions& started, QString* error);

}  // namespace kestrel::sim
