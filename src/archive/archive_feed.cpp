#include "archive/archive_feed.h"

#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"

namespace kestrel::archive {
ProbeIdentity FeedIdentity(const ApplicationState& state)
{
    QString serial = StoreSerial(state, 1);
    if (serial.isEmpty())
        serial = QString::fromLatin1(NulsToSpaces(TrimTrailingNuls(state.ProbeSerial)));
    return {serial, state.DeviceCode.trimmed(), state.FirmwareVersion.trimmed(), state.BaudRate};
}

ArchiveFeed::ArchiveFeed(const ApplicationState& state, Frontend& frontend, const QString& path)
    : state_(state), frontend_(frontend), path_(path)
{
}

ArchiveFeed::ArchiveFeed(const ApplicationState& state, Frontend& frontend, Archive& archive)
    : state_(state), frontend_(frontend), archive_(&archive), alone_(true)
{
}

ArchiveFeed::~ArchiveFeed()
{
    End();
}

void ArchiveFeed::Begin(const QDateTime& downloadedAt)
{
    End();
    downloadedAt_ = downloadedAt;
    clock_.reset();
    used_ = false;
    failed_ = false;
    error_ = {};
}

// Opened and begun with the first item, so that a download that reads
// nothing leaves no trace in the archive.
bool ArchiveFeed::Ready()
{
    if (failed_)
        return false;
    if (begun_)
        return true;
    if (!archive_) {
        owned_ = std::make_unique<Archive>();
        archive_ = owned_.get();
    }
    if (!archive_->IsOpen() && !archive_->Open(path_))
        return Keep(false);
    const QDateTime at = downloadedAt_.isValid() ? downloadedAt_ : QDateTime::currentDateTime();
    begun_ = Keep(archive_->BeginDownload(FeedIdentity(state_), at));
    if (begun_ && clock_)
        archive_->SetClockOffset(*clock_);
    used_ = used_ || begun_;
    return begun_;
}

bool ArchiveFeed::Keep(bool written)
{
    if (written || failed_)
        return written;
    failed_ = true;
    error_ = archive_ ? archive_->LastFailure() : Failure{};
    frontend_.setLinkStatus(alone_ ? error_.Text()
                                   : error_.Text() + QStringLiteral(" - the download goes on without the archive"));
    return false;
}

void ArchiveFeed::NoteProbeClock(double probeSeconds, const QDateTime& pcUtc)
{
    clock_ = MeasureClockOffset(probeSeconds, pcUtc);
}

bool ArchiveFeed::Record(const ProbeRecord& record)
{
    return Ready() && Keep(archive_->AddRecord(record));
}

bool ArchiveFeed::Spectrum(const ProbeSpectrum& spectrum)
{
    return Ready() && Keep(archive_->AddSpectrum(spectrum));
}

bool ArchiveFeed::Commit()
{
    if (failed_)
        return false;
    return !begun_ || Keep(archive_->Commit());
}

void ArchiveFeed::End()
{
    if (begun_) {
        Commit();
        archive_->EndDownload();
    }
    begun_ = false;
}

}  // namespace kestrel::archive
