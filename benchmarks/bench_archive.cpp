// Cost of the lasting archive at the scale of years of measuring: twenty
// probes recording every 10 minutes for a year (1,051,200 records), then a
// full download added to it, the chart's extremes of a range, and CSV export.
#include "archive/archive.h"
#include "archive/archive_formats.h"
#include "shell/application_state.h"

#include "archive_fill.h"
#include "bench_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <ctime>
#include <vector>

using namespace kestrel;
using namespace kestrel::archive;
using namespace kestrel::bench;

namespace {

// Wall-clock and processor time: on a machine shared with other work the
// processor time is what the archive itself costs.
struct Stopwatch {
    Stopwatch() { wall.start(); }
    double WallMs() const { return wall.nsecsElapsed() / 1e6; }
    double CpuMs() const { return 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC; }
    QElapsedTimer wall;
    std::clock_t cpu = std::clock();
};

std::string Times(double wallMs, double cpuMs)
{
    return Format("%.0f ms (%.0f ms processor)", wallMs, cpuMs);
}

// A full memory of new records, committed `perCommit` at a time (16: as the
// SD-card download's replies bring them).
std::string AddDownload(Archive& archive, int firstIndex, int perCommit, AddCounts* counts, int* failures)
{
    const Stopwatch watch;
    *failures += archive.BeginDownload(Probe(0), DownloadTime()) ? 0 : 1;
    for (int i = 0; i < kDownload; ++i) {
        *failures += archive.AddRecord(RecordAt(firstIndex + i)) ? 0 : 1;
        if ((i + 1) % perCommit == 0)
            *failures += archive.Commit() ? 0 : 1;
    }
    *failures += archive.Commit() ? 0 : 1;
    archive.EndDownload();
    *counts = archive.RecordCounts();
    return Times(watch.WallMs(), watch.CpuMs());
}

std::string MedianExtremes(Archive& archive, const QString& serial, const TimeRange& range, int* columns)
{
    std::vector<double> wall, cpu;
    for (int run = 0; run < 5; ++run) {
        const Stopwatch watch;
        *columns = int(archive.Extremes(serial, range, Quantity::RnA, 1000).size());
        wall.push_back(watch.WallMs());
        cpu.push_back(watch.CpuMs());
    }
    return Times(Median(wall), Median(cpu));
}

std::string ExportRowsPerSecond(Archive& archive, const QString& path, qint64* rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failed();
    const Stopwatch watch;
    RecordWriter writer(file, FileFormat::Csv, RadonUnit::BqPerM3);
    *rows = 0;
    const bool read = archive.ForEachRecord(Probe(0).serial, {}, [&](const ArchivedRecord& r) {
        writer.Write(r);
        ++*rows;
        return true;
    });
    if (!read || !writer.Finish())
        return Failed();
    file.close();
    return Format("%.0f rows/s (%.0f rows/s of processor time)", *rows / (watch.WallMs() / 1000),
                  *rows / (watch.CpuMs() / 1000));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Archive archive;
    if (!dir.isValid() || !archive.Open(dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite")))) {
        std::fprintf(stderr, "bench_archive: %s\n", qPrintable(archive.LastFailure().Text()));
        return 1;
    }
    int failures = 0;
    const Stopwatch buildWatch;
    const double buildSeconds = BuildArchive(archive, &failures);
    PrintRow(Format("archive: build %d records (%d probes, a year at 10 min)", kProbes * kRecordsPerProbe, kProbes),
             failures ? Failed()
                      : Format("%.1f s (%.1f s processor, %.0f rows/s)", buildSeconds, buildWatch.CpuMs() / 1000,
                               kProbes * kRecordsPerProbe / buildSeconds));

    AddCounts counts;
    const std::string add = AddDownload(archive, kRecordsPerProbe, 16, &counts, &failures);
    PrintRow("archive: add a 65,535-record download (new records, committed per 16)",
             failures || counts.added != kDownload ? Failed() : add, "< 1000 ms");
    const std::string again = AddDownload(archive, kRecordsPerProbe, 16, &counts, &failures);
    PrintRow("archive: the same download again (all known, nothing added)",
             failures || counts.known != kDownload ? Failed() : again, "< 1000 ms");
    const std::string whole = AddDownload(archive, kRecordsPerProbe + kDownload, kDownload, &counts, &failures);
    PrintRow("archive: add a 65,535-record download in one transaction",
             failures || counts.added != kDownload ? Failed() : whole, "< 1000 ms");

    int columns = 0;
    const std::string year = MedianExtremes(archive, Probe(1).serial, {}, &columns);
    PrintRow(Format("archive: chart extremes of one probe's year, 1000 columns (%d drawn)", columns), year,
             "< 300 ms");
    // The archive's whole span, for the probe with the most records.
    TimeRange span;
    for (const ArchivedProbe& probe : archive.Probes()) {
        if (!span.from.isValid() || probe.firstRecord < span.from)
            span.from = probe.firstRecord;
        if (!span.to.isValid() || probe.lastRecord > span.to)
            span.to = probe.lastRecord;
    }
    const std::string wholeRange = MedianExtremes(archive, Probe(0).serial, span, &columns);
    PrintRow(Format("archive: chart extremes over the whole archive range (%d records), 1000 columns (%d drawn)",
                    kRecordsPerProbe + 2 * kDownload, columns),
             wholeRange, "< 300 ms");

    qint64 rows = 0;
    const std::string rate = ExportRowsPerSecond(archive, dir.filePath(QStringLiteral("export.csv")), &rows);
    PrintRow(Format("archive: CSV export of one probe (%lld rows)", rows), rate, ">= 200000 rows/s");
    return failures == 0 ? 0 : 1;
}
