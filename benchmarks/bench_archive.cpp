// Cost of the lasting archive at the scale of years of measuring: twenty
// probes recording every 10 minutes for a year (1,051,200 records), then a
// full download added to it, the chart's extremes of a range, and CSV export.
#include "archive/archive.h"
#include "archive/archive_formats.h"
#include "shell/application_state.h"

#include "bench_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace kestrel;
using namespace kestrel::archive;
using namespace kestrel::bench;

namespace {

constexpr int kProbes = 20;
constexpr int kRecordsPerProbe = 365 * 24 * 6;  // a year at 10 minutes
constexpr int kDownload = 65535;
constexpr double kYearStart = 820454400.0;  // 2026-01-01 00:00, probe seconds

ProbeIdentity Probe(int i)
{
    return {QStringLiteral("BN%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("BENCH"), QStringLiteral("B01")};
}

ProbeRecord RecordAt(int i)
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

QDateTime DownloadTime()
{
    return QDateTime::fromString(QStringLiteral("2027-01-01T12:00:00+01:00"), Qt::ISODate);
}

// One download per probe, each one transaction.
double BuildArchive(Archive& archive, int* failures)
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

// A full memory of new records, committed 16 at a time as the SD-card
// download's replies bring them.
double AddDownload(Archive& archive, int firstIndex, AddCounts* counts, int* failures)
{
    QElapsedTimer timer;
    timer.start();
    *failures += archive.BeginDownload(Probe(0), DownloadTime()) ? 0 : 1;
    for (int i = 0; i < kDownload; ++i) {
        *failures += archive.AddRecord(RecordAt(firstIndex + i)) ? 0 : 1;
        if ((i + 1) % 16 == 0)
            *failures += archive.Commit() ? 0 : 1;
    }
    *failures += archive.Commit() ? 0 : 1;
    *counts = archive.RecordCounts();
    archive.EndDownload();
    return timer.nsecsElapsed() / 1e6;
}

double MedianExtremesMs(Archive& archive, const QString& serial, const TimeRange& range, int* columns)
{
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        *columns = int(archive.Extremes(serial, range, Quantity::RnA, 1000).size());
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(runs);
}

double ExportRowsPerSecond(Archive& archive, const QString& path, qint64* rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QElapsedTimer timer;
    timer.start();
    RecordWriter writer(file, FileFormat::Csv, RadonUnit::BqPerM3);
    *rows = 0;
    const bool read = archive.ForEachRecord(Probe(0).serial, {}, [&](const ArchivedRecord& r) {
        writer.Write(r);
        ++*rows;
        return true;
    });
    if (!read || !writer.Finish())
        return -1;
    file.close();
    return *rows / (timer.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Archive archive;
    if (!dir.isValid() || !archive.Open(dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite")))) {
        std::fprintf(stderr, "bench_archive: %s\n", qPrintable(archive.ErrorText()));
        return 1;
    }
    int failures = 0;
    const double buildSeconds = BuildArchive(archive, &failures);
    PrintRow(Format("archive: build %d records (%d probes, a year at 10 min)", kProbes * kRecordsPerProbe, kProbes),
             failures ? Failed() : Format("%.1f s (%.0f rows/s)", buildSeconds, kProbes * kRecordsPerProbe / buildSeconds));

    AddCounts counts;
    const double addMs = AddDownload(archive, kRecordsPerProbe, &counts, &failures);
    PrintRow("archive: add a 65,535-record download (new records, committed per 16)",
             failures || counts.added != kDownload ? Failed() : Format("%.0f ms", addMs), "< 1000 ms");
    const double againMs = AddDownload(archive, kRecordsPerProbe, &counts, &failures);
    PrintRow("archive: the same download again (all known, nothing added)",
             failures || counts.known != kDownload ? Failed() : Format("%.0f ms", againMs), "< 1000 ms");

    int columns = 0;
    const double yearMs = MedianExtremesMs(archive, Probe(1).serial, {}, &columns);
    PrintRow(Format("archive: chart extremes of one probe's year, 1000 columns (%d drawn)", columns),
             Format("%.0f ms", yearMs), "< 300 ms");
    // The archive's whole span, for the probe with the most records.
    TimeRange whole;
    for (const ArchivedProbe& probe : archive.Probes()) {
        if (!whole.from.isValid() || probe.firstRecord < whole.from)
            whole.from = probe.firstRecord;
        if (!whole.to.isValid() || probe.lastRecord > whole.to)
            whole.to = probe.lastRecord;
    }
    const double wholeMs = MedianExtremesMs(archive, Probe(0).serial, whole, &columns);
    PrintRow(Format("archive: chart extremes over the whole archive range (%d records), 1000 columns (%d drawn)",
                    kRecordsPerProbe + kDownload, columns),
             Format("%.0f ms", wholeMs), "< 300 ms");

    qint64 rows = 0;
    const double rate = ExportRowsPerSecond(archive, dir.filePath(QStringLiteral("export.csv")), &rows);
    PrintRow(Format("archive: CSV export of one probe (%lld rows)", rows),
             rate < 0 ? Failed() : Format("%.0f rows/s", rate), ">= 200000 rows/s");
    return failures == 0 ? 0 : 1;
}
