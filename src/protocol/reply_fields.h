#pragma once
// Reply layouts as data. A row says where a field lies (an offset from the
// layout's base position), how it is encoded, which variable receives it and
// how the console shows it. One walker reads the rows, one dump writes them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>

namespace kestrel {

// Time32 is the probe clock, which counts signed seconds: a value past them
// fails the reply. ItemTime32 is a stored record's or spectrum's time: the
// probe hands back whatever its memory holds there (erased flash reads as
// all ones, a record cut short by a dead battery keeps half a time), so the
// raw value is kept and the item's parser flags it.
enum class Kind { Uint8, Int8, Uint16, Uint32, Time32, ItemTime32, Text, Bytes };

struct Encoding {
    Kind kind;
    int width;  // bytes on the wire
};

inline constexpr Encoding kUint8{Kind::Uint8, 1};
inline constexpr Encoding kInt8{Kind::Int8, 1};
inline constexpr Encoding kUint16{Kind::Uint16, 2};
inline constexpr Encoding kUint32{Kind::Uint32, 4};
inline constexpr Encoding kTime32{Kind::Time32, 4};
inline constexpr Encoding kItemTime32{Kind::ItemTime32, 4};

// The last second a probe clock can give.
inline constexpr qint64 kLastClockSecond = 2147483647;
inline bool IsClockTime(double seconds) { return seconds <= double(kLastClockSecond); }
constexpr Encoding Text(int width) { return {Kind::Text, width}; }
constexpr Encoding Bytes(int width) { return {Kind::Bytes, width}; }

// How a value appears after its console label.
enum class Shown {
    Number,           // plain decimal
    Duration,         // hh:mm:ss
    DateTime,         // dd/mm/yyyy hh:nn:ss
    DateTimeMinutes,  // dd/mm/yyyy hh:nn
    Bits,             // 8 binary digits, most significant first
    Text,
    Channels,         // each count with at least 3 digits, followed by a TAB
};

using Channels = std::array<uint8_t, 96>;
using Slot = std::variant<uint8_t*, int16_t*, int32_t*, float*, double*, QString*, QByteArray*, Channels*>;

template <class Target>
struct FieldRow {
    int offset;
    Encoding encoding;
    const char* variable;         // named in failure descriptions
    Slot (*slot)(Target&);
    const char* label = nullptr;  // none: the field has no console line
    Shown shown = Shown::Number;
    const char* unit = "";
};

template <class Target>
using Layout = std::span<const FieldRow<Target>>;

struct FieldValue {
    qint64 number = 0;
    QByteArray bytes;  // Text and Bytes
};

// Reads fields out of ReplyBytes. The reply is outside input: a field past
// its end or a value its variable cannot hold is reported to onFailure and
// skipped, and the walk goes on with the next field.
class ReplyWalker {
public:
    using FailureSink = std::function<void(const QString&)>;

    ReplyWalker(const QVector<int32_t>& replyBytes, qsizetype replyLength, FailureSink onFailure);

    template <class Target>
    void walk(Layout<Target> rows, int base, Target& target)
    {
        for (const FieldRow<Target>& row : rows)
            store(row.slot(target), base + row.offset, row.encoding, row.variable);
    }

    std::optional<FieldValue> read(int position, Encoding encoding, const char* variable);

private:
    void store(const Slot& slot, int position, Encoding encoding, const char* variable);
    void fail(const QString& description);

    const QVector<int32_t>& bytes_;
    qsizetype length_;
    FailureSink onFailure_;
    bool shortReported_ = false;  // one short reply is one failure, not one per field
};

QString ShowSlot(const Slot& slot, Shown shown);

// The console lines (label + value + unit) of the rows that have a label.
template <class Target>
QStringList DumpLines(Layout<Target> rows, Target& target)
{
    QStringList lines;
    for (const FieldRow<Target>& row : rows) {
        if (row.label)
            lines << QString::fromUtf8(row.label) + ShowSlot(row.slot(target), row.shown)
                    + QString::fromUtf8(row.unit);
    }
    return lines;
}

}  // namespace kestrel
