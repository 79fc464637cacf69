#include "pty_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kestrel::sim {

namespace {

int BaudOf(speed_t speed)
{
    switch (speed) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

// No echo and no line editing on the probe's side, whoever opens it first.
bool MakeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

PtyPort::PtyPort(QObject* parent) : QObject(parent)
{
    connect(&clientWatch_, &ClientWatch::allClientsLeft, this, [this] {
        forgetUndelivered();
        emit clientClosed();
    });
}

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::open(QString* error)
{
    char name[256] = {};
    if (openpty(&masterFd_, &slaveFd_, name, nullptr, nullptr) != 0 || !MakeRaw(slaveFd_)) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    fcntl(masterFd_, F_SETFL, fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
    fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
    fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
    devicePath_ = QString::fromLocal8Bit(name);
    clientWatch_.watch(devicePath_);
    readNotifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PtyPort::readMaster);
    writeNotifier_ = std::make_unique<QSocketNotifier>(masterFd_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PtyPort::flushOutput);
    return true;
}

void PtyPort::close()
{
    clientWatch_.stop();
    readNotifier_.reset();
    writeNotifier_.reset();
    if (masterFd_ >= 0)
        ::close(masterFd_);
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    masterFd_ = slaveFd_ = -1;
    unwritten_.clear();
}

int PtyPort::lineSpeed() const
{
    termios settings{};
    if (slaveFd_ < 0 || tcgetattr(slaveFd_, &settings) != 0)
        return 0;
    return BaudOf(cfgetospeed(&settings));
}

void PtyPort::write(const QByteArray& bytes)
{
    clientWatch_.refresh();
    if (masterFd_ < 0 || !clientWatch_.anyClient())
        return;  // nobody listens: the bytes are lost on the line
    unwritten_.append(bytes);
    flushOutput();
}

void PtyPort::readMaster()
{
    clientWatch_.refresh();  // a session that ended before these bytes is forgotten first
    char buffer[4096];
    const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
    if (n > 0)
        emit bytesReceived(QByteArray(buffer, n), lineSpeed());
}

void PtyPort::flushOutput()
{
    while (!unwritten_.isEmpty()) {
        const ssize_t n = ::write(masterFd_, unwritten_.constData(), unwritten_.size());
        if (n <= 0)
            break;
        unwritten_.remove(0, n);
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(!unwritten_.isEmpty());
}

void PtyPort::forgetUndelivered()
{
    unwritten_.clear();
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (slaveFd_ >= 0)
        tcflush(slaveFd_, TCIFLUSH);
}

}  // namespace kestrel::sim
