#pragma once
// Command-line options of the simulated probe.

#include "faults.h"
#include "presets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrel::sim {

struct NumberedFault {
    FaultKind kind = FaultKind::None;
    int requestNumber = 0;  // counted from 1 over the answered requests
};

// A stored item whose time field holds a raw value no clock gives: erased
// flash (all ones) or a record cut short by a dead battery.
struct OddTime {
    bool spectrum = false;  // else a record
    int number = 0;         // 1-based, as the probe numbers its items
    uint32_t raw = 0xFFFFFFFFu;
};

struct SimOptions {
    Preset preset;
    int records = 120;
    int spectra = 12;
    uint32_t seed = 1;
    QString flashOut;
    bool pace = false;
    // Bytes pass through a USB adapter whose latency timer is this many ms; 0: a plain line.
    int adapterLatencyMs = 0;
    bool readControl = true;  // false: stdin is not a control channel
    QList<NumberedFault> faults;
    QList<OddTime> oddTimes;
    QList<RandomFaults::Rate> randomFaults;
    // The terminal goes away after this many seconds of being there and comes
    // back after the down time; 0: it stays.
    int vanishEverySeconds = 0;
    int vanishDownSeconds = 5;
    // A symbolic link that always names the current terminal, so the probe
    // comes back at the same path; empty: the terminal's own path.
    QString link;
    QString statusFile;  // the fault counts, kept up to date
    // Not a probe: a device that streams text without pause and answers nothing.
    bool chatty = false;
    // The probe clock's UTC offset in seconds; none: the PC's local time.
    std::optional<int> clockUtcOffset;
    // The clock was set back by `seconds` just before record `fromRecord`:
    // that record and the later ones repeat earlier probe times.
    struct ClockSetBack {
        int fromRecord = 0;
        int seconds = 0;
    };
    QList<ClockSetBack> clockSetBacks;
    // Record `number` carries the sentinel of one field, as a failing
    // sensor sends it: humidity 255, temperature -128, concentration all ones.
    enum class SentinelField { Humidity, Temperature, Concentration };
    struct Sentinel {
        int number = 0;
        SentinelField field = SentinelField::Humidity;
    };
    QList<Sentinel> sentinels;
};

// Parses the arguments; on a usage error prints it to stderr and returns nothing.
std::optional<SimOptions> ParseSimOptions(const QStringList& arguments);

}  // namespace kestrel::sim
