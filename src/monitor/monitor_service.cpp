#include "monitor/monitor_service.h"

#include "archive/archive_summary.h"

#include "archive/archive.h"
#include "monitor/port_watcher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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
    connect(&sharedSerials_, &QTimer::timeout, this, &MonitorService::WarnSharedSerials);
    connect(&status_, &QTimer::timeout, this, [this] { WriteStatus(true); });
}

MonitorService::~MonitorService()
{
    Stop();
}

void MonitorService::Start()
{
    ThinReadings();
    thinning_.start(kThinEveryMs);
    sharedSerials_.start(config_.sharedSerialWarningEveryMs);
    if (!config_.statusFile.isEmpty())
        status_.start(config_.statusEveryMs);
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
    sharedSerials_.stop();
    if (watcher_) {
        watcher_->disconnect(this);
        watcher_ = nullptr;
    }
    // Every session is asked first, so they all end side by side.
    for (auto& [port, watched] : sessions_)
        watched.watch->RequestStop();
    while (!sessions_.empty())
        EndSession(sessions_.begin()->first);
    // What the sessions said last (a download cut short, say) is still on
    // its way to this thread: it goes to the log before the monitor ends.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (status_.isActive()) {
        status_.stop();
        WriteStatus(false);
    }
}

std::map<QString, RhythmStats> MonitorService::Rhythm() const
{
    std::map<QString, RhythmStats> all = endedRhythm_;
    for (const auto& [port, watched] : sessions_)
        all[port] = watched.watch->Rhythm();
    return all;
}

void MonitorService::StartSession(const QString& port)
{
    if (sessions_.count(port))
        return;
    SessionSettings settings{port, archivePath_, config_.liveIntervalMs, config_.searchIntervalMs,
                             config_.downloadEverySeconds, &registry_};
    Watched& watched = sessions_[port];
    watched.watch = std::make_unique<ProbeWatch>(settings);
    ProbeWatch* watch = watched.watch.get();
    connect(watch, &ProbeWatch::found, this, &MonitorService::OnFound);
    connect(watch, &ProbeWatch::changed, this, &MonitorService::OnChanged);
    connect(watch, &ProbeWatch::lost, this, &MonitorService::OnLost);
    connect(watch, &ProbeWatch::reading, this, &MonitorService::OnReading);
    connect(watch, &ProbeWatch::downloaded, this, &MonitorService::OnDownloaded);
    connect(watch, &ProbeWatch::downloadStarted, this, [this](const QString& p, const QString& serial) {
        log_.Event(QStringLiteral("download-started"), QStringLiteral("downloading probe %1 on %2").arg(serial, p),
                   Fields(p, serial));
    });
    connect(watch, &ProbeWatch::told, this, [this](const QString& p, const QString& text) {
        log_.Event(QStringLiteral("probe-told"), QStringLiteral("%1: %2").arg(p, text),
                   {{QStringLiteral("port"), p}, {QStringLiteral("text"), text}});
    });
    connect(watch, &ProbeWatch::problem, this, [this](const QString& p, const QString& text) {
        log_.Event(QStringLiteral("problem"), QStringLiteral("%1: %2").arg(p, text),
                   {{QStringLiteral("port"), p}, {QStringLiteral("problem"), text}});
    });
    log_.Event(QStringLiteral("port-watched"), QStringLiteral("searching for a probe on %1").arg(port), Fields(port));
    watch->Start();
}

void MonitorService::EndSession(const QString& port)
{
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    it->second.watch->RequestStop();
    it->second.watch->Finish();
    endedRhythm_[port] = it->second.watch->Rhythm();
    if (it->second.sink)
        it->second.sink->Offline();
    sessions_.erase(it);
}

