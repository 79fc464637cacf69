#include "output_queue.h"

#include <algorithm>

namespace kestrel::sim {

namespace {
constexpr qint64 kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
}

OutputQueue::OutputQueue(Writer writer, QObject* parent)
    : QObject(parent), writer_(std::move(writer))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &OutputQueue::pump);
}

void OutputQueue::enqueue(const QList<Piece>& pieces)
{
    const bool wasIdle = pending_.isEmpty();
    pending_.append(pieces);
    if (wasIdle) {
        sending_ = false;
        phaseClock_.start();
        pump();
    }
}

void OutputQueue::clear()
{
    timer_.stop();
    pending_.clear();
    sending_ = false;
    sent_ = 0;
}

void OutputQueue::pump()
{
    while (!pending_.isEmpty()) {
        if (!gapElapsed() || !sendDueBytes())
            return;
        pending_.removeFirst();
        sending_ = false;
        phaseClock_.start();
    }
}

// True once the front piece may be sent; otherwise the timer is set for it.
bool OutputQueue::gapElapsed()
{
    if (sending_)
        return true;
    const qint64 remaining = pending_.first().gapMs - phaseClock_.elapsed();
    if (remaining > 0) {
        timer_.start(static_cast<int>(remaining));
        return false;
    }
    sending_ = true;
    sent_ = 0;
    phaseClock_.start();
    return true;
}

// Writes what is due of the front piece; true when all of it is out.
bool OutputQueue::sendDueBytes()
{
    const QByteArray& bytes = pending_.first().bytes;
    qsizetype due = bytes.size();
    if (paceBaudRate_ > 0) {
        const qsizetype lineBytes = phaseClock_.elapsed() * paceBaudRate_ / (kBitsPerByte * 1000);
        due = std::clamp<qsizetype>(lineBytes - pending_.first().leadBytes, 0, due);
    }
    if (due > sent_) {
        writer_(bytes.mid(sent_, due - sent_));
        sent_ = due;
    }
    if (sent_ < bytes.size()) {
        timer_.start(static_cast<int>(msUntilNextByte()));
        return false;
    }
    return true;
}

qint64 OutputQueue::msUntilNextByte() const
{
    const qint64 lineBytes = sent_ + 1 + pending_.first().leadBytes;
    const qint64 dueAtMs = (lineBytes * kBitsPerByte * 1000 + paceBaudRate_ - 1) / paceBaudRate_;
    return std::max<qint64>(1, dueAtMs - phaseClock_.elapsed());
}

}  // namespace kestrel::sim
