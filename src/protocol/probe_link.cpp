#include "protocol/probe_link.h"

#include "protocol/port_detection.h"
#include "link/rs_comm.h"
#include "protocol/command_table.h"
#include "protocol/framing.h"
#include "protocol/reply_intake.h"
#include "shell/application_state.h"
#include "shell/frontend.h"

#include <QElapsedTimer>
#include <QObject>
#include <utility>

namespace kestrel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QByteArray kCrcError("Error CRC");
const QByteArray kOpenOrWriteFailed("ERR2");

bool IsItemCode(const QString& code)
{
    return code == QLatin1String("Z") || code == QLatin1String("S");
}

}  // namespace

ProbeLink::ProbeLink(ApplicationState& state, Frontend& frontend, RS_Comm& comm, PortDirectory& directory)
    : state_(state), frontend_(frontend), comm_(comm), directory_(directory)
{
}

ProbeLink::~ProbeLink() = default;

void ProbeLink::LetGo()
{
    --inUse_;
}

bool ProbeLink::MustRefuse() const
{
    return comm_.IsYielding();
}

void ProbeLink::Refuse(const QString& what)
{
    state_.CommandOk = 0;
    lastReply_ = ProbeReply::Failed(ReplyStatus::NotSent);
    frontend_.setMainStatus(QStringLiteral("Probe link busy: %1 not sent.").arg(what));
}

QString ProbeLink::portLabel() const
{
    return QString::number(state_.ComPort);
}

ProbeReply ProbeLink::ProbeCommand(const QString& code)
{
    if (MustRefuse()) {
        Refuse(code);
        return ProbeReply::Failed(ReplyStatus::NotSent);
    }
    Hold hold(*this);
    lastReply_ = exchange(code);
    return lastReply_;
}

namespace {

ReplyStatus StatusOf(ReplyOutcome outcome, const ApplicationState& s)
{
    switch (outcome) {
    case ReplyOutcome::Dropped: return ReplyStatus::Dropped;
    case ReplyOutcome::NoAnswer: return ReplyStatus::Timeout;
    case ReplyOutcome::BadCommand: return ReplyStatus::Timeout;
    case ReplyOutcome::CheckFailed: return ReplyStatus::BadCheck;
    case ReplyOutcome::OtherRequest: return ReplyStatus::WrongCommandLetter;
    case ReplyOutcome::Accepted: return s.CommandOk == 1 ? ReplyStatus::Ok : ReplyStatus::Malformed;
    }
    return ReplyStatus::Malformed;
}

}  // namespace

ProbeReply ProbeLink::exchange(const QString& code)
{
    ApplicationState& s = state_;
    s.CommandOk = 0;
    s.ReplyTimeoutMs = 900;
    s.TxFrame.clear();
    s.ReplyText.clear();

    const PreparedCommand command = PrepareCommand(code, s);
    if (!command.known) {
        s.ReplyText = "ERR-unknown command";
        frontend_.setMainStatus(QStringLiteral("Unknown probe command: %1").arg(code));
        return ProbeReply::Failed(ReplyStatus::NotSent);
    }
    s.ExpectedReplyLength = command.expectedReplyLength;
    s.ReplyTimeoutMs = command.timeoutMs;
    if (code == QLatin1String("P"))
        frontend_.clearConsole();
    announce(command.actionText);
    if (!command.failure.isEmpty()) {
        // Nothing is sent: a frame with a value cut to fit would change the probe wrongly.
        frontend_.appendConsole(kCrLf + command.failure);
        frontend_.setMainStatus(frontend_.mainStatus() + QStringLiteral(" > ") + command.failure);
        s.ReplyText = command.failure.toLatin1();
        return ProbeReply::Failed(ReplyStatus::NotSent);
    }
    s.TxFrame = ProtectFrame(BuildFrame(command.body, command.twoByteLength), s.BaudRate);

    if (!ensurePortOpen())
        return ProbeReply::Failed(ReplyStatus::PortFailure);
    // Whatever waits now answered an earlier request (late, or sent twice).
    comm_.CommPurgeInput(s.ComPort);
    if (!writeFrame())
        return ProbeReply::Failed(ReplyStatus::PortFailure);
    bool fault = false;
    bool portFailed = false;
    const QByteArray received = readReply(fault, portFailed);
    runWorkWhileOnLine();  // no reply byte came, or the read failed
    if (!fault && isStaleItemReply(code, received)) {
        ReportReplyToOtherRequest(s, frontend_);
        return ProbeReply::Failed(ReplyStatus::Stale);
    }
    ReplyItems items;
    const ReplyOutcome outcome = TakeReply(code, received, fault, s, frontend_, &items);
    if (outcome == ReplyOutcome::Accepted)
        rememberItemReply(code, received);
    if (outcome == ReplyOutcome::CheckFailed)
        afterFailedCheck(code);
    if (portFailed)
        return ProbeReply::Failed(ReplyStatus::PortFailure);
    const ReplyStatus status = StatusOf(outcome, s);
    if (status != ReplyStatus::Ok)
        items = {};
    return {status, status == ReplyStatus::Ok || status == ReplyStatus::Malformed ? s.ReplyText : QByteArray(),
            std::move(items)};
}

void ProbeLink::runWorkWhileOnLine()
{
    if (auto work = std::exchange(whileOnLine_, nullptr))
        work();
}

