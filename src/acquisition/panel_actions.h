#pragma once
// The probe-data buttons of the main window's bottom panel.

#include <functional>

namespace kestrel {

class ProbeLink;

// Asks before deleting the probe's records (NZ) and then its spectra (NS),
// refreshing the counts after each step that succeeded.
void DeleteProbeData(ProbeLink& link);

// Shows the record and spectrum counts of the last D reply in the main window.
void ShowProbeCounts(ProbeLink& link);

}  // namespace kestrel