void MonitorService::OnFound(const QString& port, const archive::ProbeIdentity& probe, const QString& serial)
{
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    EndMovedSession(port, serial);
    it = sessions_.find(port);
    it->second.serial = serial;
    it->second.key = probe.serial;
    it->second.reading = true;
    it->second.lost = false;
    QVariantMap fields{{QStringLiteral("port"), port},
                       {QStringLiteral("serial"), serial},
                       {QStringLiteral("device_code"), probe.deviceCode},
                       {QStringLiteral("firmware"), probe.firmware}};
    if (probe.serial != serial)
        fields.insert(QStringLiteral("key"), probe.serial);
    log_.Event(QStringLiteral("probe-found"),
               QStringLiteral("probe %1 (%2, firmware %3) found on %4").arg(serial, probe.deviceCode, probe.firmware, port),
               fields);
    if (!it->second.sink && sinks_)
        it->second.sink = sinks_(probe);
    if (it->second.sink)
        it->second.sink->Online(probe);
    if (PortsReading(serial).size() > 1)
        WarnSharedSerial(serial);
}

// A probe that moved to another port: its old session, still searching for
// it, stops. A port whose probe answers with the same serial is another
// probe, and both are kept.
void MonitorService::EndMovedSession(const QString& port, const QString& serial)
{
    for (auto& [other, watched] : sessions_) {
        if (other != port && watched.serial == serial && !watched.reading) {
            EndSession(other);
            return;
        }
    }
}

QStringList MonitorService::PortsReading(const QString& serial) const
{
    QStringList ports;
    for (const auto& [port, watched] : sessions_) {
        if (watched.reading && watched.serial == serial)
            ports.append(port);
    }
    return ports;
}

void MonitorService::WarnSharedSerial(const QString& serial)
{
    const QStringList ports = PortsReading(serial);
    QStringList keys;
    for (const QString& port : ports)
        keys.append(sessions_.at(port).key);
    log_.Event(QStringLiteral("serial-shared"),
               QStringLiteral("warning: the probes on %1 all report serial %2; each is read and kept apart, as %3")
                   .arg(ports.join(QStringLiteral(", ")), serial, keys.join(QStringLiteral(", "))),
               {{QStringLiteral("serial"), serial}, {QStringLiteral("ports"), ports}, {QStringLiteral("keys"), keys}});
}

void MonitorService::WarnSharedSerials()
{
    QStringList warned;
    for (const auto& [port, watched] : sessions_) {
        if (!watched.reading || warned.contains(watched.serial) || PortsReading(watched.serial).size() < 2)
            continue;
        warned.append(watched.serial);
        WarnSharedSerial(watched.serial);
    }
}

void MonitorService::OnChanged(const QString& port, const QString& previousSerial, const archive::ProbeIdentity& probe,
                               const QString& serial)
{
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    QVariantMap fields = Fields(port, serial);
    fields.insert(QStringLiteral("previous_serial"), previousSerial);
    log_.Event(QStringLiteral("probe-changed"),
               QStringLiteral("probe %1 on %2 was replaced by probe %3").arg(previousSerial, port, serial), fields);
    it->second.serial = serial;
    it->second.key = probe.serial;
    if (it->second.sink)
        it->second.sink->Offline();
    it->second.sink.reset();
    if (sinks_)
        it->second.sink = sinks_(probe);
    if (it->second.sink)
        it->second.sink->Online(probe);
    if (PortsReading(serial).size() > 1)
        WarnSharedSerial(serial);
}

void MonitorService::OnLost(const QString& port, const QString& serial)
{
    log_.Event(QStringLiteral("probe-lost"),
               QStringLiteral("probe %1 on %2 stopped answering; searching").arg(serial, port), Fields(port, serial));
    auto it = sessions_.find(port);
    if (it == sessions_.end())
        return;
    it->second.reading = false;
    it->second.lost = true;
    if (it->second.sink)
        it->second.sink->Offline();
}

