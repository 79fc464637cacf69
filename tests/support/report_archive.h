#pragma once
// An archive with a known series for the pictures and report tests: hourly
// records from 2026-02-02 00:00 (+01:00) alternating 100 and 300 Bq/m3
// (AC twice that), temperature 18..20 and humidity 55, and a few spectra
// whose channel 60 holds 10 counts each.

#include "archive/archive.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"

#include <QDateTime>

namespace kestrel::test {

inline const archive::ProbeIdentity kReportProbe{QStringLiteral("RN-0042"), QStringLiteral("MELTIKA"),
                                                 QStringLiteral("B14")};
// Probe seconds (since 2000-01-01) of 2026-02-02 00:00.
constexpr double kReportStart = 823305600.0;

inline bool FillReportArchive(const QString& dataDir, int hours, int spectra = 3)
{
    archive::Archive archive;
    if (!archive.Open(archive::ArchivePath(DataDirectory(dataDir))))
        return false;
    if (!archive.BeginDownload(kReportProbe, QDateTime(QDate(2026, 2, 10), QTime(9, 0), Qt::OffsetFromUTC, 3600)))
        return false;
    bool ok = true;
    for (int i = 0; i < hours && ok; ++i) {
        ProbeRecord r;
        r.time = kReportStart + 3600.0 * i;
        r.ARn = i % 2 ? 300 : 100;
        r.ACRn = 2 * r.ARn;
        r.T = int16_t(18 + i % 3);
        r.H = 55;
        ok = archive.AddRecord(r);
    }
    for (int i = 0; i < spectra && ok; ++i) {
        ProbeSpectrum s;
        s.time = kReportStart + 7200.0 * i;
        s.measuringTime = 7200;
        s.channels[60] = 10;
        s.channels[77] = 4;
        ok = archive.AddSpectrum(s);
    }
    ok = ok && archive.Commit();
    archive.EndDownload();
    return ok;
}

}  // namespace kestrel::test
