#include "link/rs_comm.h"

#include "link/port_directory.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>
#include <QFile>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif
#include <cstring>
#include <unistd.h>

namespace kestrel {

namespace {

constexpr int kMaxPort = 256;
constexpr int kWriteTimeoutMs = 1000;

struct LineSettings {
    qint32 baud = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Reads "baud=19200 parity=N data=8 stop=1"; false on anything it does not know.
bool ParseSettings(const QString& text, LineSettings& out)
{
    const QStringList items = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (items.isEmpty())
        return false;
    for (const QString& item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0).toLower();
        const QString value = item.section(QLatin1Char('='), 1).toUpper();
        bool ok = true;
        if (key == QLatin1String("baud")) {
            out.baud = value.toInt(&ok);
            ok = ok && out.baud > 0;
        } else if (key == QLatin1String("parity")) {
            static const QHash<QString, QSerialPort::Parity> parities{
                {QStringLiteral("N"), QSerialPort::NoParity}, {QStringLiteral("E"), QSerialPort::EvenParity},
                {QStringLiteral("O"), QSerialPort::OddParity}, {QStringLiteral("M"), QSerialPort::MarkParity},
                {QStringLiteral("S"), QSerialPort::SpaceParity}};
            ok = parities.contains(value);
            out.parity = parities.value(value);
        } else if (key == QLatin1String("data")) {
            const int bits = value.toInt(&ok);
            ok = ok && bits >= 5 && bits <= 8;
            out.dataBits = static_cast<QSerialPort::DataBits>(bits);
        } else if (key == QLatin1String("stop")) {
            ok = value == QLatin1String("1") || value == QLatin1String("2");
            out.stopBits = value == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop;
        } else {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return out.baud > 0;
}

// Almost every request finds the input empty; asking is one cheap call, while
// a flush of the terminal's queues costs a noticeable share of a fast exchange.
bool NothingWaiting(QSerialPort& serial)
{
    if (serial.bytesAvailable() > 0)
        return false;
#ifdef Q_OS_UNIX
    int waiting = 0;
    return ::ioctl(serial.handle(), FIONREAD, &waiting) == 0 && waiting == 0;
#else
    return false;
#endif
}

}  // namespace

RS_Comm::RS_Comm(const PortDirectory& directory, QObject* parent) : QObject(parent), directory_(directory) {}

RS_Comm::~RS_Comm() = default;

RS_Comm::PortRecord* RS_Comm::record(int port)
{
    if (port < 1 || port > kMaxPort)
        return nullptr;
    return &ports_[static_cast<size_t>(port)];
}

bool RS_Comm::IsOpen(int port) const
{
    return port >= 1 && port <= kMaxPort && ports_[static_cast<size_t>(port)].open;
}

int RS_Comm::OpenFailureOf(int port) const
{
    return port >= 1 && port <= kMaxPort ? ports_[static_cast<size_t>(port)].openFailure : 0;
}

LatencyGrant RS_Comm::LatencyOf(int port) const
{
    return port >= 1 && port <= kMaxPort ? ports_[static_cast<size_t>(port)].latency : LatencyGrant{};
}

int RS_Comm::errorNumberOf(const QSerialPort& serial) const
{
    // The serial layer hides errno; map its categories back onto the
    // system's numbers so that the texts are the system's own.
    switch (serial.error()) {
    case QSerialPort::NoError: return 0;
    case QSerialPort::DeviceNotFoundError: return ENOENT;
    case QSerialPort::PermissionError: return EACCES;
    case QSerialPort::OpenError: return EBUSY;
    case QSerialPort::NotOpenError: return EBADF;
    case QSerialPort::WriteError:
    case QSerialPort::ReadError: return EIO;
    case QSerialPort::ResourceError: return ENODEV;
    case QSerialPort::UnsupportedOperationError: return ENOTTY;
    case QSerialPort::TimeoutError: return ETIMEDOUT;
    case QSerialPort::UnknownError: return EIO;
    }
    return EIO;
}

// The serial layer reports a device that another program holds (its lock
// file, or exclusive use) as a permission error. A device we may read and
// write is in use, not forbidden.
int RS_Comm::openErrorNumberOf(const QSerialPort& serial, const QString& path) const
{
    const int number = errorNumberOf(serial);
    if (number != EACCES)
        return number;
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 ? EBUSY : EACCES;
}

void RS_Comm::recordApiError(int number, const QString& routine)
{
    LastCommError.source = FailureSource::Link;
    LastCommError.number = number;
    LastCommError.routine = routine;
    LastCommError.message = CommSystemMessage(number);
}

void RS_Comm::recordApiErrorWithFlags(int number, const QString& routine)
{
    recordApiError(number, routine);
    // No line-error flags are reported by this platform's serial layer.
    LastCommError.message += QStringLiteral("  COMM Error Flags = 0");
}

void RS_Comm::recordUnexpected(int number, const QString& routine, const QString& message)
{
    LastCommError.source = FailureSource::Link;
    LastCommError.number = number;
    LastCommError.routine = routine;
    LastCommError.message = message;
}

QString RS_Comm::CommSystemMessage(int number)
{
    if (number <= 0)
        return {};
    const char* text = std::strerror(number);
    QString message = text ? QString::fromLocal8Bit(text).left(255) : QString();
    if (message.startsWith(QLatin1String("Unknown error")))
        return {};
    return message.trimmed();
}

int RS_Comm::CommGetErrorText(QString& text) const
{
    text = QStringLiteral("Error (%1): %2 - %3")
               .arg(LastCommError.number)
               .arg(LastCommError.routine, LastCommError.message);
    return LastCommError.number;
}

bool RS_Comm::applySettings(QSerialPort& serial, const QString& settings)
{
    LineSettings line;
    if (!ParseSettings(settings, line)) {
        recordApiError(EINVAL, QStringLiteral("CommOpen (BuildCommDCB)"));
        return false;
    }
    const bool ok = serial.setBaudRate(line.baud) && serial.setDataBits(line.dataBits)
        && serial.setParity(line.parity) && serial.setStopBits(line.stopBits)
        && serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        recordApiError(errorNumberOf(serial), QStringLiteral("CommOpen (SetCommState)"));
        return false;
    }
    return true;
}

int RS_Comm::CommOpen(int port, const QString& portName, const QString& settings)
{
    releaseClosedHandles();
    PortRecord* rec = record(port);
    if (!rec) {
        recordUnexpected(EINVAL, QStringLiteral("CommOpen"), QStringLiteral("Port number out of range."));
        return EINVAL;
    }
    if (rec->open) {
        recordUnexpected(-1, QStringLiteral("CommOpen"), QStringLiteral("Port in use."));
        return -1;
    }
    if (halted_) {
        recordUnexpected(ECANCELED, QStringLiteral("CommOpen"), CommSystemMessage(ECANCELED));
        return ECANCELED;
    }
    auto serial = std::make_unique<QSerialPort>();
    const QString path = directory_.ResolveName(portName);
    serial->setPortName(path);
    if (serial->portName().isEmpty() || !serial->open(QIODevice::ReadWrite)) {
        const int number = serial->portName().isEmpty() ? ENOENT : openErrorNumberOf(*serial, path);
        recordApiError(number ? number : EIO, QStringLiteral("CommOpen (CreateFile)"));
        LastOpenError = LastCommError;
        LastOpenErrorPort = port;
        rec->openFailure = LastCommError.number;
        return LastCommError.number;
    }
    rec->handle = std::move(serial);
    rec->open = true;
    rec->openFailure = 0;
    QSerialPort& opened = *rec->handle;
    connect(&opened, &QSerialPort::errorOccurred, this, [this, &opened](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
            closeFailedDevice(opened);
    });
    // Replies are at most 516 bytes; anything beyond the 1024-byte buffer
    // stays queued in the driver until the next read.
    opened.setReadBufferSize(kBufferSize);
    if (!opened.clear(QSerialPort::AllDirections)) {
        recordApiError(errorNumberOf(opened), QStringLiteral("CommOpen (PurgeComm)"));
        return LastCommError.number;
    }
    if (!applySettings(opened, settings))
        return LastCommError.number;
    rec->latency = RequestLowLatency(int(opened.handle()), path);
    emit latencyReported(port, portName + QStringLiteral(": ") + DescribeLatency(rec->latency));
    return 0;
}

// A device that went away (the probe unplugged) reports its failure again on
// every turn of the event loop for as long as it stays open: the port would
// spin. Its device is closed at once; the port stays open for the program,
// whose next read or write reports the failure.
void RS_Comm::closeFailedDevice(QSerialPort& serial)
{
    disconnect(&serial, &QSerialPort::errorOccurred, this, nullptr);
    serial.close();
}

int RS_Comm::CommPurgeInput(int port)
{
    PortRecord* rec = record(port);
    if (!rec || !rec->open || !rec->handle->isOpen())
        return 0;  // nothing to discard; the write reports a port that is gone
    if (NothingWaiting(*rec->handle))
        return 0;
    if (!rec->handle->clear(QSerialPort::Input)) {
        recordApiError(errorNumberOf(*rec->handle), QStringLiteral("CommPurge (PurgeComm)"));
        rec->handle->clearError();
        return LastCommError.number;
    }
    return 0;
}

int RS_Comm::CommClose(int port)
{
    PortRecord* rec = record(port);
    if (!rec)
        return 0;
    if (!rec->open)
        return 0;
    if (rec->handle->isOpen())
        rec->handle->close();
    rec->open = false;
    // Not a deferred delete: that waits for the event loop to come back to
    // the level it was posted at, and a program without windows, whose only
    // events are its timers and its ports, may leave it waiting for good.
    closedHandles_.push_back(std::move(rec->handle));
    releaseClosedHandles();
    return 0;
}

void RS_Comm::releaseClosedHandles()
{
    if (yieldDepth_ == 0)
        closedHandles_.clear();
}

int RS_Comm::CommSetLine(int port, int line, int state)
{
    PortRecord* rec = record(port);
    if (!rec || !rec->open) {
        recordUnexpected(EBADF, QStringLiteral("CommSetLine"), CommSystemMessage(EBADF));
        return EBADF;
    }
    QSerialPort& serial = *rec->handle;
    bool ok = false;
    switch (line) {
    case Break: ok = serial.isOpen() && serial.setBreakEnabled(state != 0); break;
    case Dtr: ok = serial.isOpen() && serial.setDataTerminalReady(state != 0); break;
    case Rts: ok = serial.isOpen() && serial.setRequestToSend(state != 0); break;
    default:
        recordUnexpected(EINVAL, QStringLiteral("CommSetLine"), CommSystemMessage(EINVAL));
        return EINVAL;
    }
    if (!ok) {
        recordApiError(errorNumberOf(serial), QStringLiteral("CommSetLine (EscapeCommFunction)"));
        serial.clearError();
        return LastCommError.number;
    }
    return 0;
}

int RS_Comm::CommWrite(int port, const QByteArray& data)
{
    PortRecord* rec = record(port);
    if (!rec || !rec->open) {
        recordUnexpected(EBADF, QStringLiteral("CommWrite"), CommSystemMessage(EBADF));
        return 0;
    }
    QSerialPort& serial = *rec->handle;
    const qint64 accepted = serial.isOpen() ? serial.write(data) : -1;  // closed: its device failed
    bool ok = accepted == data.size();
    while (ok && serial.bytesToWrite() > 0)
        ok = serial.waitForBytesWritten(kWriteTimeoutMs);
    if (!ok) {
        recordApiErrorWithFlags(errorNumberOf(serial) ? errorNumberOf(serial) : EIO, QStringLiteral("CommWrite (WriteFile)"));
        serial.clearError();
        return -1;
    }
    return static_cast<int>(data.size());
}

int RS_Comm::CommRead(int port, QByteArray& data, int size)
{
    data.clear();
    PortRecord* rec = record(port);
    if (!rec || !rec->open) {
        recordUnexpected(EBADF, QStringLiteral("CommRead"), CommSystemMessage(EBADF));
        return -1;
    }
    QSerialPort& serial = *rec->handle;
    const auto error = serial.error();
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || !serial.isOpen()) {
        recordApiError(errorNumberOf(serial) ? errorNumberOf(serial) : EIO, QStringLiteral("CommRead (ClearCommError)"));
        serial.clearError();
        return -1;
    }
    const qint64 waiting = serial.bytesAvailable();
    if (waiting <= 0)
        return 0;
    const qint64 length = std::min<qint64>(std::max<qint64>(size, waiting), kBufferSize);
    data = serial.read(length);
    if (data.isEmpty() && serial.error() != QSerialPort::NoError) {
        recordApiErrorWithFlags(errorNumberOf(serial), QStringLiteral("CommRead (ReadFile)"));
        serial.clearError();
        return -1;
    }
    return static_cast<int>(data.size());
}

void RS_Comm::Halt()
{
    halted_ = true;
    for (int port = 1; port < static_cast<int>(ports_.size()); ++port) {
        if (ports_[port].open)
            CommClose(port);
    }
}

void RS_Comm::WaitForData(int port, int timeoutMs)
{
    PortRecord* rec = record(port);
    if (!rec || !rec->open || timeoutMs <= 0 || halted_)
        return;
    QSerialPort* serial = rec->handle.get();
    if (serial->bytesAvailable() > 0 || serial->error() != QSerialPort::NoError || !serial->isOpen())
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(serial, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    connect(serial, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    connect(serial, &QIODevice::aboutToClose, &loop, &QEventLoop::quit);  // closed by an event meanwhile
    deadline.start(timeoutMs);
    ++yieldDepth_;
    loop.exec();
    --yieldDepth_;
}

}  // namespace kestrel
