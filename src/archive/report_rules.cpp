/*
 * Judges a room's result against the protocol constants and turns it into a Verdict. JudgeRoom
 * adds doubts in a fixed order: a quick look, calibration, duration, then closed-building
 * conditions and purpose (only for a measurement), then data quality. The result is valid only
 * when no doubt invalidates it, and only then is a conclusion drawn on the one-decimal figures the
 * report prints. BuildingConclusion combines the room verdicts, and HourlyMeans groups samples by
 * local clock hour for the appendix.
 */
#include "archive/report_rules.h"

#include <cmath>

namespace kestrel::archive {

namespace {

double HoursBetween(const QDateTime& from, const QDateTime& to)
{
    return from.secsTo(to) / 3600.0;
}

Doubt Of(DoubtKind kind, bool invalidates)
{
    Doubt d;
    d.kind = kind;
    d.invalidates = invalidates;
    return d;
}

// A measurement's instrument is part of the test: without a calibration in
// force the protocol's test was not made. A quick look only says so.
void JudgeCalibration(const RoomFacts& facts, QVector<Doubt>& doubts)
{
    // A quick look passes false to every doubt here, so its calibration doubts are noted but never
    // invalidate.
    const bool test = facts.measurement != nullptr;
    if (!facts.calibration) {
        // With no calibration in force, `calibration` holds the later one when it exists and is
        // left empty otherwise.
        Doubt d = Of(facts.laterCalibration ? DoubtKind::CalibrationLater : DoubtKind::NoCalibration, test);
        d.calibration = facts.laterCalibration;
        d.time = facts.from;
        doubts.append(d);
        return;
    }
    // For example, a calibration with no stated due date falls due 12 months after its date; a
    // placement ending the day after that is past due.
    if (CalibrationDue(*facts.calibration) < facts.to.date()) {
        Doubt d = Of(DoubtKind::CalibrationPastDue, test);
        d.calibration = facts.calibration;
        d.time = facts.to;
        doubts.append(d);
    }
}

void JudgeDuration(const RoomFacts& facts, QVector<Doubt>& doubts)
{
    const ReportStatistics& s = *facts.stats;
    // A quick look is only told its data are short, and that never invalidates; the placement
    // rules below apply to measurements alone.
    if (!facts.measurement) {
        if (s.shorterThanMinimum) {
            Doubt d = Of(DoubtKind::DataShort, false);
            d.hours = s.durationHours;
            doubts.append(d);
        }
        return;
    }
    const double placement = HoursBetween(facts.from, facts.to);
    // Placement is checked first and the two doubts exclude each other. A 50 h placement passes,
    // but if discarding and gaps leave 43 h of analysed data it fails as DataShort.
    if (placement < protocol::kMinimumPlacementHours) {
        Doubt d = Of(DoubtKind::PlacementShort, true);
        d.hours = placement;
        doubts.append(d);
    } else if (s.durationHours < protocol::kMinimumDataHours) {
        Doubt d = Of(DoubtKind::DataShort, true);
        d.hours = s.durationHours;
        doubts.append(d);
    }
}

// Closed-building conditions belong to short-term tests.
void JudgeConditions(const RoomFacts& facts, QVector<Doubt>& doubts)
{
    const Measurement& m = *facts.measurement;
    const double placement = HoursBetween(facts.from, facts.to);
    // Placements of more than 90 days (2160 h) count as long-term whatever their stated purpose.
    if (m.purpose == Purpose::LongTerm || placement > 24.0 * protocol::kLongTermMoreThanDays)
        return;
    if (!m.closedSince.isValid()) {
        doubts.append(Of(DoubtKind::ClosedNotStated, false));
        return;
    }
    // Positive: closed that many hours before the start; negative: closed after it. Closed 8 h
    // before a 72 h placement gives ClosedNotBefore with 8 hours; before a 100 h placement it
    // gives nothing.
    const double before = HoursBetween(m.closedSince, facts.from);
    Doubt d = Of(DoubtKind::ClosedLate, true);
    d.time = m.closedSince;
    d.hours = std::abs(before);
    if (before < 0) {
        doubts.append(d);
    } else if (before < protocol::kClosedBeforeHours && placement < protocol::kClosedBeforeTestsUnderHours) {
        d.kind = DoubtKind::ClosedNotBefore;
        doubts.append(d);
    }
}

void JudgePurpose(const RoomFacts& facts, QVector<Doubt>& doubts)
{
    const Measurement& m = *facts.measurement;
    const double placement = HoursBetween(facts.from, facts.to);
    if (m.purpose == Purpose::LongTerm && placement <= 24.0 * protocol::kLongTermMoreThanDays) {
        Doubt d = Of(DoubtKind::LongTermShort, false);
        d.hours = placement;
        doubts.append(d);
    }
    // A mitigation text holding only spaces counts as unstated.
    if (m.purpose == Purpose::PostMitigation && m.mitigation.trimmed().isEmpty())
        doubts.append(Of(DoubtKind::MitigationUnstated, true));
    if (m.purpose == Purpose::Workplace)
        doubts.append(Of(DoubtKind::WorkplaceNotCovered, false));
}

void JudgeData(const ReportStatistics& s, QVector<Doubt>& doubts)
{
    if (!s.gaps.isEmpty()) {
        // Only the longest gap is detailed, along with the count of all gaps; on a tie the earlier
        // one is kept because the comparison is strict.
        const Gap* longest = &s.gaps.first();
        for (const Gap& g : s.gaps)
            longest = g.from.secsTo(g.to) > longest->from.secsTo(longest->to) ? &g : longest;
        Doubt d = Of(DoubtKind::Gaps, false);
        d.count = int(s.gaps.size());
        d.hours = HoursBetween(longest->from, longest->to);
        d.time = longest->from;
        doubts.append(d);
    }
    if (s.methods.Mixed())
        doubts.append(Of(DoubtKind::MethodChange, false));
    if (s.conflicts > 0) {
        Doubt d = Of(DoubtKind::Conflicts, false);
        d.count = s.conflicts;
        // Conflicting clock times, counted once each, are turned into hours by the median
        // interval: 6 times at 600 s make 1 h.
        d.hours = s.conflictTimes * s.medianIntervalSeconds / 3600.0;
        doubts.append(d);
    }
    if (s.excludedValues > 0)
        doubts.append(Of(DoubtKind::FlaggedValues, false));
    if (s.excludedClimate > 0)
        doubts.append(Of(DoubtKind::FlaggedClimate, false));
    // Records whose times are not known to be true cannot be placed in the test.
    if (s.wrongClock > 0) {
        Doubt d = Of(DoubtKind::WrongClock, true);
        d.count = s.wrongClock;
        doubts.append(d);
    }
}

double AsPrinted(double bqPerM3, ConcentrationUnit unit)
{
    // Rounds to one decimal in the unit the report prints, so a conclusion never contradicts the
    // printed figures.
    return std::round(ToUnit(bqPerM3, unit) * 10) / 10;
}

}  // namespace

QDate CalibrationDue(const Calibration& c)
{
    // A stated due date wins over the protocol's 12-month interval.
    return c.due.isValid() ? c.due : c.date.addMonths(protocol::kCalibrationMonths);
}

Verdict JudgeRoom(const RoomFacts& facts, ConcentrationUnit unit)
{
    Verdict v;
    if (!facts.measurement)
        v.doubts.append(Of(DoubtKind::QuickLook, false));
    JudgeCalibration(facts, v.doubts);
    JudgeDuration(facts, v.doubts);
    if (facts.measurement) {
        JudgeConditions(facts, v.doubts);
        JudgePurpose(facts, v.doubts);
    }
    JudgeData(*facts.stats, v.doubts);
    for (const Doubt& d : v.doubts)
        v.valid = v.valid && !d.invalidates;
    if (v.valid)
        v.conclusion = ConclusionAsPrinted(facts.stats->combined, facts.stats->reference, unit);
    return v;
}

Conclusion ConclusionAsPrinted(const CombinedUncertainty& c, double referenceBqPerM3, ConcentrationUnit unit)
{
    if (!c.valid)
        return Conclusion::NotDecidable;
    const double reference = AsPrinted(referenceBqPerM3, unit);
    // Upper end 299.96 Bq/m³ prints as 300.0, which is not below a reference of 300.0, so the
    // result is NotDecidable even though the unrounded end is below.
    if (AsPrinted(c.high, unit) < reference)
        return Conclusion::Below;
    if (AsPrinted(c.low, unit) > reference)
        return Conclusion::Above;
    return Conclusion::NotDecidable;
}

Conclusion BuildingConclusion(const QVector<Verdict>& rooms)
{
    // An empty list can be neither below nor above.
    bool allBelow = !rooms.isEmpty();
    for (const Verdict& room : rooms) {
        // One valid room above settles the building at once, even if other rooms are invalid; an
        // invalid room only stops the building from being below.
        if (room.valid && room.conclusion == Conclusion::Above)
            return Conclusion::Above;
        allBelow = allBelow && room.valid && room.conclusion == Conclusion::Below;
    }
    return allBelow ? Conclusion::Below : Conclusion::NotDecidable;
}

QStringList DistinctSites(const QVector<Measurement>& measurements)
{
    QStringList sites;
    for (const Measurement& m : measurements) {
        // Spacing is simplified and the comparison ignores case, so differently typed forms of one
        // address count once, in the spelling seen first.
        const QString site = m.site.simplified();
        if (!sites.contains(site, Qt::CaseInsensitive))
            sites.append(site);
    }
    return sites;
}

QVector<HourMean> HourlyMeans(const QVector<ReportSample>& samples)
{
    QVector<HourMean> hours;
    qint64 current = 0;
    for (const ReportSample& r : samples) {
        const qint64 local = r.utcSeconds + r.offsetSeconds;
        // Floor division keeps the hours before the epoch from merging into hour 0: local second
        // -1 falls in hour -1.
        const qint64 hour = local >= 0 ? local / 3600 : (local - 3599) / 3600;
        // Only consecutive samples are grouped, so the input must be in time order for each hour
        // to appear once.
        if (hours.isEmpty() || hour != current) {
            current = hour;
            // The hour's start is put back into UTC and shown at the record's offset. Offset 3600
            // with UTC second 9000 gives local 12600, hour 3, start UTC 7200, printed as 03:00.
            const qint64 startUtc = hour * 3600 - r.offsetSeconds;
            hours.append({QDateTime::fromSecsSinceEpoch(startUtc, Qt::OffsetFromUTC, r.offsetSeconds), 0, 0});
        }
        hours.last().radon += r.radon;
        ++hours.last().records;
    }
    // Every hour has at least one record, so the division is by a nonzero count.
    for (HourMean& h : hours)
        h.radon /= h.records;
    return hours;
}

}  // namespace kestrel::archive
