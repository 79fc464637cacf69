#pragma once
// Measurements and calibrations kept in the archive beside the items.
//
// A measurement is one placement of one probe: its period, where it stood,
// for whom, why, by whom and under which conditions. A report is made of a
// measurement (or of several, a survey of one building). A calibration is
// what the laboratory certified of a probe; a measurement is backed by the
// one in force when it began: the latest dated on or before its start.

#include "shell/failure.h"
#include "archive/archive.h"
#include "archive/report_statistics.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace kestrel::archive {

enum class Purpose { Unspecified, Screening, LongTerm, PostMitigation, Workplace };

// "screening", "long-term", "post-mitigation", "workplace"; "" for Unspecified.
QString PurposeKey(Purpose purpose);
std::optional<Purpose> PurposeOfKey(const QString& key);

struct Operator {
    QString name, company, licence;
};

struct Measurement {
    qint64 id = 0;
    QString serial;
    QDateTime from, to;  // the placement; each with the offset it was given in
    // Where.
    QString site;  // the address
    QString building, floor, room, position;
    QString client;
    Purpose purpose = Purpose::Unspecified;
    Operator by;
    // Closed-building conditions confirmed since; invalid when not stated.
    QDateTime closedSince;
    QString conditions;      // heating, ventilation, weather
    QString deviations;      // from the protocol
    QString notes;
    QString recommendation;  // the operator's own; the report adds none
    QString mitigation;      // the mitigation system observed (its kind, whether it ran)
    int discardHours = kDefaultDiscardHours;
    QDateTime created;
};

struct Calibration {
    QString serial;
    QDate date;
    QString laboratory;
    QString certificate;
    std::optional<double> uncertaintyPercent;  // of the calibration factor, expanded (k = 2)
    QDate due;
};

// What is wrong with a measurement before it is kept; empty when nothing.
QString MeasurementProblem(const Measurement& m);
QString CalibrationProblem(const Calibration& c);
// "3 (Cellar, 2026-02-02T08:00:00+01:00 – …)" for each, joined with "; ".
QString NameMeasurements(const QVector<Measurement>& measurements);

// Uses the archive's connection; lives no longer than the archive.
class MeasurementBook {
public:
    explicit MeasurementBook(Archive& archive);

    // The new measurement's id; nullopt with LastFailure().Text().
    std::optional<qint64> Add(const Measurement& m);
    // False with LastFailure().Text() when it cannot be written or no such id exists.
    bool Update(const Measurement& m);
    bool Remove(qint64 id);
    // nullopt with LastFailure().Text(); `missing` tells that the archive holds no such id.
    std::optional<Measurement> Find(qint64 id, bool* missing = nullptr);
    // Every measurement, or the probe's, newest placement first.
    bool List(const QString& serial, QVector<Measurement>* out);
    // The probe's measurements whose period meets the range (open ends
    // reach every time), earliest first.
    bool Overlapping(const QString& serial, const TimeRange& range, QVector<Measurement>* out);

    // Refused for a probe the archive does not know.
    bool SetCalibration(const Calibration& c);
    // The newest calibration entered for the probe; nullopt when none.
    std::optional<Calibration> CalibrationOf(const QString& serial);
    // The calibration in force on `day`: the latest dated on or before it
    // (of two on one day, the one entered last). `later` (may be null)
    // receives the first one dated after `day` when none is in force, so a
    // report can say that the only certificate came after. False with
    // LastFailure() when the archive cannot be read.
    bool CalibrationInForce(const QString& serial, const QDate& day, std::optional<Calibration>* inForce,
                            std::optional<Calibration>* later);

    const Failure& LastFailure() const { return error_; }

private:
    bool Fail(const QString& text);
    // Measurements and calibrations are of probes the archive knows.
    bool ProbeKnown(const QString& serial);
    Archive& archive_;
    Failure error_;
};

}  // namespace kestrel::archive
