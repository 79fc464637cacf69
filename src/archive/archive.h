#pragma once
// The lasting archive: every downloaded record and spectrum of every probe,
// kept for good in ARCHIVE/archive.sqlite beside the working copies. A
// download only ever appends; the same item downloaded again adds nothing,
// and an item whose probe time repeats with other content (a clock set
// back) is kept beside the first and counted as a conflict. Deleting is the
// explicit DeleteRange alone.
//
// One Archive object is one connection, used from one thread. Several
// connections (a monitor's probes, a desktop program beside a command line)
// may share the file: it runs in WAL mode with a busy timeout.

#include "shell/failure.h"
#include "archive/archive_types.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace kestrel {
struct ProbeRecord;
struct ProbeSpectrum;
class DataDirectory;
}

namespace kestrel::archive {

// ARCHIVE/archive.sqlite below the data directory.
QString ArchivePath(const DataDirectory& dataDirectory);

// Counts of a write: what was new, and what was already archived. Of the
// new items, `conflicting` share their probe time with an archived item of
// other content, `invalidTime` had no time in their time field and
// `flaggedValues` hold a value no sensor could report.
struct AddCounts {
    qint64 added = 0;
    qint64 known = 0;
    qint64 conflicting = 0;
    qint64 invalidTime = 0;
    qint64 flaggedValues = 0;
    qint64 refused = 0;  // imports: rows that could not be read as an item
};

// The probe clock's UTC offset for a download and where it came from.
enum class OffsetSource { Measured, PcClock, Given, LastMeasured };

struct ClockOffset {
    int seconds = 0;             // probe clock minus UTC, a multiple of 15 minutes when measured
    OffsetSource source = OffsetSource::PcClock;
    std::optional<double> drift;  // measured: the probe clock's difference beyond the offset, seconds
};

// The offset of a probe clock read at `probeSeconds` (seconds since
// 2000-01-01 on its clock) when the PC's clock read `pcUtc`: the
// difference rounded to the quarter hour, the rest its drift.
ClockOffset MeasureClockOffset(double probeSeconds, const QDateTime& pcUtc);

// The chart of a range thinned to the pixels it is drawn on: for each column
// the smallest and the largest value with their times, so peaks survive.
struct ColumnExtremes {
    QDateTime minTime, maxTime;
    double min = 0, max = 0;
};

enum class Quantity { RnA, RnAC, Temperature, Humidity };

class Archive {
public:
    Archive();
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens the file, creating it and its folder when missing. False with
    // LastFailure().Text() when it cannot be opened or is not an archive of ours.
    bool Open(const QString& path);
    bool IsOpen() const;
    const Failure& LastFailure() const;

    // One download: everything added until EndDownload belongs to it, with
    // the probe's identity and the PC's UTC offset at downloadedAt (the
    // offset downloadedAt carries: pass the PC's local time).
    bool BeginDownload(const ProbeIdentity& probe, const QDateTime& downloadedAt);
    // The probe clock's offset converts the download's probe times to UTC;
    // without one the PC's offset at downloadedAt is taken. Before the
    // first item.
    void SetClockOffset(const ClockOffset& offset);
    // Items are written in the open transaction; Commit makes them lasting
    // (the download commits after each reply).
    bool AddRecord(const ProbeRecord& record);
    bool AddSpectrum(const ProbeSpectrum& spectrum);
    bool Commit();
    void EndDownload();
    AddCounts RecordCounts() const;   // of the current (or last) download
    AddCounts SpectrumCounts() const;

    // The monitor's live readings; readings older than a day are thinned to
    // one a minute by ThinReadings.
    bool AddReading(const ProbeIdentity& probe, const LiveReading& reading);
    bool ThinReadings(const QDateTime& now);

