#pragma once
// What the lasting archive holds, as plain values shared by the archive, its
// file formats, the report, the pictures and the monitor.
//
// The probe's clock runs at a fixed UTC offset: the PC's when it was last
// set, or the GPS setting's. Each archived item keeps the probe's own seconds
// and the offset measured at the download that brought it, so a time is
// always given as ISO 8601 with its offset (QDateTime with Qt::OffsetFromUTC).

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
    int linkBaud = 0;    // 19200 or 115200; 0 when unknown (imports)
};

// What an archived item says beside its values.
enum ItemFlag : int {
    kTimeInvalid = 1,        // the time field held no time: kept with its raw seconds, in no range
    kConflict = 2,           // another item of other content has the same probe time
    kRnAOutOfRange = 4,      // a value at its field's sentinel or outside what a sensor can report
    kRnACOutOfRange = 8,
    kTemperatureOutOfRange = 16,
    kHumidityOutOfRange = 32,
};
constexpr int kValueOutOfRange = kRnAOutOfRange | kRnACOutOfRange | kTemperatureOutOfRange | kHumidityOutOfRange;

struct ArchivedRecord {
    QDateTime time;        // UTC instant with the probe clock's offset; invalid with kTimeInvalid
    qint64 probeSeconds = 0;  // the probe clock's own seconds since 2000-01-01, as read
    // Absent: the probe did not measure that method (a 19200 probe measures
    // one, named by `algorithm`). 0 is a real reading.
    std::optional<double> rnA, rnAC;  // Bq/m3
    int temperature = 0;   // degrees C
    int humidity = 0;      // % rel. humidity
    std::array<qint64, 4> pulses{};  // N1..N4
    int hv = 0;
    int algorithm = 0;     // 0 = A, 1 = AC
    int flags = 0;         // ItemFlag bits

    bool Has(int flag) const { return (flags & flag) != 0; }
    // The values a figure may use: measured and within what the sensor reports.
    std::optional<double> UsableRnA() const { return Has(kRnAOutOfRange) ? std::nullopt : rnA; }
    std::optional<double> UsableRnAC() const { return Has(kRnACOutOfRange) ? std::nullopt : rnAC; }
    std::optional<int> UsableTemperature() const
    {
        return Has(kTemperatureOutOfRange) ? std::nullopt : std::optional<int>(temperature);
    }
    std::optional<int> UsableHumidity() const
    {
        return Has(kHumidityOutOfRange) ? std::nullopt : std::optional<int>(humidity);
    }
};

// What the figures of a report need of a record, as the archive's index
// holds it (no pulses): a year of one-minute records is read fast.
struct RecordValues {
    qint64 utcSeconds = 0;
    int offsetSeconds = 0;  // the probe clock's
    std::optional<double> rnA, rnAC;
    int temperature = 0, humidity = 0;
    int flags = 0;
};

struct ArchivedSpectrum {
    QDateTime time;        // invalid with kTimeInvalid
    qint64 probeSeconds = 0;
    int measuringTime = 0;  // seconds
    std::array<uint8_t, 96> channels{};
    int flags = 0;          // kTimeInvalid, kConflict
    bool Has(int flag) const { return (flags & flag) != 0; }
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
    qint64 invalidTimes = 0;   // records and spectra whose time field held no time
    qint64 conflicts = 0;      // records and spectra sharing a probe time with other content
    QDateTime firstRecord, lastRecord;  // invalid when it has no records
};

enum class RadonMethod { A, AC };

// How many records of a range carry each method.
struct MethodCounts {
    int onlyA = 0, onlyAC = 0, both = 0;
    int Carrying(RadonMethod method) const { return both + (method == RadonMethod::A ? onlyA : onlyAC); }
    // Counts a record by the methods it measured.
    void Add(bool measuredA, bool measuredAC)
    {
        onlyA += measuredA && !measuredAC ? 1 : 0;
        onlyAC += measuredAC && !measuredA ? 1 : 0;
        both += measuredA && measuredAC ? 1 : 0;
    }
    // Records of one method each, and both methods among them: the method changed.
    bool Mixed() const { return onlyA > 0 && onlyAC > 0; }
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
