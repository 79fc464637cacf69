#include "line_alarm.h"

#include <algorithm>
#include <cstdint>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kestrel::sim {

namespace {
constexpr qint64 kNsPerSecond = 1000000000;
}

LineAlarm::LineAlarm(QObject* parent) : QObject(parent)
{
    // The kernel may otherwise defer each wake by the thread's timer slack
    // (50 us by default), a per cent of a short exchange at 19200 baud.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &LineAlarm::acknowledge);
}

LineAlarm::~LineAlarm()
{
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void LineAlarm::startIn(qint64 nanoseconds)
{
    // A zero time would disarm the descriptor instead of ringing at once.
    const qint64 ns = std::max<qint64>(1, nanoseconds);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
    when.it_value.tv_nsec = static_cast<long>(ns % kNsPerSecond);
    timerfd_settime(fd_, 0, &when, nullptr);
}

void LineAlarm::stop()
{
    const itimerspec never{};
    timerfd_settime(fd_, 0, &never, nullptr);
}

void LineAlarm::acknowledge()
{
    uint64_t expirations = 0;
    if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations)
        emit rang();
}

}  // namespace kestrel::sim
