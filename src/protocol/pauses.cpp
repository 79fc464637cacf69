#include "protocol/pauses.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace kestrel {

void PauseLettingEventsRun(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void PauseWithoutEvents(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace kestrel
