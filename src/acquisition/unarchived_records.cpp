#include "acquisition/unarchived_records.h"

#include "acquisition/download.h"
#include "archive/archive.h"
#include "archive/archive_feed.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "store/database_path.h"

#include <QFile>

namespace kestrel {
namespace {

constexpr int kRecordsPerBlock = 16;

// The probe's newest record, read as the download reads records.
bool ReadNewestRecord(ProbeLink& link, ProbeRecord* record)
{
    ApplicationState& s = link.state();
    const int count = int(s.RecordCount);
    if (IsSingleReadProbe(s))
        s.RecordNumber = float(count);
    else
        s.BlockNumber = float((count - 1) / kRecordsPerBlock + 1);
    if (!link.ProbeCommand(QStringLiteral("Z")).Ok())
        return false;
    *record = IsSingleReadProbe(s) ? s.LastRecord : s.RecordBlock[size_t((count - 1) % kRecordsPerBlock)];
    return true;
}

}  // namespace

UnarchivedRecords ProbeHoldsUnarchivedRecords(ProbeLink& link, const DataDirectory& data)
{
    ApplicationState& s = link.state();
    const bool busy = s.LinkBusy;
    s.LinkBusy = true;
    bool read = link.ProbeCommand(QStringLiteral("V")).Ok() && link.ProbeCommand(QStringLiteral("D")).Ok();
    ProbeRecord newest;
    const bool none = read && s.RecordCount <= 0;
    read = read && !none && ReadNewestRecord(link, &newest);
    s.LinkBusy = busy;
    if (none)
        return UnarchivedRecords::None;
    if (!read || archive::FeedIdentity(s).serial.isEmpty())
        return UnarchivedRecords::Unknown;
    archive::Archive archive;
    const QString path = archive::ArchivePath(data);
    bool holds = false;
    if (QFile::exists(path) && archive.Open(path)
        && !archive.HoldsRecord(archive::FeedIdentity(s), newest, &holds))
        return UnarchivedRecords::Unknown;
    return holds ? UnarchivedRecords::None : UnarchivedRecords::Some;
}

}  // namespace kestrel
