#include "monitor/monitor_service.h"

#include "archive/archive_summary.h"

#include "archive/archive.h"
#include "monitor/port_watcher.h"

#include <QCoreApplication>

namespace kestrel::monitor {

namespace {

constexpr int kThinEveryMs = 3600 * 1000;

QVariantMap Fields(const QString& port, const QString& serial = {})
{
    QVariantMap fields{{QStringLiteral("port"), port}};
    if (!serial.isEmpty())
        fields.insert(QStringLiteral("serial"), serial);
    return fields;
}

}  // namespace

MonitorService::MonitorService(MonitorConfig config, QString archivePath, MonitorLog& log, ReadingSinkFactory sinks,
                               QObject* parent)
    : QObject(parent), config_(std::move(config)), archivePath_(std::move(archivePath)), log_(log),
      sinks_(std::move(sinks))
{
    connect(&thinning_, &QTimer::timeout, this, &MonitorService::ThinReadings);
}

MonitorService::~MonitorService()
{
    Stop();
}

void MonitorService::Start()
{
    ThinReadings();
    thinning_.start(kThinEveryMs);
    if (!config_.ports.isEmpty()) {
        for (const QString& port : config_.ports)
            StartSession(port);
        return;
    }
    watcher_ = new PortWatcher(config_.watchPatterns, this);
    connect(watcher_, &PortWatcher::appeared, this, &MonitorService::StartSession);
    connect(watcher_, &PortWatcher::vanished, this, &MonitorService::OnVanished);
    log_.Event(QStringLiteral("watching"),
               QStringLiteral("watching for probes on %1").arg(config_.watchPatterns.join(QStringLiteral(" "))),
               {{QStringLiteral("patterns"), config_.watchPatterns}});
    watcher_->Start();
}

void MonitorService::Stop()
{
    thinning_.stop();
    if (watcher_) {
        watcher_->disconnect(this);
        watcher_ = nullptr;
    }
    // Every session is asked first, so they all end side by side.
    for (auto& [port, watched] : sessions_)
        watched.thread->RequestStop();
    while (!sessions_.empty())
        EndSession(sessions_.begin()->first);
    // What the sessions said last (a download cut short, say) is still on
    // its way to this thread: it goes to the log before the monitor ends.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

std::map<QString, RhythmStats> MonitorService::Rhythm() const
{
    std::map<QString, RhythmStats> all = endedRhythm_;
    for (const auto& [port, watched] : sessions_)
        all[port] = watched.thread->Rhythm();
    return all;
}

void MonitorService::StartSession(const QString& port)
{
    if (sessions_.count(port))
        return;
    SessionSettings settings{port, archivePath_, config_.liveIntervalMs, config_.searchIntervalMs,
                             config_.downloadEverySeconds};
    Watched& watched = sessions_[port];
    watched.thread = std::make_unique<ProbeThread>(settings);
    ProbeThread* thread = watched.thread.get();
    connect(thread, &ProbeThread::found, this, &MonitorService::OnFound);
    connect(thread, &ProbeThread::changed, this, &MonitorService::OnChanged);
    connect(thread, &ProbeThread::lost, this, &MonitorService::OnLost);
    connect(thread, &ProbeThread::reading, this, &MonitorService::OnReading);
    connect(thread, &ProbeThread::downloaded, this, &MonitorService::OnDownloaded);
    connect(thread, &ProbeThread::downloadStarted, this, [this](const QString& p, const QString& serial) {
        log_.Event(QStringLiteral("download-started"), QStringLiteral("downloading probe %1 on %2").arg(serial, p),
                   Fields(p, serial));
    });
    connect(thread, &ProbeThread::problem, this, [this](const QString& p, const QString& text) {
        log_.Event(QStringLiteral("problem"), QStringLiteral("%1: %2").arg(p, text),
                   {{QStringLiteral("port"), p}, {QStringLiteral("problem"), text}});
    });
    log_.Event(QStringLiteral("port-watched"), QStringLiteral("searching for a probe on %1").arg(port), Fields(port));
    thread->start();
}

void MonitorService::EndSession(const QString& port)
{
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    it->second.thread->RequestStop();
    it->second.thread->wait();
    endedRhythm_[port] = it->second.thread->Rhythm();
    if (it->second.sink)
        it->second.sink->Offline();
    sessions_.erase(it);
}

void MonitorService::OnFound(const QString& port, const archive::ProbeIdentity& probe)
{
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    // The probe moved to another port: its old session stops searching for it.
    for (auto& [other, watched] : sessions_) {
        if (other != port && watched.serial == probe.serial) {
            EndSession(other);
            break;
        }
    }
    it = sessions_.find(port);
    it->second.serial = probe.serial;
    log_.Event(QStringLiteral("probe-found"),
               QStringLiteral("probe %1 (%2, firmware %3) found on %4")
                   .arg(probe.serial, probe.deviceCode, probe.firmware, port),
               {{QStringLiteral("port"), port},
                {QStringLiteral("serial"), probe.serial},
                {QStringLiteral("device_code"), probe.deviceCode},
                {QStringLiteral("firmware"), probe.firmware}});
    if (!it->second.sink && sinks_)
        it->second.sink = sinks_(probe);
    if (it->second.sink)
        it->second.sink->Online(probe);
}

void MonitorService::OnChanged(const QString& port, const QString& previousSerial, const archive::ProbeIdentity& probe)
{
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    QVariantMap fields = Fields(port, probe.serial);
    fields.insert(QStringLiteral("previous_serial"), previousSerial);
    log_.Event(QStringLiteral("probe-changed"),
               QStringLiteral("probe %1 on %2 was replaced by probe %3").arg(previousSerial, port, probe.serial), fields);
    it->second.serial = probe.serial;
    if (it->second.sink)
        it->second.sink->Offline();
    it->second.sink.reset();
    if (sinks_)
        it->second.sink = sinks_(probe);
    if (it->second.sink)
        it->second.sink->Online(probe);
}

void MonitorService::OnLost(const QString& port, const QString& serial)
{
    log_.Event(QStringLiteral("probe-lost"),
               QStringLiteral("probe %1 on %2 stopped answering; searching").arg(serial, port), Fields(port, serial));
    auto it = sessions_.find(port);
    if (it != sessions_.end() && it->second.sink)
        it->second.sink->Offline();
}

void MonitorService::OnReading(const QString& port, const archive::ProbeIdentity& probe,
                               const archive::LiveReading& reading)
{
    auto it = sessions_.find(port);
    if (it != sessions_.end() && it->second.sink)
        it->second.sink->Reading(probe, reading);
    emit readingTaken(probe.serial);
}

void MonitorService::OnDownloaded(const QString& port, const DownloadReport& report)
{
    QVariantMap fields = Fields(port, report.serial);
    fields.insert(QStringLiteral("records_added"), report.recordsAdded);
    fields.insert(QStringLiteral("records_known"), report.recordsKnown);
    fields.insert(QStringLiteral("spectra_added"), report.spectraAdded);
    fields.insert(QStringLiteral("spectra_known"), report.spectraKnown);
    fields.insert(QStringLiteral("completed"), report.completed);
    fields.insert(QStringLiteral("records"), archive::CountsJson(report.records).toVariantMap());
    fields.insert(QStringLiteral("spectra"), archive::CountsJson(report.spectra).toVariantMap());
    fields.insert(QStringLiteral("clock"), report.clock);
    QString text = QStringLiteral("downloaded %1 new records and %2 new spectra from probe %3")
                       .arg(report.recordsAdded)
                       .arg(report.spectraAdded)
                       .arg(report.serial);
    const archive::AddCounts& r = report.records;
    const archive::AddCounts& s = report.spectra;
    if (r.conflicting + r.invalidTime + r.flaggedValues + s.conflicting + s.invalidTime > 0)
        text += QStringLiteral(" (%1; %2)").arg(archive::DescribeCounts(QStringLiteral("records"), r),
                                                archive::DescribeCounts(QStringLiteral("spectra"), s));
    if (report.clockDiffers)
        text += QStringLiteral("; ") + report.clock;
    if (!report.completed) {
        text += QStringLiteral(" (incomplete: %1)").arg(report.problem);
        fields.insert(QStringLiteral("problem"), report.problem);
    }
    log_.Event(QStringLiteral("downloaded"), text, fields);
}

// A device that vanished before any probe answered on it is forgotten; a
// probe that was unplugged is searched for until it returns.
void MonitorService::OnVanished(const QString& port)
{
    auto it = sessions_.find(port);
    if (it != sessions_.end() && it->second.serial.isEmpty())
        EndSession(port);
}

void MonitorService::ThinReadings()
{
    archive::Archive archive;
    if (archive.Open(archivePath_))
        archive.ThinReadings(NowWithOffset());
}

}  // namespace kestrel::monitor
