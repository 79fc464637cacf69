#pragma once
// Copies everything the probe has stored into the probe database: records
// first, then spectra, each phase confirmed by the user. Single-read probes
// answer one item per command, SD-card probes whole blocks.

#include "protocol/probe_reply.h"
#include "archive/archive.h"
#include "shell/application_state.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace kestrel::archive {
class Archive;
class ArchiveFeed;
}

namespace kestrel {

class ProbeLink;
class ProbeStore;
enum class MessageIcon;
class Frontend;

struct DownloadOutcome {
    bool probeAnswered = false;   // V and D came back
    int recordsStored = 0;        // rows committed to the database
    int spectraStored = 0;
    bool readFailed = false;      // a read failed twice: the loop was aborted
    bool cancelled = false;       // the user stopped a loop
    bool firstReadFailed = false; // a read before the Records dialog failed: that phase was not read
    bool sdCardUnreadable = false;  // the SD card refused a block: spectra were not (all) read
    bool storeFailed = false;     // a reply could not be stored (the file could not be created, written or committed)
    // Another probe answered at the end of a phase (a probe swapped behind
    // the open port): that phase's items were dropped and the download ended.
    bool probeChanged = false;
    QString probeSerial;          // the serial the download began with
    QString otherSerial;          // the serial that answered instead
    Failure storeFailure;         // the store's first such failure
    // Items stored whose time field held no time a probe clock gives (erased
    // flash, a record cut short): stored with their raw time, flagged.
    int recordsTimeInvalid = 0;
    int spectraTimeInvalid = 0;
    // The lasting archive beside the working copy: what was new to it, and
    // why it could not be written (the working copy's download goes on, but
    // the download is not complete).
    qint64 recordsArchived = 0;
    qint64 spectraArchived = 0;
    bool archiveFailed = false;
    Failure archiveFailure;
    // What the archive made of the items: new, known, conflicting, flagged.
    archive::AddCounts archivedRecords, archivedSpectra;
    // The probe clock's offset measured at the download, and the PC's then.
    std::optional<archive::ClockOffset> probeClock;
    int pcOffsetSeconds = 0;

    // Every phase the user chose was read and stored to its end, in the
    // working copy and in the archive.
    bool completed() const
    {
        return probeAnswered && !readFailed && !cancelled && !firstReadFailed && !sdCardUnreadable && !storeFailed
            && !probeChanged && !archiveFailed;
    }
};

// Each phase's items reach the archive only once the probe has told its
// serial again at the phase's end and it is still the one the download
// began with: a probe swapped behind the open port (an adapter cable, no
// hang-up) must not have its items archived under the first serial. When
// another probe answers, the phase's rows leave the working copy too, since
// which of them came from which probe cannot be told, nothing more is read,
// and the download fails naming both serials. A probe that does not answer
// then has given no sign of another: what was read is kept, as the working
// copy keeps it.
class Downloader {
public:
    // refreshViews runs at the end: the record history and the spectrum list
    // are loaded again from the new data. Every item stored also goes into
    // the lasting archive of the store's data directory; an archive that
    // cannot be written is reported on the link status line, the working
    // copy's download goes on, and at its end a message says the archive
    // was not written (archiveFailed: the download is not complete).
    Downloader(ProbeLink& link, ProbeStore& store, std::function<void()> refreshViews);
    // A download into the lasting archive alone (the monitor): no working
    // copy is written or deleted, no view refreshed, and the Records
    // dialogs are not shown: both phases are read whole. The archive must
    // be open; a failure to write it fails the download (storeFailed,
    // storeFailure) and recordsStored / spectraStored count the items written,
    // new or already archived.
    Downloader(ProbeLink& link, archive::Archive& archive);

    ~Downloader();

    DownloadOutcome DownloadProbeMemory();

private:
    bool StartDownload();
    void ReadProbeClock();
    void RunPhase(bool records);
    bool SameProbeAnswers();
    void DropPhase(bool records);
    void ArchivePhase();
    void RecordsPhase();
    void SpectraPhase();
    void SingleReadRecords(int count);
    bool SdCardRecords(int count);
    void SingleReadSpectra(int count);
    bool SdCardSpectra(int count);
    void EndDownload(bool refresh);

    ProbeReply Send(const char* code);
    // The second try's reply when the first failed.
    ProbeReply SendTwice(const char* code);
    bool AskToRead(int captionString, int count, double firstTime, double lastTime);
    void BeginLoop();
    bool LoopStep(int done, int total);
    void AbortLoop();
    void ShowItemProgress(int textString, int number, int count);
    void ShowRecordsRead(int number);
    void NotCommunicating();
    void Tell(const QString& text, MessageIcon icon);
    bool CancelRequested();
    bool StopRequested();
    bool Keep(bool stored);
    bool CommitReply();
    void ForgetUncommitted();
    void StoreWhileNextIsAskedFor(std::function<void()> store);
    void FinishStoring();
    // The record read one exchange earlier: the state holds the next one by now.
    bool StoreRecord(const ProbeRecord& record);
    bool StoreSpectrum(const ProbeSpectrum& spectrum);
    int Committed(bool records) const;

    ProbeLink& link_;
    ApplicationState& s_;
    Frontend& fe_;
    ProbeStore* store_ = nullptr;  // none when only the archive is written
    std::unique_ptr<archive::ArchiveFeed> archive_;
    int archiveRecords_ = 0, archiveSpectra_ = 0;  // committed, archive-only downloads
    std::function<void()> refreshViews_;
    std::function<void()> pendingStore_;  // the last reply read, not yet stored
    // The phase's items, read and (beside a working copy) stored there, not
    // yet archived; the first `committed` are committed to the working copy.
    struct HeldItems {
        QVector<ProbeRecord> records;
        QVector<ProbeSpectrum> spectra;
        qsizetype committedRecords = 0, committedSpectra = 0;
    } held_;
    QString startSerial_;
    DownloadOutcome outcome_;
    bool endNow_ = false;
};

// The probe classes of a download.
bool IsSingleReadProbe(const ApplicationState& state);
// Rounded half to even, between 0 and 100.
int ProgressPercent(int done, int total);

}  // namespace kestrel
