#pragma once
// What a probe download hands the lasting archive: its records and spectra,
// committed with each reply. The archive comes second to the working copy:
// when it cannot be opened or written, the user is told once on the link
// status line and the download goes on without it.

#include "archive/archive.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

namespace kestrel {
class Frontend;
struct ApplicationState;
}

namespace kestrel::archive {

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
    bool Record(const ProbeRecord& record);
    bool Spectrum(const ProbeSpectrum& spectrum);
    // After each reply. Beside the working copy, which commits every reply
    // itself, the archive commits at most once a second and at the end: the
    // items are also in the working copy and still in the probe, and a
    // second commit per reply would cost the download its pace. Alone, it
    // commits every reply.
    bool Commit();
    // Commits at once, whatever the pace: before a question or a wait and at
    // the end of a phase, so that no write lock is held while nobody writes.
    bool CommitNow();
    void End();

    bool Failed() const { return failed_; }
    QString ErrorText() const { return error_; }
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
    bool begun_ = false;
    bool used_ = false;  // this download reached the archive
    bool failed_ = false;
    bool alone_ = false;  // the archive is the download's only store
    QElapsedTimer sinceCommit_;
    QString error_;
};

}  // namespace kestrel::archive
