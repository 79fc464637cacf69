#include "link/low_latency.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kestrel {

namespace {

using Outcome = LatencyGrant::Outcome;

constexpr int kLowestTimerMs = 1;
constexpr int kHighestTimerMs = 255;  // the attribute holds one byte

struct RouteResult {
    Outcome outcome = Outcome::NotSupported;
    QString reason;
};

QString SystemText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

#ifdef Q_OS_LINUX

// The driver answers "not for me" in several ways; only a refusal of the
// user's rights is a refusal.
RouteResult FromErrno(int number)
{
    if (number == EPERM || number == EACCES)
        return {Outcome::Refused, SystemText(number)};
    return {};
}

RouteResult SetLowLatencyFlag(int fd)
{
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return FromErrno(errno);
    if (serial.flags & ASYNC_LOW_LATENCY)
        return {Outcome::Granted, {}};
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &serial) != 0)
        return FromErrno(errno);
    // Some drivers take the call and keep their own flags.
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || !(serial.flags & ASYNC_LOW_LATENCY))
        return {};
    return {Outcome::Granted, {}};
}

std::optional<QByteArray> ReadAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(64);
}

// An attribute takes one write of its whole text; errno tells a refusal.
int WriteAttribute(const QString& path, const QByteArray& text)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    const int error = written == text.size() ? 0 : (written < 0 ? errno : EIO);
    ::close(fd);
    return error;
}

RouteResult LowerLatencyTimer(const QString& path, int* timerMs)
{
    *timerMs = ParseLatencyTimer(ReadAttribute(path));
    if (*timerMs < 0)
        return {};
    if (*timerMs <= kLowestTimerMs)
        return {Outcome::Granted, {}};
    const int error = WriteAttribute(path, QByteArray::number(kLowestTimerMs));
    if (error != 0)
        return error == EPERM || error == EACCES || error == EROFS ? RouteResult{Outcome::Refused, SystemText(error)}
                                                                   : RouteResult{};
    *timerMs = ParseLatencyTimer(ReadAttribute(path));
    return *timerMs >= 0 && *timerMs <= kLowestTimerMs ? RouteResult{Outcome::Granted, {}} : RouteResult{};
}

#endif

}  // namespace

int ParseLatencyTimer(const std::optional<QByteArray>& text)
{
    if (!text)
        return -1;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok && value >= 0 && value <= kHighestTimerMs ? value : -1;
}

QString LatencyTimerPath(const QString& devicePath)
{
    return QStringLiteral("/sys/class/tty/%1/device/latency_timer").arg(QFileInfo(devicePath).fileName());
}

LatencyGrant RequestLowLatency(int fd, const QString& devicePath)
{
    LatencyGrant grant;
#ifdef Q_OS_LINUX
    // The flag first: on adapters that know it, it also sets their timer.
    const RouteResult flag = SetLowLatencyFlag(fd);
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    const RouteResult timer = LowerLatencyTimer(LatencyTimerPath(canonical.isEmpty() ? devicePath : canonical),
                                                &grant.timerMs);
    if (flag.outcome == Outcome::Granted || timer.outcome == Outcome::Granted) {
        grant.outcome = Outcome::Granted;
    } else if (flag.outcome == Outcome::Refused || timer.outcome == Outcome::Refused) {
        grant.outcome = Outcome::Refused;
        grant.reason = flag.outcome == Outcome::Refused ? flag.reason : timer.reason;
    }
#else
    Q_UNUSED(fd);
    Q_UNUSED(devicePath);
#endif
    return grant;
}

QString DescribeLatency(const LatencyGrant& grant)
{
    QString text;
    switch (grant.outcome) {
    case Outcome::Granted: text = QStringLiteral("low latency granted"); break;
    case Outcome::NotSupported: text = QStringLiteral("low latency not supported by this port"); break;
    case Outcome::Refused: text = QStringLiteral("low latency refused: %1").arg(grant.reason); break;
    }
    if (grant.timerMs >= 0)
        text += QStringLiteral(" (latency timer %1 ms)").arg(grant.timerMs);
    return text;
}

}  // namespace kestrel
