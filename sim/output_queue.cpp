#include "output_queue.h"

#include <algorithm>

namespace kestrel::sim {

namespace {
constexpr qint64 kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr qint64 kNsPerSecond = 1000000000;
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kChunksPerSecond = 1000;  // about a millisecond of line time each
// A timer wakes a process some tens of microseconds after its moment, which
// a real line never does; the last byte of a piece ends an exchange, so its
// chunk is woken for this much early and its moment waited for on the clock.
constexpr qint64 kFinalChunkLeadNs = 200000;
}

OutputQueue::OutputQueue(Writer writer, QObject* parent)
    : QObject(parent), writer_(std::move(writer))
{
    clock_.start();
    connect(&alarm_, &LineAlarm::rang, this, &OutputQueue::pump);
}

void OutputQueue::enqueue(const QList<Piece>& pieces, qint64 requestAgeNs)
{
    const bool wasIdle = pending_.isEmpty();
    pending_.append(pieces);
    if (wasIdle) {
        sending_ = false;
        phaseStartNs_ = clock_.nsecsElapsed() - requestAgeNs;
        pump();
    }
}

void OutputQueue::clear()
{
    ++generation_;
    alarm_.stop();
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
        phaseStartNs_ = clock_.nsecsElapsed();
    }
}

// True once the front piece may be sent; otherwise the alarm is set for it.
bool OutputQueue::gapElapsed()
{
    if (sending_)
        return true;
    const qint64 gapNs = pending_.first().gapMs * kNsPerMs;
    if (phaseNs() < gapNs) {
        alarm_.startIn(gapNs - phaseNs());
        return false;
    }
    sending_ = true;
    sent_ = 0;
    phaseStartNs_ += gapNs;  // sending began when the gap ended
    return true;
}

// Writes what is due of the front piece; true when all of it is out.
bool OutputQueue::sendDueBytes()
{
    const Piece& piece = pending_.first();
    qsizetype due = piece.bytes.size();
    if (paceBaudRate_ > 0) {
        WaitForLastByteIfClose(piece.leadBytes + piece.bytes.size());
        const qint64 lineBytes = phaseNs() * paceBaudRate_ / (kBitsPerByte * kNsPerSecond);
        due = std::clamp<qsizetype>(lineBytes - piece.leadBytes, 0, due);
    }
    const qsizetype size = piece.bytes.size();
    const qsizetype leadBytes = piece.leadBytes;
    if (due > sent_) {
        const QByteArray chunk = piece.bytes.mid(sent_, due - sent_);
        sent_ = due;
        // Writing may find that the program has closed the port, which
        // empties this queue under our feet: nothing of it is left to send.
        const quint64 generation = generation_;
        writer_(chunk);
        if (generation != generation_)
            return false;
    }
    if (sent_ < size) {
        const qsizetype chunkEnd = std::min(sent_ + chunkBytes(), size);
        const qint64 early = chunkEnd == size ? kFinalChunkLeadNs : 0;
        alarm_.startIn(nsUntilLineBytes(leadBytes + chunkEnd) - early);
        return false;
    }
    return true;
}

void OutputQueue::WaitForLastByteIfClose(qint64 lineBytes) const
{
    const qint64 waitNs = nsUntilLineBytes(lineBytes);
    if (waitNs <= 0 || waitNs > kFinalChunkLeadNs)
        return;
    const qint64 endNs = phaseNs() + waitNs;
    while (phaseNs() < endNs) {
    }
}

// Time until the line has carried this many bytes since sending began.
qint64 OutputQueue::nsUntilLineBytes(qint64 lineBytes) const
{
    const qint64 dueAtNs = (lineBytes * kBitsPerByte * kNsPerSecond + paceBaudRate_ - 1) / paceBaudRate_;
    return dueAtNs - phaseNs();
}

qsizetype OutputQueue::chunkBytes() const
{
    const qint64 bytesPerSecond = paceBaudRate_ / kBitsPerByte;
    return std::max<qsizetype>(1, (bytesPerSecond + kChunksPerSecond - 1) / kChunksPerSecond);
}

}  // namespace kestrel::sim
