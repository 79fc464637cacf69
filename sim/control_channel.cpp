#include "control_channel.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace kestrel::sim {

void ControlChannel::start()
{
    notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ControlChannel::readInput);
}

void ControlChannel::Say(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ControlChannel::readInput()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        stop();
        emit inputClosed();
        return;
    }
    pending_.append(buffer, n);
    qsizetype end = 0;
    while (notifier_ && (end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        emit lineReceived(line);
    }
}

}  // namespace kestrel::sim
