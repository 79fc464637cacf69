#pragma once
// What a probe download hands the lasting archive: its records and spectra,
// committed a phase at a time. The archive comes second to the working copy:
// when it cannot be opened or written, the user is told once on the link
// status line and the download goes on without it.

#include "shell/failure.h"
#include "archive/archive.h"

#include <QDateTime>
#include <QString>

namespace kestrel {
class Frontend;
struct ApplicationState;
}

namespace kestrel::archive {

// The probe the state holds, as the archive knows probes.
ProbeIdentity FeedIdentity(const ApplicationState& state);

class ArchiveFeed {
public:
    // The archive file at `path`, opened at the first item. The probe's
    // identity is taken from the state then (after the download's V and D).
    ArchiveFeed(const ApplicationState& state, Frontend& frontend, const QString& path);
    // An archive the caller owns and has opened (the monitor).
    ArchiveFeed(const ApplicationState& state, Frontend& frontend, Archive& archive);
    ~ArchiveFeed();

    // A download starts now: the PC's UTC offset is taken from this moment.
    void Begin(const QDateTime& downloadedAt);
    // The probe's clock as read during the download (before its first item):
    // its offset converts the download's times. Without it, the PC's offset.
    void NoteProbeClock(double probeSeconds, const QDateTime& pcUtc);
    std::optional<ClockOffset> MeasuredClock() const { return clock_; }
    bool Record(const ProbeRecord& record);
    bool Spectrum(const ProbeSpectrum& spectrum);
    // The download hands over a phase's items once the probe has told its
    // serial again at the phase's end, and commits them together: no write
    // lock is held while the probe is read or the user is asked.
    bool Commit();
    void End();

    bool Failed() const { return failed_; }
    const Failure& LastFailure() const { return error_; }
    // Of this download: what was new, what was archived already.
    AddCounts RecordCounts() const { return used_ ? archive_->RecordCounts() : AddCounts{}; }
    AddCounts SpectrumCounts() const { return used_ ? archive_->SpectrumCounts() : AddCounts{}; }

private:
    bool Ready();
    bool Keep(bool written);

    const ApplicationState& state_;
    Frontend& frontend_;
    QString path_;
    std::unique_ptr<Archive> owned_;
    Archive* archive_ = nullptr;
    QDateTime downloadedAt_;
    std::optional<ClockOffset> clock_;
    bool begun_ = false;
    bool used_ = false;  // this download reached the archive
    bool failed_ = false;
    bool alone_ = false;  // the archive is the download's only store
    Failure error_;
};

}  // namespace kestrel::archive
