#include "probe_model.h"

#include <algorithm>
#include <cstdio>

namespace kestrel::sim {

namespace {

constexpr int64_t kMeasuringBeforeStart = 5400;  // the probe was already running

int64_t FloorTo(int64_t time, int64_t step)
{
    return time - ((time % step) + step) % step;
}

uint32_t Clamp16(int64_t value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 65535));
}

QByteArray SerialField(const QString& serial)
{
    QByteArray field = serial.toLatin1().left(10);
    field.append(QByteArray(10 - field.size(), '\0'));
    return field;
}

}  // namespace

ProbeModel::ProbeModel(const SimOptions& options)
    : rules_(RulesFor(options.preset.deviceCode, options.preset.firmware, options.preset.baudRate)),
      deviceCode_(options.preset.deviceCode),
      firmware_(options.preset.firmware),
      serial_(SerialField(options.preset.serial)),
      flashOut_(options.flashOut),
      data_(options.seed),
      recordCount_(options.records),
      spectrumCount_(options.spectra),
      clockSetBacks_(options.clockSetBacks),
      sentinels_(options.sentinels),
      oddTimes_(options.oddTimes)
{
    if (options.clockUtcOffset)
        clock_.set(ProbeClock::SecondsAtOffset(*options.clockUtcOffset));
    const int64_t now = clock_.now();
    recordSpacing_ = recordPeriodSeconds();
    spectrumSpacing_ = spectrumPeriodSeconds();
    lastRecordTime_ = FloorTo(now, recordSpacing_);
    lastSpectrumTime_ = FloorTo(now, spectrumSpacing_);
    measurementStart_ = now - kMeasuringBeforeStart;
}

void ProbeModel::storeMore(int records, int spectra)
{
    recordCount_ += records;
    lastRecordTime_ += int64_t(records) * recordSpacing_;
    spectrumCount_ += spectra;
    lastSpectrumTime_ += int64_t(spectra) * spectrumSpacing_;
}

int ProbeModel::recordPeriodSeconds() const
{
    return std::max<int>(user_.recordPeriod, 1) * 60;
}

int ProbeModel::spectrumPeriodSeconds() const
{
    return std::max<int>(user_.spectrumPeriod, 1) * 60;
}

std::optional<Record> ProbeModel::record(int number) const
{
    if (number < 1 || number > recordCount_)
        return std::nullopt;
    const int64_t time = lastRecordTime_ - static_cast<int64_t>(recordCount_ - number) * recordSpacing_
        - setBackBefore(number);
    Record record = data_.record(number, static_cast<uint32_t>(std::max<int64_t>(time, 0)), recordSpacing_);
    record.hv = service_.hvLetter == 'V' ? 0 : 1;
    record.algorithm = user_.algorithm;
    applySentinels(number, record);
    record.time = oddTime(false, number).value_or(record.time);
    return record;
}

int64_t ProbeModel::setBackBefore(int number) const
{
    int64_t seconds = 0;
    for (const SimOptions::ClockSetBack& back : clockSetBacks_)
        seconds += number >= back.fromRecord ? back.seconds : 0;
    return seconds;
}

void ProbeModel::applySentinels(int number, Record& record) const
{
    for (const SimOptions::Sentinel& sentinel : sentinels_) {
        if (sentinel.number != number)
            continue;
        switch (sentinel.field) {
        case SimOptions::SentinelField::Humidity: record.conditions.humidity = 255; break;
        case SimOptions::SentinelField::Temperature: record.conditions.temperature = -128; break;
        case SimOptions::SentinelField::Concentration:
            record.conditions.activityA = record.conditions.activityAC = 0xFFFFFFFFu;
            break;
        }
    }
}

std::optional<Spectrum> ProbeModel::spectrum(int number) const
{
    if (number < 1 || number > spectrumCount_)
        return std::nullopt;
    const int64_t time = lastSpectrumTime_ - static_cast<int64_t>(spectrumCount_ - number) * spectrumSpacing_;
    Spectrum spectrum = data_.spectrum(number, static_cast<uint32_t>(std::max<int64_t>(time, 0)), spectrumSpacing_);
    spectrum.time = oddTime(true, number).value_or(spectrum.time);
    return spectrum;
}

std::optional<uint32_t> ProbeModel::oddTime(bool spectrum, int number) const
{
    for (const OddTime& odd : oddTimes_) {
        if (odd.spectrum == spectrum && odd.number == number)
            return odd.raw;
    }
    return std::nullopt;
}

Spectrum ProbeModel::liveSpectrum() const
{
    const int64_t now = clock_.now();
    const int elapsed = static_cast<int>(now - FloorTo(now, spectrumPeriodSeconds()));
    return data_.spectrum(spectrumCount_ + 1, static_cast<uint32_t>(std::max<int64_t>(now, 0)), elapsed);
}

LiveValues ProbeModel::live() const
{
    LiveValues live;
    live.time = clock_.now();
    const uint32_t minute = static_cast<uint32_t>(live.time / 60);
    live.current = data_.conditionsAt(live.time, minute);
    live.longTermA = data_.longTermActivity();
    live.longTermAC = live.longTermA * live.current.activityAC / std::max<uint32_t>(live.current.activityA, 1);
    live.algorithm = user_.algorithm;
    live.measuringSeconds = Clamp16(live.time - measurementStart_);
    live.pulses = data_.pulsesFor(live.current.activityA, live.measuringSeconds, minute);
    live.hv = service_.hvLetter == 'V' ? 0 : 1;
    live.recordSeconds = static_cast<uint32_t>(live.time - FloorTo(live.time, recordPeriodSeconds()));
    live.recordCount = static_cast<uint32_t>(recordCount_);
    live.spectrumSeconds = static_cast<uint32_t>(live.time - FloorTo(live.time, spectrumPeriodSeconds()));
    live.spectrumCount = static_cast<uint32_t>(spectrumCount_);
    for (uint32_t count : live.pulses)
        live.totalPulses += count;
    live.batteryMv = data_.batteryMv(live.time);
    return live;
}

void ProbeModel::initialiseAll()
{
    deleteRecords();
    deleteSpectra();
    service_ = ServiceBlock();
    user_ = UserBlock();
    alarmLimit_ = 300;
    restartMeasurement();
}

void ProbeModel::enterBootloader()
{
    inBootloader_ = true;
    flash_.erase();
}

void ProbeModel::leaveBootloader()
{
    if (inBootloader_ && !flashOut_.isEmpty() && !flash_.saveTo(flashOut_))
        std::fprintf(stderr, "kestrel-probe-sim: cannot write %s\n", qPrintable(flashOut_));
    inBootloader_ = false;
    restartMeasurement();
}

}  // namespace kestrel::sim
