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

struct DeleteOutcome {
    bool recordsSent = false, spectraSent = false;  // NZ, NS went out
    bool keptUnarchived = false;  // a deletion was not sent: the archive lacks items the probe holds
    bool probeChanged = false;    // another probe answered: nothing was deleted, and it was said
};

// Asks before deleting the probe's records (NZ) and then its spectra (NS),
// refreshing the counts after each step that succeeded.
// - With the data directory, a deletion of items the archive does not hold
//   names their count and asks again: confirmLoss, else the frontend's
//   yes/no question (whose default is no). A blanket yes must not answer it.
// - Before each deletion the probe's serial is read again: when another
//   probe answers now (swapped behind the open port), the user is told
//   naming both, and nothing is deleted or asked further. A probe that does
//   not answer gets no deletion either.
DeleteOutcome DeleteProbeData(ProbeLink& link, const DataDirectory* data = nullptr,
                              const std::function<bool(const QString&)>& confirmLoss = {});

// Shows the record and spectrum counts of the last D reply in the main window.
void ShowProbeCounts(ProbeLink& link);

}  // namespace kestrel
