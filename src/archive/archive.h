#pragma once
// The lasting archive: every downloaded record and spectrum of every probe,
// kept for good in ARCHIVE/archive.sqlite beside the working copies. A
// download only ever appends; the same item downloaded again adds nothing.
// Deleting is the explicit DeleteRange alone.
//
// One Archive object is one connection, used from one thread. Several
// connections (a monitor's probes, a desktop program beside a command line)
// may share the file: it runs in WAL mode with a busy timeout.

#include "archive/archive_types.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace kestrel {
struct ProbeRecord;
struct ProbeSpectrum;
class DataDirectory;
}

namespace kestrel::archive {

// ARCHIVE/archive.sqlite below the data directory.
QString ArchivePath(const DataDirectory& dataDirectory);

// Counts of a write: what was new, and what was already archived.
struct AddCounts {
    qint64 added = 0;
    qint64 known = 0;
};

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
    // ErrorText() when it cannot be opened or is not an archive of ours.
    bool Open(const QString& path);
    bool IsOpen() const;
    QString ErrorText() const;

    // One download: everything added until EndDownload belongs to it, with
    // the probe's identity and the PC's UTC offset at downloadedAt (the
    // offset downloadedAt carries: pass the PC's local time).
    bool BeginDownload(const ProbeIdentity& probe, const QDateTime& downloadedAt);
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
    // Whether the archive knows the probe (it may hold no item of it).
    bool HasProbe(const QString& serial);
    // Items of one probe in time order; the visitor returns false to stop.
    bool ForEachRecord(const QString& serial, const TimeRange& range,
                       const std::function<bool(const ArchivedRecord&)>& visit);
    bool ForEachSpectrum(const QString& serial, const TimeRange& range,
                         const std::function<bool(const ArchivedSpectrum&)>& visit);
    bool ForEachReading(const QString& serial, const TimeRange& range,
                        const std::function<bool(const LiveReading&)>& visit);
    QVector<ArchivedRecord> Records(const QString& serial, const TimeRange& range);
    // The range of one quantity in `columns` equal slices of time.
    QVector<ColumnExtremes> Extremes(const QString& serial, const TimeRange& range, Quantity quantity,
                                     int columns);

    // The probe's records, spectra and readings in the range (what
    // DeleteRange would remove). False when the archive cannot be read.
    bool CountRange(const QString& serial, const TimeRange& range, qint64* records, qint64* spectra,
                    qint64* readings);
    // Removes the probe's records, spectra and readings in the range.
    bool DeleteRange(const QString& serial, const TimeRange& range, qint64* removed = nullptr);

    // Adds the items of a working copy (DATABASE/SN_<serial>.MDB).
    bool ImportWorkingCopy(const QString& path, AddCounts* records, AddCounts* spectra);

    // The connection's name, for code that shares this file's connection.
    QString ConnectionName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kestrel::archive
