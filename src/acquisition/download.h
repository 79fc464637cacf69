#pragma once
// Copies everything the probe has stored into the probe database: records
// first, then spectra, each phase confirmed by the user. Single-read probes
// answer one item per command, SD-card probes whole blocks.

#include <QString>
#include <functional>

namespace kestrel {

class ProbeLink;
class ProbeStore;
struct ApplicationState;
class Frontend;

struct DownloadOutcome {
    bool probeAnswered = false;   // V and D came back
    int recordsStored = 0;
    int spectraStored = 0;
    bool readFailed = false;      // a read failed twice: the loop was aborted
    bool cancelled = false;       // the user (or a failed database creation) stopped a loop
};

class Downloader {
public:
    // refreshViews runs at the end: the record history and the spectrum list
    // are loaded again from the new data.
    Downloader(ProbeLink& link, ProbeStore& store, std::function<void()> refreshViews);

    DownloadOutcome DownloadProbeMemory();

private:
    bool StartDownload();
    void RecordsPhase();
    void SpectraPhase();
    void SingleReadRecords(int count);
    bool SdCardRecords(int count);
    void SingleReadSpectra(int count);
    bool SdCardSpectra(int count);
    void EndDownload(bool refresh);

    bool Send(const char* code);
    bool SendTwice(const char* code);
    bool AskToRead(int captionString, int count, double firstTime, double lastTime);
    void BeginLoop();
    bool LoopStep(int done, int total);
    void AbortLoop();
    void ShowItemProgress(int textString, int number, int count);
    void NotCommunicating();
    bool CancelRequested();

    ProbeLink& link_;
    ApplicationState& s_;
    Frontend& fe_;
    ProbeStore& store_;
    std::function<void()> refreshViews_;
    DownloadOutcome outcome_;
    bool endNow_ = false;
};

// The probe classes of a download.
bool IsSingleReadProbe(const ApplicationState& state);
// Rounded half to even, between 0 and 100.
int ProgressPercent(int done, int total);

}  // namespace kestrel