    // Every archived probe, or the one with that serial.
    QVector<ArchivedProbe> Probes(const QString& serial = QString());
    // The probe's identity and first and last record, without counting its
    // items (cheap over years of records). False when the archive cannot be
    // read; `found` tells whether it knows the probe.
    bool ProbeSpan(const QString& serial, ArchivedProbe* probe, bool* found);
    // Whether the archive knows the probe (it may hold no item of it).
    bool HasProbe(const QString& serial);
    // Items of one probe in time order; the visitor returns false to stop.
    // Items without a valid time are in no range: ForEachUntimed* gives them.
    bool ForEachRecord(const QString& serial, const TimeRange& range,
                       const std::function<bool(const ArchivedRecord&)>& visit);
    bool ForEachSpectrum(const QString& serial, const TimeRange& range,
                         const std::function<bool(const ArchivedSpectrum&)>& visit);
    bool ForEachReading(const QString& serial, const TimeRange& range,
                        const std::function<bool(const LiveReading&)>& visit);
    // The records' values alone, from the index (the same records and order).
    bool ForEachRecordValues(const QString& serial, const TimeRange& range,
                             const std::function<bool(const RecordValues&)>& visit);
    bool ForEachUntimedRecord(const QString& serial, const std::function<bool(const ArchivedRecord&)>& visit);
    bool ForEachUntimedSpectrum(const QString& serial, const std::function<bool(const ArchivedSpectrum&)>& visit);
    QVector<ArchivedRecord> Records(const QString& serial, const TimeRange& range);
    // The offset last measured on the probe's clock, if any download measured it.
    std::optional<int> LastMeasuredOffset(const QString& serial);
    // The link speed of the probe's last download that knew it; 0 when none did.
    int LastLinkBaud(const QString& serial);
    // How many of the probe's records in the range carry each method.
    bool CountMethods(const QString& serial, const TimeRange& range, MethodCounts* counts);
    // The median interval between the first thousand records of the range,
    // seconds; 0 when it holds fewer than two (or cannot be read).
    qint64 TypicalInterval(const QString& serial, const TimeRange& range);
    // The range of one quantity in `columns` equal slices of time; values
    // not measured or flagged as out of range are left out.
    QVector<ColumnExtremes> Extremes(const QString& serial, const TimeRange& range, Quantity quantity,
                                     int columns);

    // The probe's records, spectra and readings in the range (what
    // DeleteRange would remove; an open range includes the items without a
    // valid time). False when the archive cannot be read.
    bool CountRange(const QString& serial, const TimeRange& range, qint64* records, qint64* spectra,
                    qint64* readings);
    // Removes the probe's records, spectra and readings in the range.
    bool DeleteRange(const QString& serial, const TimeRange& range, qint64* removed = nullptr);

    // Adds the items of a working copy (DATABASE/SN_<serial>.MDB). The
    // probe's clock offset is `offset` when given, else the one last
    // measured on that probe, else the PC's current one; `used` tells which.
    // linkBaud 0: the one of the probe's last download, if known.
    bool ImportWorkingCopy(const QString& path, AddCounts* records, AddCounts* spectra,
                           std::optional<int> offset = std::nullopt, ClockOffset* used = nullptr, int linkBaud = 0);
    // Items read back from the archive's own CSV and JSON Lines: kept with
    // their UTC times, offsets aside, and known as any item is. Between
    // BeginFileImport and EndDownload; CountRefused counts a row that could
    // not be read.
    bool BeginFileImport(const QString& serial);
    bool AddArchivedRecord(const ArchivedRecord& record);
    bool AddArchivedSpectrum(const ArchivedSpectrum& spectrum);
    void CountRefused(bool spectra);

    // Whether the archive holds this record of the probe (same probe time
    // and content). False when the archive cannot be read.
    bool HoldsRecord(const ProbeIdentity& probe, const ProbeRecord& record, bool* holds);
    // How many items of a working copy the archive does not hold (no item of
    // that probe, probe time and content). False when either cannot be read.
    bool CountLacking(const QString& workingCopy, qint64* records, qint64* spectra);
    // Of the last import: the first few rows refused, with why.
    QStringList ImportRefusals() const;

    // The connection's name, for code that shares this file's connection.
    QString ConnectionName() const;
    // The file, for code that reads it on connections of its own.
    QString FilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kestrel::archive
