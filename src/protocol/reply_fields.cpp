#include "protocol/reply_fields.h"

#include "protocol/plain_decimal.h"
#include "shell/text_helpers.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace kestrel {
namespace {

constexpr qint64 kReplyLongMax = kLastClockSecond;  // uint32 fields stop here (ReplyLong)

template <class T>
constexpr bool kIsNumber = std::is_arithmetic_v<T>;

// Stores the value; false when the variable cannot hold it.
bool Assign(const Slot& slot, const FieldValue& value)
{
    return std::visit(
        [&](auto* target) -> bool {
            using T = std::remove_pointer_t<decltype(target)>;
            // A text that did not change is left as it is: the windows read
            // the identity texts while the link's thread parses the next reply.
            if constexpr (std::is_same_v<T, QString>) {
                if (*target != QLatin1String(value.bytes))
                    *target = QString::fromLatin1(value.bytes);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                if (*target != value.bytes)
                    *target = value.bytes;
            } else if constexpr (std::is_same_v<T, Channels>) {
                const auto count = std::min<qsizetype>(value.bytes.size(), qsizetype(target->size()));
                std::copy_n(value.bytes.begin(), count, target->begin());
            } else if constexpr (std::is_integral_v<T>) {
                if (value.number < std::numeric_limits<T>::min() || value.number > std::numeric_limits<T>::max())
                    return false;
                *target = T(value.number);
            } else {
                *target = T(value.number);
            }
            return true;
        },
        slot);
}

double NumberIn(const Slot& slot)
{
    return std::visit(
        [](auto* target) -> double {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (kIsNumber<T>)
                return double(*target);
            else
                return 0;
        },
        slot);
}

QString TextIn(const Slot& slot)
{
    if (const auto* text = std::get_if<QString*>(&slot))
        return **text;
    if (const auto* bytes = std::get_if<QByteArray*>(&slot))
        return QString::fromLatin1(**bytes);
    return PlainDecimal(NumberIn(slot));
}

QString ChannelsIn(const Slot& slot)
{
    const auto* channels = std::get_if<Channels*>(&slot);
    if (!channels)
        return {};
    QString text;
    for (const uint8_t count : **channels)
        text += QStringLiteral("%1\t").arg(count, 3, 10, QLatin1Char('0'));
    return text;
}

qint64 BigEndian(const QByteArray& bytes)
{
    qint64 value = 0;
    for (const char byte : bytes)
        value = value * 256 + uint8_t(byte);
    return value;
}

FieldValue Decode(const QByteArray& bytes, Kind kind)
{
    // Text and byte fields are wider than any number: never read them as one.
    if (kind == Kind::Text || kind == Kind::Bytes)
        return {0, bytes};
    const qint64 number = BigEndian(bytes);
    switch (kind) {
    case Kind::Int8:
        return {number > 127 ? number - 256 : number, {}};
    case Kind::Uint32:
        return {std::min(number, kReplyLongMax), {}};
    case Kind::Uint8:
    case Kind::Uint16:
    case Kind::Time32:
    case Kind::ItemTime32:
    case Kind::Text:
    case Kind::Bytes:
        break;
    }
    return {number, {}};
}

}  // namespace

ReplyWalker::ReplyWalker(const QVector<int32_t>& replyBytes, qsizetype replyLength, FailureSink onFailure)
    : bytes_(replyBytes),
      length_(std::min(replyLength, replyBytes.size() - 1)),
      onFailure_(std::move(onFailure))
{
}

std::optional<FieldValue> ReplyWalker::read(int position, Encoding encoding, const char* variable)
{
    const qint64 last = qint64(position) + encoding.width - 1;
    if (position < 1 || last > length_) {
        if (!shortReported_)
            fail(QStringLiteral("Reply too short: %1 needs bytes %2 to %3, the reply has %4.")
                     .arg(QLatin1String(variable)).arg(position).arg(last).arg(length_));
        shortReported_ = true;
        return std::nullopt;
    }
    QByteArray bytes;
    for (int i = position; i <= last; ++i)
        bytes.append(char(bytes_[i] & 0xFF));
    return Decode(bytes, encoding.kind);
}

void ReplyWalker::store(const Slot& slot, int position, Encoding encoding, const char* variable)
{
    const std::optional<FieldValue> value = read(position, encoding, variable);
    if (!value)
        return;
    // Probe times are signed 32-bit seconds on the PC side.
    const bool timeTooLarge = encoding.kind == Kind::Time32 && value->number > kReplyLongMax;
    if (timeTooLarge || !Assign(slot, *value))
        fail(QStringLiteral("Overflow: %1 cannot hold %2.").arg(QLatin1String(variable)).arg(value->number));
}

void ReplyWalker::fail(const QString& description)
{
    if (onFailure_)
        onFailure_(description);
}

QString ShowSlot(const Slot& slot, Shown shown)
{
    switch (shown) {
    case Shown::Number:
        return PlainDecimal(NumberIn(slot));
    case Shown::Duration:
        return FormatDuration(qint64(NumberIn(slot)));
    case Shown::DateTime:
        return FormatProbeTime(NumberIn(slot));
    case Shown::DateTimeMinutes:
        return FormatProbeTimeMinutes(NumberIn(slot));
    case Shown::Bits:
        return QString::number(qint64(NumberIn(slot)) & 0xFF, 2).rightJustified(8, u'0');
    case Shown::Text:
        return TextIn(slot);
    case Shown::Channels:
        return ChannelsIn(slot);
    }
    return {};
}

}  // namespace kestrel
