#include "protocol/request_bodies.h"

#include "protocol/clock_text.h"
#include "protocol/models.h"
#include "protocol/parameter_ranges.h"
#include "shell/application_state.h"

#include <cmath>

namespace kestrel {
namespace {

constexpr int kSerialLength = 10;
constexpr int kProgramSectionLength = 130;

// Appends big-endian fields; the first value that does not fit its bytes
// becomes the failure and the body is dropped.
class BodyWriter {
public:
    explicit BodyWriter(const char* code) : bytes_(code) {}

    void unsignedField(const char* variable, qint64 value, int byteCount)
    {
        const qint64 limit = (qint64(1) << (8 * byteCount)) - 1;
        if (value < 0 || value > limit) {
            fail(QStringLiteral("%1 %2 cannot be sent in %3 byte(s) (0 to %4).")
                     .arg(QLatin1String(variable)).arg(value).arg(byteCount).arg(limit));
            return;
        }
        for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
            bytes_.append(char((value >> shift) & 0xFF));
    }

    // Item numbers are floats: high byte = whole part of n / 256, low byte =
    // n rounded (half to even), modulo 256.
    void itemNumber(const char* variable, double n)
    {
        const double high = std::floor(n / 256);
        if (!(n >= 0) || high > 255) {
            fail(QStringLiteral("%1 %2 cannot be sent in 2 bytes (0 to 65535).")
                     .arg(QLatin1String(variable)).arg(n));
            return;
        }
        bytes_.append(char(int(high)));
        bytes_.append(char(qint64(std::nearbyint(n)) % 256));
    }

    void raw(const QByteArray& bytes) { bytes_.append(bytes); }
    void fail(const QString& description)
    {
        if (failure_.isEmpty())
            failure_ = description;
    }

    RequestBody finish() const
    {
        return failure_.isEmpty() ? RequestBody{bytes_, {}} : RequestBody{{}, failure_};
    }

private:
    QByteArray bytes_;
    QString failure_;
};

RequestBody BlockBody(const char* code, const ApplicationState& state)
{
    BodyWriter body(code);
    body.unsignedField("BlockNumber", BlockIndex(state), 4);
    return body.finish();
}

QByteArray HvLetter(const ApplicationState& state)
{
    if (!state.HasHvSwitch)
        return {};
    switch (state.HvSwitch) {
    case HvSwitchState::Checked:
        return "Z";
    case HvSwitchState::Unchecked:
        return "V";
    case HvSwitchState::Grayed:
        break;
    }
    return {};
}

}  // namespace

qint64 BlockIndex(const ApplicationState& state)
{
    const double block = std::nearbyint(double(state.BlockNumber));
    // -1 is refused by the 4-byte field like any other unsendable value.
    return std::isfinite(block) && std::abs(block) < 1e15 ? qint64(block) : -1;
}

RequestBody SerialNumberBody(const ApplicationState& state)
{
    QByteArray serial = state.NewProbeSerial.left(kSerialLength);
    serial.append(QByteArray(kSerialLength - serial.size(), '\0'));
    BodyWriter body("v");
    body.raw(serial);
    return body.finish();
}

RequestBody ClockBody(const ApplicationState& state)
{
    BodyWriter body("t");
    const std::optional<qint64> seconds = ProbeSecondsFromText(state.RealTimeText);
    if (!seconds)
        body.fail(QStringLiteral("RealTimeText \"%1\" is not a date and time.").arg(state.RealTimeText));
    else
        body.unsignedField("RealTimeText", *seconds, 4);
    return body.finish();
}

RequestBody RecordBody(const ApplicationState& state)
{
    if (ModelOf(state).sdBlocks)
        return BlockBody("Z", state);
    BodyWriter body("Z");
    body.itemNumber("RecordNumber", state.RecordNumber);
    return body.finish();
}

RequestBody SpectrumBody(const ApplicationState& state)
{
    if (ModelOf(state).sdBlocks)
        return BlockBody("S", state);
    BodyWriter body("S");
    body.itemNumber("SpectrumNumber", state.SpectrumNumber);
    return body.finish();
}

RequestBody ServiceBlockBody(ApplicationState& state)
{
    ApplyServiceBlockRanges(state);
    BodyWriter body("w");
    body.unsignedField("Threshold1", state.Threshold1, 1);
    body.unsignedField("Threshold2", state.Threshold2, 1);
    body.unsignedField("Threshold3", state.Threshold3, 1);
    body.unsignedField("CalFactorA", state.CalFactorA, 2);
    body.unsignedField("CalFactorAC", state.CalFactorAC, 2);
    body.unsignedField("AlarmLimit", state.AlarmLimit, 2);
    body.unsignedField("Amplifier", state.Amplifier, 1);
    body.unsignedField("Offset", state.Offset, 1);
    body.raw(HvLetter(state));
    return body.finish();
}

RequestBody UserBlockBody(ApplicationState& state)
{
    ApplyUserBlockRanges(state);
    BodyWriter body("u");
    body.unsignedField("AlarmLimit", state.AlarmLimit, 2);
    body.unsignedField("RecordPeriod", state.RecordPeriod, 1);
    body.unsignedField("SpectrumPeriod", state.SpectrumPeriod, 2);
    body.unsignedField("Algorithm", state.Algorithm, 1);
    if (ModelOf(state).gpsByte)
        body.unsignedField("GpsSetting", state.GpsSetting, 1);
    return body.finish();
}

RequestBody ProgramSectionBody(const ApplicationState& state)
{
    BodyWriter body("P");
    if (state.ProgramSection.size() != kProgramSectionLength)
        body.fail(QStringLiteral("ProgramSection has %1 bytes; a program section is %2 bytes.")
                      .arg(state.ProgramSection.size()).arg(kProgramSectionLength));
    body.raw(state.ProgramSection);
    return body.finish();
}

}  // namespace kestrel
