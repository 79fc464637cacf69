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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

constexpr int kRecords = 52560;
constexpr int kMinuteRecords = 525600;
constexpr int kMillion = 1000000;

bool FillArchive(archive::Archive& archive, const QString& serial = QStringLiteral("RN-BENCH"), int records = kRecords,
                 double step = 600)
{
    const archive::ProbeIdentity probe{serial, QStringLiteral("MELTIKA"), QStringLiteral("B14")};
    if (!archive.BeginDownload(probe, QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600)))
        return false;
    ProbeRecord record;
    bool ok = true;
    for (int i = 0; i < records && ok; ++i) {
        record.time = 820454400.0 + step * i;  // from 2026-01-01 00:00 probe time
        record.ARn = float(180 + 120 * std::sin(i * 2 * M_PI / 144) + (i % 97));
        record.ACRn = record.ARn * 0.95f;
        record.T = int16_t(18 + (i / 72) % 5);
        record.H = uint8_t(45 + i % 20);
        ok = archive.AddRecord(record);
        if (i % 50000 == 49999)
            ok = ok && archive.Commit();
    }
    ok = ok && archive.Commit();
    archive.EndDownload();
    return ok;
}

struct ChildRun {
    bool ok = false;
    double ms = 0;
    double peakMb = 0;
};

// A command line run in a process of its own, so its peak memory is its
// work's alone.
ChildRun RunCli(const QString& dataDir, const char* command, const char* serial, const QString& out)
{
    const QByteArray cli = KESTREL_CLI_PATH;
    const QByteArray dir = dataDir.toLocal8Bit(), path = out.toLocal8Bit();
    const bool plot = QByteArray(command) == "plot";
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (plot)
            execl(cli.constData(), cli.constData(), "--data-dir", dir.constData(), "plot", "history", "--serial", serial,
                  "--out", path.constData(), static_cast<char*>(nullptr));
        else
            execl(cli.constData(), cli.constData(), "--data-dir", dir.constData(), command, "--serial", serial, "--out",
                  path.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ChildRun run;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.ms = timer.nsecsElapsed() / 1e6;
        run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    }
    return run;
}

void BenchMinuteYear()
{
    QTemporaryDir dir;
    archive::Archive archive;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/ARCHIVE"));
    if (!archive.Open(data + QStringLiteral("/ARCHIVE/archive.sqlite"))
        || !FillArchive(archive, QStringLiteral("RN-MINUTE"), kMinuteRecords, 60)
        || !FillArchive(archive, QStringLiteral("RN-MILLION"), kMillion, 60)) {
        PrintRow("report over a year of one-minute records (525,600)", Failed(), "< 2000 ms");
        return;
    }
    auto median = [&](const char* command, const char* serial, const char* out, std::vector<double>* mb) {
        std::vector<double> ms;
        for (int run = 0; run < 3; ++run) {
            const ChildRun r = RunCli(data, command, serial, dir.filePath(QString::fromLatin1(out)));
            ms.push_back(r.ok ? r.ms : 1e9);
            if (mb)
                mb->push_back(r.ok ? r.peakMb : 1e9);
        }
        return Median(ms);
    };
    std::vector<double> mb;
    const double report = median("report", "RN-MINUTE", "minute.pdf", &mb);
    PrintRow("report over a year of one-minute records (525,600), kestrelgauge-cli report, whole run",
             report < 1e9 ? Format("%.0f ms", report) : Failed(), "< 2000 ms");
    PrintRow("  its peak memory (maximum resident set)", Median(mb) < 1e9 ? Format("%.0f MB", Median(mb)) : Failed(),
             "< 100 MB");
    const double plot = median("plot", "RN-MILLION", "million.png", nullptr);
    PrintRow("plot history of 1,000,000 one-minute records to PNG, kestrelgauge-cli plot, whole run",
             plot < 1e9 ? Format("%.0f ms", plot) : Failed(), "< 1000 ms");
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
        const bool ok = picture::ArchiveReport(archive, request, picture::ReportRequest{}, dir.filePath(QStringLiteral("r.pdf")),
                                               &error) == picture::ReportOutcome::Written;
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
    BenchMinuteYear();
    return report < 1e9 ? 0 : 1;
}
