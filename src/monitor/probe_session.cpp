#include "monitor/probe_session.h"

#include "archive/archive_summary.h"

#include "acquisition/download.h"
#include "acquisition/live_reading.h"
#include "archive/archive.h"
#include "protocol/link_engine.h"
#include "protocol/port_detection.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "monitor/monitor_log.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/text_helpers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace kestrel::monitor {

namespace {

// Nobody sits at a monitor: every phase of a download is read whole, and a
// stop request ends a reading loop after its current item.
constexpr int16_t kLogLanguage = 1;  // English

// Nobody sits at the monitor: what the core would tell a user goes to the
// log, every download phase is read, and nothing else is asked.
class UnattendedFrontend : public Frontend, public NoWindowDisplays {
public:
    UnattendedFrontend(const std::atomic<bool>& stop, std::function<void(const QString&)> tell)
        : stop_(stop), tell_(std::move(tell))
    {
    }
    // The console is the byte trace of the service console, not for the log.
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void showMessage(const QString& text, MessageIcon, const QString&) override { tell_(text.simplified()); }
    bool askYesNo(const QString& text, const QString&) override
    {
        tell_(QStringLiteral("not confirmed, nobody to ask: %1").arg(text.simplified()));
        return false;
    }
    int askRecordsDialog(DownloadPhase, const QString&, const QString&, const QString&) override { return 1; }
    QString askOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString askText(const QString&, const QString&, const QString&, bool* cancelled) override
    {
        return NoTextAnswer(cancelled);
    }
    void beep(int, int) override {}
    // Downloads are logged when they end, with their counts.
    void showProgressWindow() override {}
    void setProgressText(const QString&, const QString&) override {}
    void closeProgressWindow() override {}
    void setProgressGauge(int) override {}
    bool takeCancelRequest() override { return stop_.load(); }
    bool cancelRequestFromAnyThread() const override { return true; }
    // The monitor never upgrades firmware.
    void showUpgradePanel(bool) override {}
    void showUpgradeLines(const QStringList&) override {}
    void setUpgradeProgress(int, const GaugeColours&) override {}

private:
    const std::atomic<bool>& stop_;
    std::function<void(const QString&)> tell_;
};

// Why a download did not read everything, in a few words for the log.
QString DownloadProblem(const DownloadOutcome& outcome, const ApplicationState& s)
{
    if (outcome.completed())
        return {};
    if (outcome.storeFailed)
        return outcome.storeFailure.Text();
    if (outcome.archiveFailed)
        return outcome.archiveFailure.Text();
    if (outcome.cancelled)
        return QStringLiteral("stopped");
    if (outcome.sdCardUnreadable)
        return QStringLiteral("the SD card refused a block");
    if (!outcome.probeAnswered || outcome.readFailed || outcome.firstReadFailed)
        return s.ReplyText.isEmpty() ? QStringLiteral("the probe stopped answering")
                                     : QStringLiteral("the probe stopped answering (%1)").arg(QString::fromLatin1(s.ReplyText).trimmed());
    return QStringLiteral("incomplete");
}

archive::LiveReading ReadingOf(const ApplicationState& s, std::optional<int> method)
{
    const LiveConcentrations measured = MeasuredConcentrations(s, method);
    archive::LiveReading r;
    r.time = NowWithOffset();
    r.rnA = measured.rnA;
    r.rnAC = measured.rnAC;
    r.temperature = s.Temperature;
    r.humidity = s.Humidity;
    r.batteryMillivolts = s.BatteryVoltage;
    return r;
}

}  // namespace

// The link a watch hands to its engine: the probe's own state, port and
// protocol, and a front end that tells the log what a user would be told.
struct WatchLink {
    WatchLink(const QString& port, const std::atomic<bool>& stop, std::function<void(const QString&)> tell)
        : frontend(stop, std::move(tell))
    {
        state.LanguageIndex = kLogLanguage;  // the core's texts join the log's own English lines
        directory.setIncludeSystemPorts(false);
        directory.addExplicitPath(port);
    }
    ApplicationState state;
    UnattendedFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
};

// The watch's work on the engine's thread: its timer asks the engine for
// live ticks and downloads, which run there one at a time.
class ProbeSession : public QObject {
    Q_OBJECT
public:
    ProbeSession(const SessionSettings& settings, const std::atomic<bool>& stop, ProbeLink& link, LinkEngine& engine)
        : settings_(settings), stop_(stop), state_(link.state()), link_(link), engine_(engine)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            engine_.Post(LinkRequest::LiveTick, [this](ProbeLink&) { OnTimer(); });
        });
        archive_.Open(settings.archivePath);
    }

    void Start()
    {
        Schedule(settings_.searchIntervalMs);
        Tick();
    }

    RhythmStats Rhythm() const { return rhythm_; }

