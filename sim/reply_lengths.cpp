#include "reply_lengths.h"

#include <array>

namespace kestrel::sim {

namespace {

struct FixedLength {
    const char* code;
    int at19200;
    int at115200;
};

// Commands whose reply length depends on the speed only.
constexpr std::array<FixedLength, 14> kFixedLengths{{
    {"C", 26, 25}, {"V", 16, 15}, {"v", 6, 5}, {"D", 50, 66}, {"t", 6, 5}, {"w", 6, 5}, {"u", 6, 5},
    {"B", 5, 6}, {"R", 5, 6}, {"P", 5, 6},
    {"NV", 6, 5}, {"NI", 6, 5}, {"NS", 6, 5}, {"NZ", 6, 5},
}};

int FixedReplyLength(const QString& code, bool slow)
{
    for (const FixedLength& entry : kFixedLengths) {
        if (code == QLatin1String(entry.code))
            return slow ? entry.at19200 : entry.at115200;
    }
    return 0;
}

int SpectrumReplyLength(const ModelRules& rules, bool blockZero)
{
    if (rules.baudRate == 19200)
        return 108;
    return rules.sdCard && !blockZero ? 516 : 107;
}

}  // namespace

int ReplyLength(const QString& code, const ModelRules& rules, bool spectrumBlockZero)
{
    const bool slow = rules.baudRate == 19200;
    if (code == QLatin1String("T"))
        return rules.clockReplyLength != 0 ? rules.clockReplyLength : 17;
    if (code == QLatin1String("Z"))
        return slow ? 34 : rules.sdCard ? 516 : 37;
    if (code == QLatin1String("S"))
        return SpectrumReplyLength(rules, spectrumBlockZero);
    if (code == QLatin1String("W"))
        return (slow ? 17 : 16) + (rules.hvSwitch ? 1 : 0);
    if (code == QLatin1String("U"))
        return (slow ? 12 : 11) + (rules.gpsByte ? 1 : 0);
    if (code == QLatin1String("NT"))
        return rules.nReplyLength != 0 ? rules.nReplyLength : 5;
    if (code.startsWith(QLatin1Char('N')) && rules.nReplyLength != 0)
        return FixedReplyLength(code, slow) > 0 ? rules.nReplyLength : 0;
    return FixedReplyLength(code, slow);
}

int LengthFieldBytes(const QString& code, const ModelRules& rules)
{
    if (code == QLatin1String("T"))
        return rules.twoByteT ? 2 : 1;
    return rules.baudRate == 19200 ? 1 : 2;
}

int ReplyBodySize(const QString& code, const ModelRules& rules, bool spectrumBlockZero)
{
    // 19200: COBS code byte, CRC and delimiter; 115200: the sum byte.
    const int protection = rules.baudRate == 19200 ? 3 : 1;
    return ReplyLength(code, rules, spectrumBlockZero) - protection - 1 - LengthFieldBytes(code, rules);
}

}  // namespace kestrel::sim