void MonitorService::OnReading(const QString& port, const archive::ProbeIdentity& probe,
                               const archive::LiveReading& reading)
{
    auto it = sessions_.find(port);
    if (it != sessions_.end()) {
        it->second.lastReading = reading.time;
        if (it->second.sink)
            it->second.sink->Reading(probe, reading);
    }
    emit readingTaken(probe.serial);
}

void MonitorService::OnDownloaded(const QString& port, const DownloadReport& report)
{
    if (auto it = sessions_.find(port); it != sessions_.end()) {
        ++it->second.downloads;
        it->second.lastDownload = NowWithOffset();
        it->second.lastDownloadCompleted = report.completed;
    }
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

namespace {

QJsonValue Time(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(time.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonObject BrokerStatus(const SinkStatus& s)
{
    return {{"connected", s.connected},
            {"since", Time(s.since)},
            {"down_because", s.connected || s.downBecause.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s.downBecause)},
            {"queued", s.queued < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(s.queued)},
            {"oldest_queued", Time(s.oldestQueued)}};
}

// The broker is down when any probe's connection to it is, since the first
// failure; connected since the earliest connection otherwise.
void MergeBrokerState(const SinkStatus& s, SinkStatus* all)
{
    if (!s.connected && all->connected) {
        all->connected = false;
        all->since = s.since;
        all->downBecause = s.downBecause;
    } else if (s.connected == all->connected && s.since.isValid() && (!all->since.isValid() || s.since < all->since)) {
        all->since = s.since;
    }
}

}  // namespace

// A small file beside the archive that `monitor --status` reads, so the
// status of a monitor running as a service can be asked for beside it.
void MonitorService::WriteStatus(bool running)
{
    QJsonArray ports;
    SinkStatus all{true, {}, {}, 0, {}};
    bool anySink = false;
    for (const auto& [port, watched] : sessions_) {
        const QString state = watched.reading ? QStringLiteral("reading")
                              : watched.lost  ? QStringLiteral("lost")
                                              : QStringLiteral("searching");
        QJsonObject o{{"port", port},
                      {"serial", watched.serial.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(watched.serial)},
                      {"key", watched.key.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(watched.key)},
                      {"state", state},
                      {"last_reading", Time(watched.lastReading)},
                      {"downloads", watched.downloads},
                      {"last_download", Time(watched.lastDownload)},
                      {"last_download_completed", watched.lastDownloadCompleted}};
        if (watched.sink) {
            const SinkStatus s = watched.sink->Status();
            o.insert(QStringLiteral("broker"), BrokerStatus(s));
            // The queue's count goes in whatever the probe does; only the
            // sinks of probes being read know how the broker stands.
            all.queued = all.queued < 0 || s.queued < 0 ? -1 : all.queued + s.queued;
            if (s.oldestQueued.isValid() && (!all.oldestQueued.isValid() || s.oldestQueued < all.oldestQueued))
                all.oldestQueued = s.oldestQueued;
            if (watched.reading) {
                anySink = true;
                MergeBrokerState(s, &all);
            }
        }
        ports.append(o);
    }
    QJsonObject status{{"running", running},
                       {"pid", QCoreApplication::applicationPid()},
                       {"updated", NowWithOffset().toString(Qt::ISODate)},
                       {"update_every_ms", config_.statusEveryMs},
                       {"archive", archivePath_},
                       {"ports", ports}};
    if (!config_.brokerAddress.isEmpty()) {
        // With no probe being read, no connection tells how the broker stands.
        QJsonObject broker = BrokerStatus(all);
        if (!anySink)
            broker = {{"connected", QJsonValue(QJsonValue::Null)}, {"queued", broker.value(QStringLiteral("queued"))},
                      {"oldest_queued", broker.value(QStringLiteral("oldest_queued"))}};
        broker.insert(QStringLiteral("address"), config_.brokerAddress);
        status.insert(QStringLiteral("broker"), broker);
    }
    QSaveFile file(config_.statusFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(status).toJson());
        file.commit();
    }
}

}  // namespace kestrel::monitor
