// One monitor watching sixteen simulated probes at the real line speed: does
// every probe keep its 1.5 s rhythm, how much of one core does the monitor
// take, and does its memory stay flat? The run lasts ten minutes
// (KESTREL_BENCH_MONITOR_SECONDS shortens it).
#include "support/sim_process.h"

#include "bench_rows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace kestrel::bench;
using kestrel::test::SimProcess;

namespace {

constexpr int kProbes = 16;
const char* const kPresets[] = {"kavor", "kavor9t", "zimov", "meltika-sd", "pelix-sd", "torven-gps"};

struct Usage {
    double cpuSeconds = 0;
    qint64 rssKb = 0;
};

Usage UsageOf(qint64 pid)
{
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command name, which may itself hold spaces.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13)
            usage.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                usage.rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return usage;
}

int RunSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KESTREL_BENCH_MONITOR_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 600;
}

void Wait(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList args{QStringLiteral("monitor"), QStringLiteral("--download-every"), QStringLiteral("0"),
                     QStringLiteral("--stats")};
    for (int i = 0; i < kProbes; ++i) {
        sims.push_back(std::make_unique<SimProcess>(QStringList{
            QStringLiteral("--preset"), QString::fromLatin1(kPresets[i % 6]), QStringLiteral("--serial"),
            QStringLiteral("BENCH%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("--pace"),
            QStringLiteral("--seed"), QString::number(i + 1)}));
        if (!sims.back()->started()) {
            std::fprintf(stderr, "bench_monitor: simulator %d did not start\n", i);
            return 1;
        }
        args << QStringLiteral("--port") << sims.back()->ptyPath();
    }
    QTemporaryDir data;
    QProcess monitor;
    monitor.setProgram(QStringLiteral(KESTREL_CLI_PATH));
    monitor.setArguments(QStringList{QStringLiteral("--data-dir"), data.path()} + args);
    monitor.start();
    if (!monitor.waitForStarted()) {
        std::fprintf(stderr, "bench_monitor: the monitor did not start\n");
        return 1;
    }
    const int seconds = RunSeconds();
    std::fprintf(stderr, "bench_monitor: %d probes for %d s\n", kProbes, seconds);
    // The first minute finds the probes and settles; the rest is measured.
    Wait(60 * 1000 < seconds * 1000 / 2 ? 60 * 1000 : seconds * 1000 / 4);
    const Usage settled = UsageOf(monitor.processId());
    QElapsedTimer measured;
    measured.start();
    Wait(seconds * 1000 - (60 * 1000 < seconds * 1000 / 2 ? 60 * 1000 : seconds * 1000 / 4));
    const Usage end = UsageOf(monitor.processId());
    const double wall = measured.nsecsElapsed() / 1e9;
    ::kill(static_cast<pid_t>(monitor.processId()), SIGTERM);
    monitor.waitForFinished(10000);
    const QString log = QString::fromUtf8(monitor.readAllStandardError());
    for (const QString& line : log.split(u'\n')) {
        if (line.contains(QLatin1String(" rhythm ")))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }

    qint64 latest = 0, readings = 0;
    int reported = 0;
    const QRegularExpression rhythm(QStringLiteral("rhythm port=\\S+ ticks=(\\d+) readings=(\\d+) latest_tick_ms=(\\d+)"));
    for (auto it = rhythm.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        ++reported;
        readings += m.captured(2).toLongLong();
        latest = std::max(latest, m.captured(3).toLongLong());
    }
    const double cpuPercent = 100.0 * (end.cpuSeconds - settled.cpuSeconds) / wall;
    PrintRow(Format("monitor, %d paced probes: latest tick past its 1.5 s rhythm", kProbes),
             reported == kProbes ? Format("%lld ms", static_cast<long long>(latest)) : Failed(), "≤ 500 ms");
    PrintRow(Format("monitor, %d paced probes: readings in %d s", kProbes, seconds), Format("%lld", static_cast<long long>(readings)));
    PrintRow(Format("monitor, %d paced probes: CPU of one core", kProbes), Format("%.1f %%", cpuPercent), "< 5 %");
    PrintRow(Format("monitor, %d paced probes: memory after 1 min → at the end", kProbes),
             Format("%lld → %lld kB", static_cast<long long>(settled.rssKb), static_cast<long long>(end.rssKb)), "flat");
    return reported == kProbes ? 0 : 1;
}
