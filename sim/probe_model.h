#pragma once
// Everything the probe remembers: identity, clock, stored records and
// spectra, the two parameter blocks, and the bootloader's program memory.

#include "flash_image.h"
#include "model_rules.h"
#include "probe_clock.h"
#include "sim_options.h"
#include "synthetic_data.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kestrel::sim {

struct ServiceBlock {
    std::array<uint8_t, 3> thresholds{12, 45, 80};
    uint16_t calFactorA = 1850;
    uint16_t calFactorAC = 2100;
    uint8_t amplifier = 100;
    uint8_t offset = 10;
    char hvLetter = 'Z';  // 'Z' high voltage on, 'V' off
};

struct UserBlock {
    uint8_t recordPeriod = 60;     // minutes
    uint16_t spectrumPeriod = 60;  // minutes
    uint8_t algorithm = 0;         // 0 = A, 1 = AC
    uint8_t gps = 0;
};

struct LiveValues {
    int64_t time = 0;
    Conditions current;
    uint32_t longTermA = 0;
    uint32_t longTermAC = 0;
    int algorithm = 0;  // the method a probe at 19200 reports: 0 = A, 1 = AC
    uint32_t measuringSeconds = 0;
    std::array<uint32_t, 4> pulses{};
    int hv = 0;
    uint32_t recordSeconds = 0;
    uint32_t recordCount = 0;
    uint32_t spectrumSeconds = 0;
    uint32_t spectrumCount = 0;
    uint32_t totalPulses = 0;
    int usbPower = 1;
    int batteryMv = 0;
    int errorFlags = 0;
};

class ProbeModel {
public:
    explicit ProbeModel(const SimOptions& options);

    const ModelRules& rules() const { return rules_; }
    const QString& deviceCode() const { return deviceCode_; }
    const QString& firmware() const { return firmware_; }
    const QByteArray& serial() const { return serial_; }  // 10 bytes, NUL-padded
    void setSerial(const QByteArray& serial) { serial_ = serial; }
    int64_t clockNow() const { return clock_.now(); }
    void setClock(int64_t seconds) { clock_.set(seconds); }

    int recordCount() const { return recordCount_; }
    int spectrumCount() const { return spectrumCount_; }
    std::optional<Record> record(int number) const;      // 1-based
    std::optional<Spectrum> spectrum(int number) const;  // 1-based
    Spectrum liveSpectrum() const;
    LiveValues live() const;

    ServiceBlock& service() { return service_; }
    UserBlock& user() { return user_; }
    uint16_t& alarmLimit() { return alarmLimit_; }  // shared by both blocks

    // The probe measures on: `records` and `spectra` new items after the
    // newest, the stored ones unchanged.
    void storeMore(int records, int spectra);
    void deleteRecords() { recordCount_ = 0; }
    void deleteSpectra() { spectrumCount_ = 0; }
    void initialiseAll();
    void restartMeasurement() { measurementStart_ = clock_.now(); }

    bool inBootloader() const { return inBootloader_; }
    void enterBootloader();
    void writeSection(uint32_t address, const QByteArray& bytes) { flash_.writeSection(address, bytes); }
    // Back to normal operation; the written program goes to --flash-out.
    void leaveBootloader();

private:
    // The raw time an item was given instead of its measured one, if any.
    std::optional<uint32_t> oddTime(bool spectrum, int number) const;
    int recordPeriodSeconds() const;
    // What a clock set back and a failing sensor do to record `number`.
    int64_t setBackBefore(int number) const;
    void applySentinels(int number, Record& record) const;
    int spectrumPeriodSeconds() const;

    ModelRules rules_;
    QString deviceCode_;
    QString firmware_;
    QByteArray serial_;
    QString flashOut_;
    SyntheticData data_;
    ProbeClock clock_;
    int recordCount_;
    int spectrumCount_;
    // The stored items keep the intervals they were measured with, whatever u sets later.
    int recordSpacing_;
    int spectrumSpacing_;
    int64_t lastRecordTime_;    // time of the newest stored record
    int64_t lastSpectrumTime_;  // time of the newest stored spectrum
    int64_t measurementStart_;
    QList<SimOptions::ClockSetBack> clockSetBacks_;
    QList<SimOptions::Sentinel> sentinels_;
    QList<OddTime> oddTimes_;
    ServiceBlock service_;
    UserBlock user_;
    uint16_t alarmLimit_ = 300;
    bool inBootloader_ = false;
    FlashImage flash_;
};

}  // namespace kestrel::sim
