#pragma once
// The probe-data buttons of the main window's bottom panel.

#include <QString>
#include <functional>

namespace kestrel {

class ProbeLink;
class DataDirectory;
struct ApplicationState;
class Frontend;

// The first steps of "read records from the probe": the link is marked busy
// and the working copy of the probe's memory is deleted; when there was one,
// the service login ends and the history views are emptied. The download
// (Downloader::DownloadProbeMemory) follows and clears LinkBusy at its end.
// What the working copy holds that the archive lacks is archived before the
// copy goes; when that fails, the user is told, the copy stays, the link is
// free again and the result is false: no download may follow.
bool PrepareReadingOfRecords(ApplicationState& state, Frontend& frontend, const DataDirectory& data);

// Adds what the working copy at `path` holds and the data directory's
// archive lacks (nothing when there is no such file). False, with the
// message shown, when it cannot be archived.
bool ArchiveWorkingCopy(const ApplicationState& state, Frontend& frontend, const DataDirectory& data,
                        const QString& path);

// Asks before deleting the probe's records (NZ) and then its spectra (NS),
// refreshing the counts after each step that succeeded. Before each
// deletion the probe's serial is read again: when another probe answers now
// (swapped behind the open port), the user is told naming both, nothing is
// deleted or asked further, and the result is false.
bool DeleteProbeData(ProbeLink& link);

// Shows the record and spectrum counts of the last D reply in the main window.
void ShowProbeCounts(ProbeLink& link);

}  // namespace kestrel
