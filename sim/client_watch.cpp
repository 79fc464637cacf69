/*
 * Counts the programs holding the watched terminal open, using the kernel's open and close
 * notices. watch arms a non-blocking notice descriptor whose notifier calls refresh. refresh
 * drains the notices and signals allClientsLeft once closes bring the count to zero. stop closes
 * everything down.
 */
#include "client_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace kestrel::sim {

bool ClientWatch::watch(const QString& devicePath)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, devicePath.toLocal8Bit().constData(), IN_OPEN | IN_CLOSE) < 0) {
        stop();
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ClientWatch::refresh);
    return true;
}

void ClientWatch::stop()
{
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    openClients_ = 0;  // a terminal watched again starts with nobody on it
}

void ClientWatch::refresh()
{
    if (fd_ < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    bool someoneLeft = false;
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->mask & IN_OPEN)
                ++openClients_;
            // A close that arrives with the count at zero, such as one for an open made before the
            // watch, is dropped, so the count never goes negative.
            if ((event->mask & IN_CLOSE) && openClients_ > 0) {
                --openClients_;
                someoneLeft = true;
            }
            // Records vary in length: the fixed header plus len name bytes.
            p += sizeof(inotify_event) + event->len;
        }
    }
    if (someoneLeft && openClients_ == 0)
        emit allClientsLeft();
}

}  // namespace kestrel::sim
