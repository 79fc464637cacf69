#pragma once
// A bare serial port on the simulated probe's terminal: hand-built requests
// out, raw reply bytes in. Waiting is woken by readyRead, bounded by a deadline.

#include "protocol/framing.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

namespace kestrel::test {

constexpr int kReplyDeadlineMs = 3000;  // a reply normally comes within milliseconds
constexpr int kSilenceMs = 300;         // long enough to tell that no reply is coming

inline QByteArray RequestBytes(const QByteArray& body, int baudRate, bool twoByteLength)
{
    return ProtectFrame(BuildFrame(body, twoByteLength), baudRate);
}

// The reply as the program reads positions in it: decoded at 19200, raw at 115200.
inline QByteArray ReplyFrameOf(const QByteArray& raw, int baudRate)
{
    return baudRate == 19200 ? CobsDecode(raw) : raw;
}

// Fields by the 1-based positions the protocol uses.
inline uint32_t ByteAtPos(const QByteArray& reply, int position)
{
    return static_cast<uint8_t>(reply.at(position - 1));
}

inline uint32_t U16AtPos(const QByteArray& reply, int position)
{
    return (ByteAtPos(reply, position) << 8) | ByteAtPos(reply, position + 1);
}

inline uint32_t U32AtPos(const QByteArray& reply, int position)
{
    return (U16AtPos(reply, position) << 16) | U16AtPos(reply, position + 2);
}

class RawProbeLink {
public:
    RawProbeLink(const QString& path, int baudRate) : baudRate_(baudRate)
    {
        port_.setPortName(path);
        port_.setBaudRate(baudRate);
        open_ = port_.open(QIODevice::ReadWrite);
    }

    bool isOpen() const { return open_; }
    int baudRate() const { return baudRate_; }
    QSerialPort& port() { return port_; }

    void send(const QByteArray& bytes)
    {
        port_.write(bytes);
        port_.flush();
    }

    // Collects bytes until `expected` have arrived or the deadline passes.
    QByteArray receive(qsizetype expected, int timeoutMs = kReplyDeadlineMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        received_ += port_.readAll();
        while (received_.size() < expected && !deadline.hasExpired()) {
            QEventLoop loop;
            QObject::connect(&port_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
            QTimer::singleShot(static_cast<int>(deadline.remainingTime()), &loop, &QEventLoop::quit);
            loop.exec();
            received_ += port_.readAll();
        }
        const QByteArray reply = received_.left(expected);
        received_.remove(0, reply.size());
        return reply;
    }

    // One request with the length field of the speed (or as told), and its reply.
    QByteArray exchange(const QByteArray& body, qsizetype expected, int timeoutMs = kReplyDeadlineMs)
    {
        return exchange(body, expected, baudRate_ == 115200, timeoutMs);
    }

    QByteArray exchange(const QByteArray& body, qsizetype expected, bool twoByteLength, int timeoutMs = kReplyDeadlineMs)
    {
        send(RequestBytes(body, baudRate_, twoByteLength));
        return receive(expected, timeoutMs);
    }

private:
    QSerialPort port_;
    int baudRate_;
    bool open_ = false;
    QByteArray received_;
};

}  // namespace kestrel::test
