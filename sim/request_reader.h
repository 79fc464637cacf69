#pragma once
// Turns the bytes the program sends into checked requests: at 19200 baud
// COBS-encoded frames ending in 0x00 with a CRC-8; at 115200 raw frames with
// a two-byte length and a sum byte. Requests that fail their check vanish.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrel::sim {

struct Request {
    QByteArray body;  // command letters and arguments
    // "NT", "NV", ... for the two-letter codes, else the first letter.
    QString code() const;
};

class RequestReader {
public:
    RequestReader(int baudRate, bool twoByteT) : baudRate_(baudRate), twoByteT_(twoByteT) {}

    QList<Request> feed(const QByteArray& bytes);
    void reset() { buffer_.clear(); }
    bool idle() const { return buffer_.isEmpty(); }

private:
    QList<Request> takeCobsFrames();
    QList<Request> takeRawFrames();
    bool takeOneRawFrame(QList<Request>* requests);
    bool takeShortTFrame(QList<Request>* requests);
    void dropUpToNextStart();

    int baudRate_;
    bool twoByteT_;
    QByteArray buffer_;
};

}  // namespace kestrel::sim
