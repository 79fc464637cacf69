#pragma once
// What limits a report's result, judged by the rules of the published
// protocol the report follows, and the conclusion it may then state.
//
// The protocol is ANSI/AARST MAH-2014, "Protocol for Conducting Measurements
// of Radon and Radon Decay Products in Homes", for a short-term test with a
// continuous monitor (the US EPA's home measurement protocols ask the same):
// - a placement of at least 48 hours; a continuous monitor's first hours
//   (at most 4) may be left out of the average, so a 48 h placement with its
//   first 4 h left out is a full test (44 h of data);
// - closed-building conditions for 12 hours before a test shorter than four
//   days and throughout every short-term test; not kept, the test is invalid;
// - an instrument calibrated within the last 12 months;
// - a long-term test lasts more than 90 days;
// - a test after mitigation is a short-term test with the mitigation system
//   operating, which the report states;
// - the protocol is written for homes: a workplace falls under the rules for
//   large buildings and workplaces, which the report says it does not follow.
// The report states the placement's length and the analysed data's, and that
// the hourly data are available (an appendix gives the hourly means).

#include "archive/measurements.h"
#include "archive/report_statistics.h"

#include <QDate>
#include <QDateTime>
#include <QVector>

#include <optional>

namespace kestrel::archive {

namespace protocol {
constexpr double kMinimumPlacementHours = 48;
constexpr int kMostDiscardedHours = 4;
constexpr double kMinimumDataHours = kMinimumPlacementHours - kMostDiscardedHours;
constexpr double kClosedBeforeHours = 12;
constexpr double kClosedBeforeTestsUnderHours = 96;
constexpr int kLongTermMoreThanDays = 90;
constexpr int kCalibrationMonths = 12;
}  // namespace protocol

enum class DoubtKind {
    QuickLook,           // a range of records, not a placement: the placement rules are not checked
    NoCalibration,       // none dated on or before the start
    CalibrationLater,    // the only calibration is dated after the start
    CalibrationPastDue,  // the one in force fell due before the end
    PlacementShort,
    DataShort,
    ClosedNotStated,
    ClosedLate,       // closed-building conditions began after placement
    ClosedNotBefore,  // ... less than 12 h before it
    LongTermShort,
    MitigationUnstated,
    WorkplaceNotCovered,
    SeveralSites,
    Gaps,
    MethodChange,
    Conflicts,
    FlaggedValues,
    FlaggedClimate,
    WrongClock,
};

struct Doubt {
    DoubtKind kind = DoubtKind::QuickLook;
    // Under the protocol the result is then not valid for a conclusion.
    bool invalidates = false;
    double hours = 0;
    int count = 0;
    QDateTime time;
    std::optional<Calibration> calibration;  // the one the doubt is about
};

// What a room's result is judged from.
struct RoomFacts {
    const ReportStatistics* stats = nullptr;
    const Measurement* measurement = nullptr;  // null: a quick look at a range
    QDateTime from, to;                        // the placement, or the range
    std::optional<Calibration> calibration;    // in force at `from`
    std::optional<Calibration> laterCalibration;  // the first dated after `from`, when none is in force
};

struct Verdict {
    QVector<Doubt> doubts;  // every one, in the order the report lists them
    bool valid = true;      // no doubt invalidates the result
    // Taken on the figures as printed; NotDecidable when not valid.
    Conclusion conclusion = Conclusion::NotDecidable;
};

Verdict JudgeRoom(const RoomFacts& facts, ConcentrationUnit unit);

// Below when the interval's upper end, as printed (one decimal in `unit`), is
// below the level as printed; above when its lower end is above it.
Conclusion ConclusionAsPrinted(const CombinedUncertainty& c, double referenceBqPerM3, ConcentrationUnit unit);
// A building is below only when every room is, and above when any valid room is.
Conclusion BuildingConclusion(const QVector<Verdict>& rooms);

// The date a calibration falls due: the one stated, else the protocol's interval after it.
QDate CalibrationDue(const Calibration& c);

// The addresses of the measurements, each once, in their order; an address
// left empty counts as one of its own.
QStringList DistinctSites(const QVector<Measurement>& measurements);

struct HourMean {
    QDateTime hour;  // the start of the clock hour, at the records' offset
    double radon = 0;
    int records = 0;
};
// The clock-hour means of the records' local time, in time order.
QVector<HourMean> HourlyMeans(const QVector<ReportSample>& samples);

}  // namespace kestrel::archive