signals:
    void found(const QString& port, const kestrel::archive::ProbeIdentity& probe, const QString& serial);
    void changed(const QString& port, const QString& previousSerial, const kestrel::archive::ProbeIdentity& probe,
                 const QString& serial);
    void lost(const QString& port, const QString& serial);
    void reading(const QString& port, const kestrel::archive::ProbeIdentity& probe,
                 const kestrel::archive::LiveReading& reading);
    void downloadStarted(const QString& port, const QString& serial);
    void downloaded(const QString& port, const kestrel::monitor::DownloadReport& report);
    void problem(const QString& port, const QString& text);
    void told(const QString& port, const QString& text);

private:
    // A repeating timer keeps the rhythm: a tick that ran long does not push
    // every later tick back.
    void Schedule(int intervalMs)
    {
        if (timer_.interval() != intervalMs || !timer_.isActive())
            timer_.start(intervalMs);
    }

    // A tick is late by how much more than one interval passed since the
    // previous one began, while the probe was answering.
    void NoteLateness()
    {
        if (connected_ && sinceLastTick_.isValid())
            rhythm_.latestTickMs = std::max(rhythm_.latestTickMs, sinceLastTick_.elapsed() - timer_.interval());
        sinceLastTick_.start();
        ++rhythm_.ticks;
    }

    void OnTimer()
    {
        NoteLateness();
        Tick();
    }

    void Tick()
    {
        if (stop_.load())
            return;
        if (state_.ProbeFound == 1)
            ReadTick();
        else
            SearchTick();
    }

    void SearchTick()
    {
        RedetectProbe(link_);
        if (state_.ProbeFound != 1 || stop_.load())
            return;
        method_.Forget();  // this may be another probe, or one set otherwise meanwhile
        if (!ReadLiveValues(link_)) {
            state_.ProbeFound = 0;
            return;
        }
        connected_ = true;
        // The rhythm is counted from the first reading: the search before
        // it is no late tick.
        sinceLastTick_.start();
        TakeIdentity();
        emit found(settings_.port, identity_, serial_);
        Schedule(settings_.liveIntervalMs);
        TakeReading();
    }

    void ReadTick()
    {
        if (!ReadLiveValues(link_)) {
            if (stop_.load())
                return;
            state_.ProbeFound = 0;
            connected_ = false;
            Release();
            emit lost(settings_.port, identity_.serial);
            Schedule(settings_.searchIntervalMs);
            return;
        }
        NoteChangedProbe();
        TakeReading();
    }

    // Another probe behind the same open port (swapped on an adapter cable
    // without a hang-up): its readings go under its own serial from now on.
    void NoteChangedProbe()
    {
        const QString serial = QString::fromLatin1(TrimTrailingNuls(state_.ProbeSerial));
        if (serial == serial_)
            return;
        const QString previous = identity_.serial;
        TakeIdentity();
        emit changed(settings_.port, previous, identity_, serial_);
    }

    // The probe's key is claimed here, in the session's thread, before its
    // first reading is stored under it.
    void TakeIdentity()
    {
        serial_ = QString::fromLatin1(TrimTrailingNuls(state_.ProbeSerial));
        const QString key = settings_.registry ? settings_.registry->Claim(serial_, settings_.port) : serial_;
        identity_ = archive::ProbeIdentity{key, state_.DeviceCode.trimmed(), state_.FirmwareVersion.trimmed(),
                                           int(state_.BaudRate)};
    }

public:
    void Release()
    {
        if (settings_.registry)
            settings_.registry->Release(settings_.port);
    }

private:

    void TakeReading()
    {
        ++rhythm_.readings;
        method_.Update(link_);
        const archive::LiveReading r = ReadingOf(state_, method_.Method());
        if (archive_.IsOpen() && !archive_.AddReading(identity_, r))
            emit problem(settings_.port, archive_.LastFailure().Text());
        emit reading(settings_.port, identity_, r);
        // Within the tick: the download holds up the rhythm on purpose, and
        // the ticks due meanwhile are skipped, not caught up after it.
        if (DownloadDue())
            Download();
    }

    bool DownloadDue() const
    {
        if (settings_.downloadEverySeconds <= 0)
            return false;
        return !lastDownload_.isValid() || lastDownload_.elapsed() >= settings_.downloadEverySeconds * 1000;
    }

    void Download();

    SessionSettings settings_;
    const std::atomic<bool>& stop_;
    ApplicationState& state_;
    ProbeLink& link_;
    LinkEngine& engine_;
    archive::Archive archive_;
    QTimer timer_;
    QElapsedTimer sinceLastTick_;
    QElapsedTimer lastDownload_;
    archive::ProbeIdentity identity_;
    QString serial_;  // as the probe reports it
    LiveMethod method_;
    RhythmStats rhythm_;
    bool connected_ = false;
};

