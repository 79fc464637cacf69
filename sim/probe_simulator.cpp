#include "probe_simulator.h"

#include "control_commands.h"

#include <QCoreApplication>

namespace kestrel::sim {

namespace {
constexpr int kRequestGapMs = 250;
}

ProbeSimulator::ProbeSimulator(const SimOptions& options, QObject* parent)
    : QObject(parent),
      options_(options),
      model_(options),
      handler_(model_),
      reader_(model_.rules().baudRate, model_.rules().twoByteT),
      output_([this](const QByteArray& bytes) { port_.write(bytes); })
{
    for (const NumberedFault& fault : options.faults)
        faults_.scheduleAt(fault.kind, fault.requestNumber);
    output_.setPaceBaudRate(options.pace ? model_.rules().baudRate : 0);
    requestGap_.setSingleShot(true);
    requestGap_.setInterval(kRequestGapMs);
    connect(&requestGap_, &QTimer::timeout, this, [this] { reader_.reset(); });
    connect(&port_, &PtyPort::bytesReceived, this, &ProbeSimulator::receive);
    connect(&port_, &PtyPort::clientClosed, this, &ProbeSimulator::forgetSession);
    connect(&control_, &ControlChannel::lineReceived, this, &ProbeSimulator::runControl);
    connect(&control_, &ControlChannel::inputClosed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool ProbeSimulator::start(QString* error)
{
    if (!port_.open(error))
        return false;
    ControlChannel::Say(port_.devicePath());
    if (options_.readControl)
        control_.start();
    return true;
}

void ProbeSimulator::receive(const QByteArray& bytes, int lineSpeed)
{
    // At a wrong speed the probe's receiver sees only noise.
    if (lineSpeed != model_.rules().baudRate) {
        reader_.reset();
        return;
    }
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
    const FaultKind fault = faults_.take({++answered_, request.code(), handler_.isSdBlockRead(request)});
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
    if (!pieces.isEmpty())
        pieces.first().leadBytes = requestWireBytes;
    output_.enqueue(pieces);
}

void ProbeSimulator::runControl(const QString& line)
{
    if (line == QLatin1String("vanish"))
        vanish(QStringLiteral("ok"));
    else
        ControlChannel::Say(RunControlCommand(line, {faults_, model_}));
}

// The device node disappears before anyone hears of it, so a test that sees
// the answer can rely on the node being gone.
void ProbeSimulator::vanish(const QString& acknowledgement)
{
    if (vanished_)
        return;
    vanished_ = true;
    output_.clear();
    port_.close();
    control_.stop();
    if (!acknowledgement.isEmpty())
        ControlChannel::Say(acknowledgement);
    ControlChannel::Say(QStringLiteral("vanished"));
    QCoreApplication::exit(0);
}

// What the program left unread went with its port; a new session starts clean.
void ProbeSimulator::forgetSession()
{
    output_.clear();
    reader_.reset();
    requestGap_.stop();
}

}  // namespace kestrel::sim
