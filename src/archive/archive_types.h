#pragma once
// What the lasting archive holds, as plain values shared by the archive, its
// file formats, the report, the pictures and the monitor.
//
// Probe times are local times the probe took from the PC clock. Each archived
// item keeps its probe-local time and the PC's UTC offset at the download that
// brought it, so a time is always given as ISO 8601 with its offset
// (QDateTime with Qt::OffsetFromUTC).

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kestrel::archive {

struct ProbeIdentity {
    QString serial;      // the probe's serial number, the archive's key of a probe
    QString deviceCode;  // empty when unknown (imported working copies)
    QString firmware;    // empty when unknown
};

struct ArchivedRecord {
    QDateTime time;        // probe-local time carrying the download's UTC offset
    double rnA = 0;        // Bq/m3, method A
    double rnAC = 0;       // Bq/m3, method AC
    int temperature = 0;   // degrees C
    int humidity = 0;      // % rel. humidity
    std::array<qint64, 4> pulses{};  // N1..N4
    int hv = 0;
    int algorithm = 0;     // 0 = A, 1 = AC
};

struct ArchivedSpectrum {
    QDateTime time;
    int measuringTime = 0;  // seconds
    std::array<uint8_t, 96> channels{};
};

// One live reading kept by the monitor.
struct LiveReading {
    QDateTime time;  // PC time of the reading, with its UTC offset
    std::optional<double> rnA, rnAC;
    std::optional<int> temperature, humidity;
    std::optional<int> batteryMillivolts;
};

struct ArchivedProbe {
    ProbeIdentity identity;  // as of its latest download
    qint64 records = 0;
    qint64 spectra = 0;
    QDateTime firstRecord, lastRecord;  // invalid when it has no records
};

// A closed interval of instants; an invalid end is open.
struct TimeRange {
    QDateTime from;
    QDateTime to;
    bool Contains(const QDateTime& t) const
    {
        return (!from.isValid() || t >= from) && (!to.isValid() || t <= to);
    }
};

}  // namespace kestrel::archive
