#pragma once
// The archive of the benchmarks: twenty probes recording every 10 minutes for
// a year (1,051,200 records), each probe's year added as one download.

#include "archive/archive.h"
#include "shell/application_state.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cmath>

namespace kestrel::bench {

using archive::Archive;
using archive::ProbeIdentity;

constexpr int kProbes = 20;
constexpr int kRecordsPerProbe = 365 * 24 * 6;  // a year at 10 minutes
constexpr int kDownload = 65535;
constexpr double kYearStart = 820454400.0;  // 2026-01-01 00:00, probe seconds

inline ProbeIdentity Probe(int i)
{
    return {QStringLiteral("BN%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("BENCH"), QStringLiteral("B01")};
}

inline ProbeRecord RecordAt(int i)
{
    ProbeRecord r;
    r.time = kYearStart + 600.0 * i;
    r.ARn = float(120 + 80 * std::sin(i / 72.0) + i % 17);
    r.ACRn = r.ARn * 0.93f;
    r.T = int16_t(18 + i % 6);
    r.H = uint8_t(40 + i % 30);
    r.N = {i, 2 * i, 3 * i, 4 * i};
    r.HV = 1;
    return r;
}

inline QDateTime DownloadTime()
{
    return QDateTime::fromString(QStringLiteral("2027-01-01T12:00:00+01:00"), Qt::ISODate);
}

// One download per probe, each one transaction; seconds taken.
inline double BuildArchive(Archive& archive, int* failures)
{
    QElapsedTimer timer;
    timer.start();
    for (int p = 0; p < kProbes; ++p) {
        *failures += archive.BeginDownload(Probe(p), DownloadTime()) ? 0 : 1;
        for (int i = 0; i < kRecordsPerProbe; ++i)
            *failures += archive.AddRecord(RecordAt(i)) ? 0 : 1;
        *failures += archive.Commit() ? 0 : 1;
        archive.EndDownload();
    }
    return timer.elapsed() / 1000.0;
}

}  // namespace kestrel::bench