void ProbeSession::Download()
{
    lastDownload_.start();
    emit downloadStarted(settings_.port, identity_.serial);
    DownloadReport report;
    report.serial = identity_.serial;
    if (!archive_.IsOpen()) {
        report.problem = archive_.LastFailure().Text();
    } else {
        Downloader downloader(link_, archive_);
        const DownloadOutcome outcome = downloader.DownloadProbeMemory();
        report.recordsAdded = archive_.RecordCounts().added;
        report.recordsKnown = archive_.RecordCounts().known;
        report.spectraAdded = archive_.SpectrumCounts().added;
        report.spectraKnown = archive_.SpectrumCounts().known;
        report.records = archive_.RecordCounts();
        report.spectra = archive_.SpectrumCounts();
        report.clock = archive::DescribeClock(outcome.probeClock, outcome.pcOffsetSeconds);
        report.clockDiffers = archive::ClockDiffersFromPc(outcome.probeClock, outcome.pcOffsetSeconds);
        report.completed = outcome.completed();
        report.problem = DownloadProblem(outcome, state_);
    }
    emit downloaded(settings_.port, report);
    if (state_.ProbeFound != 1 && !stop_.load()) {
        connected_ = false;
        Release();
        emit lost(settings_.port, identity_.serial);
        Schedule(settings_.searchIntervalMs);
        return;
    }
    // The download held up the rhythm on purpose; it starts again from now.
    timer_.start(settings_.liveIntervalMs);
    sinceLastTick_.invalidate();
}

ProbeWatch::ProbeWatch(SessionSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      link_(std::make_unique<WatchLink>(settings_.port, stopRequested_,
                                        [this](const QString& text) { emit told(settings_.port, text); }))
{
    qRegisterMetaType<archive::ProbeIdentity>();
    qRegisterMetaType<archive::LiveReading>();
    qRegisterMetaType<DownloadReport>();
}

ProbeWatch::~ProbeWatch()
{
    RequestStop();
    Finish();
}

void ProbeWatch::Start()
{
    if (engine_)
        return;
    engine_ = std::make_unique<LinkEngine>(link_->link);
    engine_->SetEndWork([this] { EndSession(); });
    // The session's first tick: ticks its timer asks for meanwhile join nothing.
    engine_->Post(LinkRequest::LiveTick, [this](ProbeLink&) { StartSession(); });
}

// On the engine's thread: the session's timer and archive belong there.
void ProbeWatch::StartSession()
{
    if (stopRequested_)
        return;
    session_ = std::make_unique<ProbeSession>(settings_, stopRequested_, link_->link, *engine_);
    ProbeSession* session = session_.get();
    connect(session, &ProbeSession::found, this, &ProbeWatch::found, Qt::DirectConnection);
    connect(session, &ProbeSession::changed, this, &ProbeWatch::changed, Qt::DirectConnection);
    connect(session, &ProbeSession::lost, this, &ProbeWatch::lost, Qt::DirectConnection);
    connect(session, &ProbeSession::reading, this, &ProbeWatch::reading, Qt::DirectConnection);
    connect(session, &ProbeSession::downloadStarted, this, &ProbeWatch::downloadStarted, Qt::DirectConnection);
    connect(session, &ProbeSession::downloaded, this, &ProbeWatch::downloaded, Qt::DirectConnection);
    connect(session, &ProbeSession::problem, this, &ProbeWatch::problem, Qt::DirectConnection);
    session->Start();
}

void ProbeWatch::EndSession()
{
    if (!session_)
        return;
    session_->Release();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastRhythm_ = session_->Rhythm();
    }
    session_.reset();
}

void ProbeWatch::RequestStop()
{
    stopRequested_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (engine_)
        engine_->Halt();
}

void ProbeWatch::Finish()
{
    std::unique_ptr<LinkEngine> ending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending = std::move(engine_);
    }
    ending.reset();
}

RhythmStats ProbeWatch::Rhythm() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRhythm_;
}

}  // namespace kestrel::monitor

#include "probe_session.moc"
