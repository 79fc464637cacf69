#include "probe_simulator.h"

#include "control_commands.h"

#include <QCoreApplication>
#include <cstdio>

namespace kestrel::sim {

namespace {
constexpr int kRequestGapMs = 250;
constexpr int kChatterIntervalMs = 5;
}

ProbeSimulator::ProbeSimulator(const SimOptions& options, QObject* parent)
    : QObject(parent),
      options_(options),
      model_(options),
      handler_(model_),
      reader_(model_.rules().baudRate, model_.rules().twoByteT),
      link_(options.link, options.vanishEverySeconds > 0),
      adapter_([this](const QByteArray& bytes) { port_.write(bytes); }),
      output_([this](const QByteArray& bytes) { adapter_.pass(bytes); }),
      report_(options.statusFile)
{
    for (const NumberedFault& fault : options.faults)
        faults_.scheduleAt(fault.kind, fault.requestNumber);
    faults_.setRandom(RandomFaults(options.randomFaults, options.seed));
    output_.setPaceBaudRate(options.pace ? model_.rules().baudRate : 0);
    adapter_.setLatencyMs(options.adapterLatencyMs);
    requestGap_.setSingleShot(true);
    requestGap_.setInterval(kRequestGapMs);
    presence_.setSingleShot(true);
    connect(&requestGap_, &QTimer::timeout, this, [this] { reader_.reset(); });
    connect(&presence_, &QTimer::timeout, this, &ProbeSimulator::togglePresence);
    chatter_.setInterval(kChatterIntervalMs);
    connect(&chatter_, &QTimer::timeout, this, &ProbeSimulator::chatter);
    connect(&port_, &PtyPort::bytesReceived, this, &ProbeSimulator::receive);
    connect(&port_, &PtyPort::clientClosed, this, &ProbeSimulator::forgetSession);
    connect(&control_, &ControlChannel::lineReceived, this, &ProbeSimulator::runControl);
    connect(&control_, &ControlChannel::inputClosed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool ProbeSimulator::start(QString* error)
{
    if (options_.vanishEverySeconds > 0 && !link_.active()) {
        *error = QStringLiteral("no folder for the link to the terminal");
        return false;
    }
    if (!plug(error))
        return false;
    ControlChannel::Say(link_.active() ? link_.path() : port_.devicePath());
    if (options_.readControl)
        control_.start();
    if (options_.chatty)
        chatter_.start();
    return true;
}

// A line of readings as a talkative instrument sends them, now and then with
// an "@" in it, whoever listens and at whatever speed.
void ProbeSimulator::chatter()
{
    if (port_.backlogged())
        return;
    ++chatLines_;
    port_.write(QStringLiteral("T=%1.%2 RH=%3 P=%4%5\r\n")
                    .arg(20 + chatLines_ % 7)
                    .arg(chatLines_ % 10)
                    .arg(40 + chatLines_ % 13)
                    .arg(1000 + chatLines_ % 29)
                    .arg(chatLines_ % 3 == 0 ? QStringLiteral(" @") : QString())
                    .toLatin1());
}

void ProbeSimulator::finish()
{
    presence_.stop();
    link_.remove();
    report_.writeNow();
    if (!options_.randomFaults.isEmpty() || options_.vanishEverySeconds > 0)
        std::fprintf(stderr, "kestrel-probe-sim: %s\n", qPrintable(report_.line()));
}

void ProbeSimulator::receive(const QByteArray& bytes, int lineSpeed)
{
    // At a wrong speed the probe's receiver sees only noise.
    if (options_.chatty || lineSpeed != model_.rules().baudRate) {
        reader_.reset();
        return;
    }
    requestArrived_.start();
    for (const Request& request : reader_.feed(bytes)) {
        if (!handle(request))
            return;
    }
    if (reader_.idle())
        requestGap_.stop();
    else
        requestGap_.start();
}

bool ProbeSimulator::handle(const Request& request)
{
    if (!handler_.accepts(request))
        return true;
    if (swapAt_ && answered_ + 1 >= *swapAt_) {
        model_ = ProbeModel(swapTo_);
        swapAt_.reset();
    }
    const FaultKind fault = faults_.take({++answered_, request.code(), handler_.isSdBlockRead(request)});
    report_.answered(fault);
    switch (fault) {
    case FaultKind::Vanish:
        vanish();
        return false;
    case FaultKind::NoReply:
    case FaultKind::SdFail:
        return true;
    default:
        deliver(handler_.execute(request), fault, RequestWireBytes(request));
        return true;
    }
}

// Bytes the request took on the line: "@", the length field, the body and the
// check, plus the COBS code byte and delimiter at 19200.
int ProbeSimulator::RequestWireBytes(const Request& request) const
{
    const int body = static_cast<int>(request.body.size());
    return model_.rules().baudRate == 19200 ? body + 5 : body + 4;
}

void ProbeSimulator::deliver(const QByteArray& frame, FaultKind fault, int requestWireBytes)
{
    const QByteArray reply = ProtectReply(frame, model_.rules().baudRate, fault == FaultKind::BadCheck);
    QList<Piece> pieces = PiecesFor(reply, fault);
    if (fault == FaultKind::Late) {
        // Held apart from the queue, so the replies to later requests pass it.
        QTimer::singleShot(kLateReplyMs, this, [this, pieces, session = session_] {
            if (session == session_)
                output_.enqueue(pieces);
        });
        return;
    }
    if (!pieces.isEmpty())
        pieces.first().leadBytes = requestWireBytes;
    output_.enqueue(pieces, requestArrived_.nsecsElapsed());
}

void ProbeSimulator::runControl(const QString& line)
{
    if (line == QLatin1String("vanish"))
        vanish(QStringLiteral("ok"));
    else if (line == QLatin1String("unplug"))
        ControlChannel::Say(unplugCommand());
    else if (line == QLatin1String("plug"))
        ControlChannel::Say(plugCommand());
    else if (line == QLatin1String("counts"))
        ControlChannel::Say(QStringLiteral("ok ") + report_.line());
    else if (line == QLatin1String("swap") || line.startsWith(QLatin1String("swap ")))
        ControlChannel::Say(swapCommand(line));
    else
        ControlChannel::Say(RunControlCommand(line, {faults_, model_}));
}

// Nothing of the session changes: the terminal stays open, only the probe
// behind it is another.
QString ProbeSimulator::swapCommand(const QString& line)
{
    QString error;
    const std::optional<ProbeSwap> swap = ParseProbeSwap(line, options_, &error);
    if (!swap)
        return QStringLiteral("error ") + error;
    swapTo_ = swap->newProbe;
    swapAt_ = answered_ + swap->afterRequests + 1;
    if (swap->afterRequests == 0) {
        model_ = ProbeModel(swapTo_);
        swapAt_.reset();
    }
    return QStringLiteral("ok");
}

// The device node disappears before anyone hears of it, so a test that sees
// the answer can rely on the node being gone.
void ProbeSimulator::vanish(const QString& acknowledgement)
{
    if (vanished_)
        return;
    vanished_ = true;
    if (report_.present())
        unplug();
    presence_.stop();
    control_.stop();
    if (!acknowledgement.isEmpty())
        ControlChannel::Say(acknowledgement);
    ControlChannel::Say(QStringLiteral("vanished"));
    QCoreApplication::exit(0);
}

// The terminal (re)appears; with a link, at the link's path. Counts as a
// return except the first time.
bool ProbeSimulator::plug(QString* error)
{
    if (!port_.open(error))
        return false;
    if (link_.active() && !link_.pointTo(port_.devicePath(), error)) {
        port_.close();
        return false;
    }
    if (!report_.present())
        report_.returned();
    if (options_.vanishEverySeconds > 0)
        presence_.start(options_.vanishEverySeconds * 1000);
    return true;
}

// The link goes first: whoever looks for the port by its path finds nothing
// from the moment the terminal starts to go.
void ProbeSimulator::unplug()
{
    forgetSession();
    link_.remove();
    port_.close();
    report_.vanished();
    if (options_.vanishEverySeconds > 0)
        presence_.start(options_.vanishDownSeconds * 1000);
}

void ProbeSimulator::togglePresence()
{
    if (report_.present()) {
        unplug();
        return;
    }
    QString error;
    if (!plug(&error)) {
        std::fprintf(stderr, "kestrel-probe-sim: the terminal could not come back: %s\n", qPrintable(error));
        presence_.start(options_.vanishDownSeconds * 1000);  // tried again after another down time
    }
}

QString ProbeSimulator::unplugCommand()
{
    if (!report_.present())
        return QStringLiteral("error the terminal is already gone");
    unplug();
    return QStringLiteral("ok");
}

QString ProbeSimulator::plugCommand()
{
    if (report_.present())
        return QStringLiteral("error the terminal is there");
    QString error;
    if (!plug(&error))
        return QStringLiteral("error ") + error;
    return QStringLiteral("ok ") + (link_.active() ? link_.path() : port_.devicePath());
}

// What the program left unread went with its port; a new session starts clean.
void ProbeSimulator::forgetSession()
{
    ++session_;
    output_.clear();
    adapter_.clear();
    reader_.reset();
    requestGap_.stop();
}

}  // namespace kestrel::sim
