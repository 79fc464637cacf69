#include "request_reader.h"

#include "protocol/framing.h"
#include "wire_bytes.h"

namespace kestrel::sim {

namespace {

constexpr qsizetype kMaxBody = 140;      // the longest request, P, has 131
constexpr qsizetype kMaxPending = 1024;  // beyond this it is noise, not a request
const QByteArray kShortT("@\x01T", 3);   // T with a one-byte length at 115200

// "@", a one-byte length and the body, as the probe sees it at 19200.
bool BodyOfDecodedFrame(const QByteArray& frame, bool twoByteT, QByteArray* body)
{
    if (frame.size() < 3 || frame[0] != '@')
        return false;
    if (static_cast<qsizetype>(ByteAt(frame, 1)) == frame.size() - 2) {
        *body = frame.mid(2);
        return true;
    }
    if (twoByteT && frame.size() > 3 && static_cast<qsizetype>(U16At(frame, 1)) == frame.size() - 3) {
        *body = frame.mid(3);
        return *body == "T";
    }
    return false;
}

}  // namespace

QString Request::code() const
{
    if (body.size() >= 2 && body[0] == 'N')
        return QString::fromLatin1(body.left(2));
    return QString::fromLatin1(body.left(1));
}

QList<Request> RequestReader::feed(const QByteArray& bytes)
{
    buffer_.append(bytes);
    QList<Request> requests = baudRate_ == 19200 ? takeCobsFrames() : takeRawFrames();
    if (buffer_.size() > kMaxPending)
        buffer_.clear();
    return requests;
}

QList<Request> RequestReader::takeCobsFrames()
{
    QList<Request> requests;
    qsizetype end = 0;
    while ((end = buffer_.indexOf('\0')) >= 0) {
        const QByteArray encoded = buffer_.left(end + 1);
        buffer_.remove(0, end + 1);
        const QByteArray decoded = CobsDecode(encoded);  // frame, CRC, zero
        QByteArray body;
        if (encoded.size() > 1 && ReplyCheckPasses(decoded, 19200)
            && BodyOfDecodedFrame(decoded.left(decoded.size() - 2), twoByteT_, &body))
            requests.append({body});
    }
    return requests;
}

QList<Request> RequestReader::takeRawFrames()
{
    QList<Request> requests;
    for (;;) {
        const qsizetype start = buffer_.indexOf('@');
        buffer_.remove(0, start < 0 ? buffer_.size() : start);
        if (buffer_.size() < 2)
            break;
        const bool progressed = ByteAt(buffer_, 1) == 0 ? takeOneRawFrame(&requests) : takeShortTFrame(&requests);
        if (!progressed)
            break;
    }
    return requests;
}

// "@", two length bytes (high byte 0 here), body, sum. False: wait for more bytes.
bool RequestReader::takeOneRawFrame(QList<Request>* requests)
{
    if (buffer_.size() < 3)
        return false;
    const qsizetype bodySize = U16At(buffer_, 1);
    if (bodySize == 0 || bodySize > kMaxBody) {
        dropUpToNextStart();
        return true;
    }
    const qsizetype total = 3 + bodySize + 1;
    if (buffer_.size() < total)
        return false;
    const QByteArray frame = buffer_.left(total);
    buffer_.remove(0, total);
    if (ReplyCheckPasses(frame, 115200))
        requests->append({frame.mid(3, bodySize)});
    return true;
}

// The only request with a one-byte length at 115200 is T, on probes other than KAVOR9T.
bool RequestReader::takeShortTFrame(QList<Request>* requests)
{
    if (twoByteT_ || !kShortT.startsWith(buffer_.left(3))) {
        dropUpToNextStart();
        return true;
    }
    if (buffer_.size() < 4)
        return false;
    const QByteArray frame = buffer_.left(4);
    buffer_.remove(0, 4);
    if (ReplyCheckPasses(frame, 115200))
        requests->append({QByteArray("T")});
    return true;
}

void RequestReader::dropUpToNextStart()
{
    buffer_.remove(0, 1);
}

}  // namespace kestrel::sim
