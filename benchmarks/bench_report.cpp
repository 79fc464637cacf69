// Cost of a measurement report over one probe's year: 52,560 records at ten
// minutes, read from the archive, reduced to the report's figures and written
// as a PDF with its chart; then whole command-line runs of reports over one
// and two years of one-minute records, and of a survey of three rooms.
#include "archive/archive.h"
#include "archive/measurements.h"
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
constexpr int kTwoMinuteYears = 1051200;
constexpr int kWeekOfMinutes = 7 * 1440;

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
    double cpuMs = 0;  // user and system: what the run costs however busy the machine is
    double peakMb = 0;
};

// A command line run in a process of its own, so its peak memory is its
// work's alone.
ChildRun RunCli(const QString& dataDir, const QStringList& arguments)
{
    const QByteArray cli = KESTREL_CLI_PATH;
    QList<QByteArray> args{cli, QByteArrayLiteral("--data-dir"), dataDir.toLocal8Bit()};
    for (const QString& a : arguments)
        args.append(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(cli.constData(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ChildRun run;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.ms = timer.nsecsElapsed() / 1e6;
        run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
        run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                    + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    return run;
}

// The medians of three runs' time, CPU time and peak memory (1e9 when a run failed).
ChildRun MedianOfThree(const QString& dataDir, const QStringList& arguments)
{
    std::vector<double> ms, cpu, mb;
    for (int run = 0; run < 3; ++run) {
        const ChildRun r = RunCli(dataDir, arguments);
        ms.push_back(r.ok ? r.ms : 1e9);
        cpu.push_back(r.ok ? r.cpuMs : 1e9);
        mb.push_back(r.ok ? r.peakMb : 1e9);
    }
    return {true, Median(ms), Median(cpu), Median(mb)};
}

std::string Milliseconds(const ChildRun& run)
{
    return run.ms < 1e9 ? Format("%.0f ms (CPU %.0f ms)", run.ms, run.cpuMs) : Failed();
}

std::string Megabytes(double mb)
{
    return mb < 1e9 ? Format("%.0f MB", mb) : Failed();
}

QStringList QuickLook(const char* serial, const QString& out)
{
    return {QStringLiteral("report"), QStringLiteral("--serial"), QString::fromLatin1(serial), QStringLiteral("--out"), out};
}

void BenchMinuteYears()
{
    QTemporaryDir dir;
    archive::Archive archive;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/ARCHIVE"));
    if (!archive.Open(data + QStringLiteral("/ARCHIVE/archive.sqlite"))
        || !FillArchive(archive, QStringLiteral("RN-MINUTE"), kMinuteRecords, 60)
        || !FillArchive(archive, QStringLiteral("RN-TWO-YEARS"), kTwoMinuteYears, 60)
        || !FillArchive(archive, QStringLiteral("RN-MILLION"), kMillion, 60)) {
        PrintRow("report over a year of one-minute records (525,600)", Failed(), "< 2000 ms");
        return;
    }
    const ChildRun year = MedianOfThree(data, QuickLook("RN-MINUTE", dir.filePath(QStringLiteral("minute.pdf"))));
    PrintRow("report over a year of one-minute records (525,600), kestrelgauge-cli report, whole run", Milliseconds(year),
             "< 2000 ms");
    PrintRow("  its peak memory (maximum resident set)", Megabytes(year.peakMb), "< 100 MB");
    const ChildRun two = MedianOfThree(data, QuickLook("RN-TWO-YEARS", dir.filePath(QStringLiteral("two.pdf"))));
    PrintRow("report over 1,051,200 one-minute records (two years), kestrelgauge-cli report, whole run, median of 3",
             Milliseconds(two), "< 2000 ms");
    PrintRow("  its peak memory (maximum resident set)", Megabytes(two.peakMb), "< 100 MB");
    const ChildRun plot =
        MedianOfThree(data, {QStringLiteral("plot"), QStringLiteral("history"), QStringLiteral("--serial"),
                             QStringLiteral("RN-MILLION"), QStringLiteral("--out"), dir.filePath(QStringLiteral("million.png"))});
    PrintRow("plot history of 1,000,000 one-minute records to PNG, kestrelgauge-cli plot, whole run", Milliseconds(plot),
             "< 1000 ms");
}

// A survey of one building: three rooms, each a probe's week of one-minute
// records and a measurement of it at the same address.
void BenchSurvey()
{
    QTemporaryDir dir;
    archive::Archive archive;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/ARCHIVE"));
    bool ok = archive.Open(data + QStringLiteral("/ARCHIVE/archive.sqlite"));
    archive::MeasurementBook book(archive);
    QStringList arguments{QStringLiteral("report")};
    for (int room = 1; room <= 3 && ok; ++room) {
        const QString serial = QStringLiteral("RN-ROOM-%1").arg(room);
        ok = FillArchive(archive, serial, kWeekOfMinutes, 60);
        archive::Measurement m;
        m.serial = serial;
        m.from = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600);
        m.to = m.from.addDays(7);
        m.site = QStringLiteral("12 Survey Street, Testville");
        m.building = QStringLiteral("House");
        m.room = QStringLiteral("Room %1").arg(room);
        const std::optional<qint64> id = ok ? book.Add(m) : std::nullopt;
        ok = id.has_value();
        arguments << QStringLiteral("--measurement") << QString::number(id.value_or(0));
    }
    arguments << QStringLiteral("--out") << dir.filePath(QStringLiteral("survey.pdf"));
    ChildRun survey;
    survey.ms = 1e9;
    if (ok)
        survey = MedianOfThree(data, arguments);
    PrintRow("report of a measurement with 3 rooms (a week of one-minute records each), kestrelgauge-cli report, whole "
             "run, median of 3",
             Milliseconds(survey), "< 1000 ms");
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
    BenchMinuteYears();
    BenchSurvey();
    return report < 1e9 ? 0 : 1;
}
