#pragma once
// The control commands a test sends on standard input, one a line. Every
// command gets exactly one answer line, starting with "ok" or "error", so a
// test can wait for it instead of sleeping:
//   fault KIND [CODE|*] [COUNT]  KIND hits the next COUNT (1) requests with CODE (* any)
//   clear                        drops the faults still pending
//   state                        "ok records=N spectra=N mode=normal|bootloader baud=N"
//   measure RECORDS [SPECTRA]    the memory grows by that many newer items, then as state
//   vanish                       the terminal disappears, then "ok" and "vanished", then exit 0
//   unplug                       the terminal disappears, the probe stays: "ok" once it is gone
//                                (with --vanish-every it comes back after the down time)
//   plug                         the terminal comes back (at the link's path): "ok PATH"
//   counts                       "ok answered=N noreply=N ... vanished=N returned=N present=0|1"
//   swap SERIAL [AFTER [R S]]    another probe (serial SERIAL, R records, S spectra, the next seed)
//                                answers on the open terminal, after AFTER more requests (0: now)

#include "faults.h"
#include "probe_model.h"

#include <QString>

namespace kestrel::sim {

struct ControlTargets {
    FaultPlan& faults;
    ProbeModel& model;
};

// fault KIND [CODE|*] [COUNT] | clear | state | measure. (vanish, unplug, plug,
// counts and swap are the simulator's own.)
QString RunControlCommand(const QString& line, ControlTargets targets);

}  // namespace kestrel::sim
