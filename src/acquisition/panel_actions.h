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
void PrepareReadingOfRecords(ApplicationState& state, Frontend& frontend, const DataDirectory& data);

struct DeleteOutcome {
    bool recordsSent = false, spectraSent = false;  // NZ, NS went out
    bool keptUnarchived = false;  // a deletion was not sent: the archive lacks items the probe holds
};

// Asks before deleting the probe's records (NZ) and then its spectra (NS),
// refreshing the counts after each step that succeeded. With the data
// directory, a deletion of items the archive does not hold names their
// count and asks again: confirmLoss, else the frontend's yes/no question
// (whose default is no). A blanket yes must not answer it.
DeleteOutcome DeleteProbeData(ProbeLink& link, const DataDirectory* data = nullptr,
                              const std::function<bool(const QString&)>& confirmLoss = {});

// Shows the record and spectrum counts of the last D reply in the main window.
void ShowProbeCounts(ProbeLink& link);

}  // namespace kestrel
