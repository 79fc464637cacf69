// Cost of a measurement report over one probe's year: 52,560 records at ten
// minutes, read from the archive, reduced to the report's figures and written
// as a PDF with its chart.
#include "archive/archive.h"
#include "archive/picture/archive_pictures.h"
#include "archive/report_statistics.h"
#include "shell/application_state.h"

#include "bench_rows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

constexpr int kRecords = 52560;

bool FillArchive(archive::Archive& archive)
{
    const archive::ProbeIdentity probe{QStringLiteral("RN-BENCH"), QStringLiteral("MELTIKA"), QStringLiteral("B14")};
    if (!archive.BeginDownload(probe, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600)))
        return false;
    ProbeRecord record;
    bool ok = true;
    for (int i = 0; i < kRecords && ok; ++i) {
        record.time = 820454400.0 + 600.0 * i;  // from 2026-01-01 00:00 probe time
        record.ARn = float(180 + 120 * std::sin(i * 2 * M_PI / 144) + (i % 97));
        record.ACRn = record.ARn * 0.95f;
        record.T = int16_t(18 + (i / 72) % 5);
        record.H = uint8_t(45 + i % 20);
        ok = archive.AddRecord(record);
    }
    ok = ok && archive.Commit();
    archive.EndDownload();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    archive::Archive archive;
    if (!archive.Open(dir.filePath(QStringLiteral("archive.sqlite"))) || !FillArchive(archive)) {
        PrintRow("report over one probe's year (52560 records) from the archive", Failed(), "< 2000 ms");
        return 1;
    }
    picture::ChartRequest request;
    request.serial = QStringLiteral("RN-BENCH");
    std::vector<double> reportMs, figuresMs;
    QString error;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = picture::ArchiveReport(archive, request, picture::ReportRequest{}, dir.filePath(QStringLiteral("r.pdf")), &error);
        reportMs.push_back(ok ? timer.nsecsElapsed() / 1e6 : 1e9);
        timer.restart();
        const auto records = archive.Records(request.serial, {});
        const auto s = archive::ComputeReportStatistics(records, archive::RadonMethod::A, 300);
        figuresMs.push_back(s.count == kRecords ? timer.nsecsElapsed() / 1e6 : 1e9);
    }
    const double report = Median(reportMs);
    PrintRow("report over one probe's year (52560 records) from the archive, PDF written",
             report < 1e9 ? Format("%.0f ms", report) : Failed(), "< 2000 ms");
    PrintRow("  of which: reading the records and computing the figures", Format("%.0f ms", Median(figuresMs)));
    return report < 1e9 ? 0 : 1;
}
