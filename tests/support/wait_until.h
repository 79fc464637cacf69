#pragma once
// Waiting for a condition, never for a fixed time: events run meanwhile, and
// the condition is looked at again after each of them and at least every
// few milliseconds, for conditions that change outside this process.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kestrel::test {

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    constexpr int kLookAgainMs = 10;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        wake.start(int(std::min<qint64>(left, kLookAgainMs)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace kestrel::test