void ProbeLink::announce(const QString& actionText)
{
    const QString text = QStringLiteral("Send to COM ") + portLabel() + QStringLiteral(" > ") + actionText;
    frontend_.setLinkStatus(text);
    frontend_.setMainStatus(text);
    frontend_.appendConsole(actionText + kCrLf);
}

void ProbeLink::dropLines()
{
    comm_.CommSetLine(state_.ComPort, RS_Comm::Rts, 0);
    comm_.CommSetLine(state_.ComPort, RS_Comm::Dtr, 0);
}

bool ProbeLink::ensurePortOpen()
{
    ApplicationState& s = state_;
    if (s.ComPort == s.OpenComPort)
        return true;
    s.OpenComPort = s.ComPort;
    if (s.ComPort >= 1) {
        dropLines();  // results ignored: a pseudo-terminal has no modem lines
        comm_.CommClose(s.ComPort);
    }
    const QString name = QStringLiteral("COM") + portLabel();
    frontend_.appendConsole(name + QStringLiteral(" Open ") + kCrLf);
    const QString settings = s.BaudRate == 19200 ? QStringLiteral("baud=19200 parity=N data=8 stop=1")
                                                 : QStringLiteral("baud=115200 parity=N data=8 stop=1");
    if (comm_.CommOpen(s.ComPort, name, settings) != 0) {
        comm_.CommGetErrorText(s.CommErrorText);
        frontend_.appendConsole(name + QStringLiteral(" Open Error: ") + s.CommErrorText + kCrLf);
        dropLines();
        comm_.CommClose(s.ComPort);
        s.OpenComPort = 0;
        s.ReplyText = kOpenOrWriteFailed;
        return false;
    }
    comm_.CommSetLine(s.ComPort, RS_Comm::Rts, 1);
    comm_.CommSetLine(s.ComPort, RS_Comm::Dtr, 1);
    return true;
}

bool ProbeLink::writeFrame()
{
    ApplicationState& s = state_;
    const int written = comm_.CommWrite(s.ComPort, s.TxFrame);
    if (written != s.TxFrame.size()) {
        comm_.CommGetErrorText(s.CommErrorText);
        const QString status = QStringLiteral("Write to COM port failed. (") + s.CommErrorText + QStringLiteral(")");
        frontend_.setLinkStatus(status);
        frontend_.setMainStatus(frontend_.mainStatus() + QStringLiteral(" > ") + status);
        s.ReplyFault = 1;
        s.OpenComPort = 0;
        s.ReplyText = kOpenOrWriteFailed;
        return false;
    }
    frontend_.setLinkStatus(QStringLiteral("Write Ok."));
    return true;
}

// Collects the reply until it has the expected length, the read fails or the
// timeout passes. Local buffers: a refused call arriving meanwhile may touch
// the shared reply variables without cutting this read short.
QByteArray ProbeLink::readReply(bool& fault, bool& portFailed)
{
    ApplicationState& s = state_;
    s.RxBuffer.clear();
    s.RxChunk.clear();
    s.ReplyFault = 0;
    fault = false;
    portFailed = false;
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    const qint64 timeoutMs = static_cast<qint64>(s.ReplyTimeoutMs);
    for (;;) {
        QByteArray chunk;
        const int n = comm_.CommRead(s.ComPort, chunk, 1);
        if (n < 0) {
            comm_.CommGetErrorText(s.CommErrorText);
            const QString status = QStringLiteral("Read from COM port failed. (") + s.CommErrorText + QStringLiteral(")");
            frontend_.setLinkStatus(status);
            frontend_.setMainStatus(frontend_.mainStatus() + QStringLiteral(" > ") + status);
            fault = true;
            portFailed = true;
            dropLines();
            comm_.CommClose(s.ComPort);
            s.OpenComPort = 0;
            return kReplyReadFailureText;
        }
        buffer.append(chunk);
        if (!buffer.isEmpty())
            runWorkWhileOnLine();
        if (buffer.size() >= s.ExpectedReplyLength)
            return buffer;
        const qint64 elapsed = clock.elapsed();
        if (elapsed >= timeoutMs) {
            fault = true;
            return buffer + kReplyTimeoutText;
        }
        comm_.WaitForData(s.ComPort, static_cast<int>(timeoutMs - elapsed));
    }
}

// A late reply to a record or spectrum request can be taken for the answer to
// its retry; the retry's own answer then arrives after the next item was
// asked for. The same bytes for another item are that answer.
bool ProbeLink::isStaleItemReply(const QString& code, const QByteArray& reply) const
{
    return IsItemCode(code) && !lastItemReply_.isEmpty() && state_.TxFrame != lastItemRequest_
        && reply == lastItemReply_;
}

void ProbeLink::rememberItemReply(const QString& code, const QByteArray& reply)
{
    if (!IsItemCode(code))
        return;
    lastItemRequest_ = state_.TxFrame;
    lastItemReply_ = reply;
}

void ProbeLink::afterFailedCheck(const QString& code)
{
    ApplicationState& s = state_;
    // Inside a search the port being tried is simply given up.
    if (s.BaudRate == 115200 && code != QLatin1String("P") && !Searching()) {
        RedetectProbe(*this);
        s.CommandOk = 0;
        s.ReplyText = kCrcError;
    }
}

}  // namespace kestrel
