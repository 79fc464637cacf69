#pragma once
// Makes a probe known to an archive as a download does (one record), since
// measurements and calibrations are kept only for probes the archive knows.

#include "archive/archive.h"
#include "shell/application_state.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kestrel::test {

inline bool AddKnownProbe(archive::Archive& archive, const QString& serial)
{
    if (!archive.BeginDownload({serial, QStringLiteral("MELTIKA"), QStringLiteral("B07")},
                               QDateTime(QDate(2026, 2, 10), QTime(9, 0), Qt::OffsetFromUTC, 3600)))
        return false;
    ProbeRecord r;
    r.time = 823305600.0;
    r.ARn = 120;
    const bool ok = archive.AddRecord(r) && archive.Commit();
    archive.EndDownload();
    return ok;
}

}  // namespace kestrel::test
