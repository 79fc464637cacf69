#include "reply_builder.h"

#include "protocol/framing.h"
#include "reply_lengths.h"
#include "wire_bytes.h"

#include <QDateTime>
#include <QTimeZone>

namespace kestrel::sim {

namespace {

constexpr int kRecordBytes = 31;     // one record at 115200
constexpr int kSpectrumBytes = 102;  // time, measuring time, 96 channels

QByteArray Padded(const QString& text, int size)
{
    return text.toLatin1().leftJustified(size, ' ', true);
}

void PutTemperature(QByteArray& out, int celsius)
{
    PutU8(out, static_cast<uint32_t>(celsius) & 0xFF);  // two's complement byte
}

void PutRecord115200(QByteArray& out, const std::optional<Record>& record)
{
    if (!record) {
        out.append(QByteArray(kRecordBytes, '\0'));
        return;
    }
    PutU32(out, record->time);
    PutTemperature(out, record->conditions.temperature);
    PutU8(out, record->conditions.humidity);
    PutU32(out, record->conditions.activityA);
    PutU32(out, record->conditions.activityAC);
    for (uint32_t count : record->pulses)
        PutU32(out, count);
    PutU8(out, record->hv);
}

void PutRecord19200(QByteArray& out, const Record& record)
{
    PutU32(out, record.time);
    PutU32(out, record.algorithm == 1 ? record.conditions.activityAC : record.conditions.activityA);
    PutTemperature(out, record.conditions.temperature);
    PutU8(out, record.conditions.humidity);
    for (uint32_t count : record.pulses)
        PutU32(out, count);
    PutU8(out, record.hv);
    PutU8(out, record.algorithm);
}

void PutSpectrum(QByteArray& out, const std::optional<Spectrum>& spectrum)
{
    if (!spectrum) {
        out.append(QByteArray(kSpectrumBytes, '\0'));
        return;
    }
    PutU32(out, spectrum->time);
    PutU16(out, spectrum->measuringSeconds);
    for (uint8_t count : spectrum->channels)
        PutU8(out, count);
}

// One current and one long-term value, both of the method the user block selects.
void PutLive19200(QByteArray& out, const LiveValues& live)
{
    const bool ac = live.algorithm == 1;
    PutU16(out, live.measuringSeconds);
    PutU32(out, ac ? live.current.activityAC : live.current.activityA);
    PutTemperature(out, live.current.temperature);
    PutU8(out, live.current.humidity);
    for (uint32_t count : live.pulses)
        PutU32(out, count);
    PutU8(out, live.hv);
    PutU32(out, ac ? live.longTermAC : live.longTermA);
    PutU16(out, live.recordSeconds);
    PutU16(out, std::min<uint32_t>(live.recordCount, 65535));
    PutU16(out, live.spectrumSeconds);
    PutU16(out, std::min<uint32_t>(live.spectrumCount, 65535));
    PutU32(out, live.totalPulses);
    PutU8(out, live.usbPower);
    PutU16(out, live.batteryMv);
}

void PutLive115200(QByteArray& out, const LiveValues& live)
{
    PutU32(out, static_cast<uint32_t>(live.time));
    PutTemperature(out, live.current.temperature);
    PutU8(out, live.current.humidity);
    PutU32(out, live.current.activityA);
    PutU32(out, live.current.activityAC);
    PutU32(out, live.longTermA);
    PutU32(out, live.longTermAC);
    PutU16(out, live.measuringSeconds);
    for (uint32_t count : live.pulses)
        PutU32(out, count);
    PutU8(out, live.hv);
    PutU16(out, live.recordSeconds);
    PutU32(out, live.recordCount);
    PutU16(out, live.spectrumSeconds);
    PutU32(out, live.spectrumCount);
    PutU32(out, live.totalPulses);
    PutU8(out, live.usbPower);
    PutU16(out, live.batteryMv);
    PutU8(out, live.errorFlags);
}

}  // namespace

QByteArray IdentityBody(const QString& deviceCode, const QString& firmware)
{
    return "C" + Padded(deviceCode, 10) + Padded(firmware, 10);
}

QByteArray SerialBody(const QByteArray& serial)
{
    return "V" + serial;
}

QByteArray LiveBody(const LiveValues& live, int baudRate)
{
    QByteArray body("D");
    if (baudRate == 19200)
        PutLive19200(body, live);
    else
        PutLive115200(body, live);
    return body;
}

QByteArray ClockBody(int64_t seconds)
{
    // After the seconds the probe repeats its calendar; the program reads only the seconds.
    QByteArray body("T");
    PutU32(body, static_cast<uint32_t>(seconds));
    const QDateTime time = QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
    for (int field : {time.time().second(), time.time().minute(), time.time().hour(), time.date().day(),
                      time.date().month(), time.date().year() % 100, time.date().dayOfWeek()})
        PutU8(body, static_cast<uint32_t>(field));
    return body;
}

QByteArray RecordBody(const std::optional<Record>& record, int baudRate)
{
    QByteArray body("Z");
    if (record && baudRate == 19200)
        PutRecord19200(body, *record);
    else if (record)
        PutRecord115200(body, record);
    return body;  // no record: zeros, added by the fitting
}

QByteArray RecordBlockBody(const QList<std::optional<Record>>& records)
{
    QByteArray body("Z");
    for (const std::optional<Record>& record : records)
        PutRecord115200(body, record);
    return body;
}

QByteArray SpectrumBody(const std::optional<Spectrum>& spectrum)
{
    QByteArray body("S");
    PutSpectrum(body, spectrum);
    return body;
}

QByteArray SpectrumBlockBody(const QList<std::optional<Spectrum>>& spectra)
{
    QByteArray body("S");
    for (const std::optional<Spectrum>& spectrum : spectra)
        PutSpectrum(body, spectrum);
    return body;
}

QByteArray ServiceBody(const ServiceBlock& service, uint16_t alarmLimit, bool withHvLetter)
{
    QByteArray body("W");
    for (uint8_t threshold : service.thresholds)
        PutU8(body, threshold);
    PutU16(body, service.calFactorA);
    PutU16(body, service.calFactorAC);
    PutU16(body, alarmLimit);
    PutU8(body, service.amplifier);
    PutU8(body, service.offset);
    if (withHvLetter)
        body.append(service.hvLetter);
    return body;
}

QByteArray UserBody(const UserBlock& user, uint16_t alarmLimit, bool withGps)
{
    QByteArray body("U");
    PutU16(body, alarmLimit);
    PutU8(body, user.recordPeriod);
    PutU16(body, user.spectrumPeriod);
    PutU8(body, user.algorithm);
    if (withGps)
        PutU8(body, user.gps);
    return body;
}

QByteArray ConfirmationBody(const QString& code)
{
    return code.toLatin1() + "OK";
}

QByteArray ReplyFrame(const QString& code, const QByteArray& body, const ModelRules& rules, bool spectrumBlockZero)
{
    const int size = ReplyBodySize(code, rules, spectrumBlockZero);
    QByteArray fitted = body.left(size);
    fitted.append(QByteArray(size - fitted.size(), '\0'));
    return BuildFrame(fitted, LengthFieldBytes(code, rules) == 2);
}

}  // namespace kestrel::sim
