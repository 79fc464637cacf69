#include "usb_adapter.h"

#include <utility>

namespace kestrel::sim {

UsbAdapter::UsbAdapter(Writer writer, QObject* parent) : QObject(parent), writer_(std::move(writer))
{
    connect(&alarm_, &LineAlarm::rang, this, &UsbAdapter::timerRanOut);
}

void UsbAdapter::pass(const QByteArray& bytes)
{
    if (latencyNs_ == 0) {
        writer_(bytes);
        return;
    }
    const bool wasEmpty = held_.isEmpty();
    held_ += bytes;
    if (held_.size() >= kPacketPayload)
        sendFullPackets();
    else if (wasEmpty)
        alarm_.startIn(latencyNs_);
}

// What is left after the full packets came in with these bytes: its timer
// starts now.
void UsbAdapter::sendFullPackets()
{
    const quint64 generation = generation_;
    while (held_.size() >= kPacketPayload) {
        const QByteArray packet = held_.left(kPacketPayload);
        held_.remove(0, kPacketPayload);
        writer_(packet);
        if (generation != generation_)
            return;
    }
    if (held_.isEmpty())
        alarm_.stop();
    else
        alarm_.startIn(latencyNs_);
}

void UsbAdapter::timerRanOut()
{
    if (!held_.isEmpty())
        writer_(std::exchange(held_, {}));
}

void UsbAdapter::clear()
{
    ++generation_;
    alarm_.stop();
    held_.clear();
}

}  // namespace kestrel::sim
