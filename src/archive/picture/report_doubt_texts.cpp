// The sentences of the doubts a report lists on its first page.
#include "archive/picture/report_formats.h"
#include "archive/picture/report_pdf.h"

namespace kestrel::picture {

using archive::ReportStatistics;
using archive::TextId;

namespace {

QString CalibrationDoubt(const Formats& f, const archive::Doubt& d)
{
    if (d.kind == archive::DoubtKind::NoCalibration)
        return f.Text(TextId::WarningNoCalibration).arg(f.Date(d.time.date()));
    const archive::Calibration& c = *d.calibration;
    if (d.kind == archive::DoubtKind::CalibrationLater)
        return f.Text(TextId::DoubtCalibrationLater).arg(f.Date(c.date), CertificateName(f, c), f.Date(d.time.date()));
    return f.Text(TextId::WarningCalibrationPastDue)
        .arg(f.Date(c.date), CertificateName(f, c), f.Date(archive::CalibrationDue(c)), f.Date(d.time.date()));
}

QString DurationDoubt(const Formats& f, const archive::Doubt& d, const ReportRoom& room)
{
    namespace protocol = archive::protocol;
    if (d.kind == archive::DoubtKind::PlacementShort)
        return f.Text(TextId::DoubtPlacementShort).arg(f.Number(d.hours, 1), f.Number(protocol::kMinimumPlacementHours, 0));
    if (!room.measurement)
        return f.Text(TextId::WarningShort).arg(f.Number(d.hours, 1));
    return f.Text(TextId::DoubtDataShort)
        .arg(f.Number(d.hours, 1), f.Number(protocol::kMinimumDataHours, 0), f.Number(protocol::kMinimumPlacementHours, 0),
             f.Number(protocol::kMostDiscardedHours, 0));
}

QString ConditionsDoubt(const Formats& f, const archive::Doubt& d)
{
    const QString before = f.Number(archive::protocol::kClosedBeforeHours, 0);
    switch (d.kind) {
    case archive::DoubtKind::ClosedNotStated:
        return f.Text(TextId::DoubtClosedNotStated).arg(before);
    case archive::DoubtKind::ClosedLate:
        return f.Text(TextId::DoubtClosedLate).arg(Formats::Time(d.time), f.Number(d.hours, 1));
    default:
        return f.Text(TextId::DoubtClosedNotBefore).arg(Formats::Time(d.time), f.Number(d.hours, 1), before);
    }
}

QString DataDoubt(const Formats& f, const archive::Doubt& d, const ReportStatistics& s)
{
    switch (d.kind) {
    case archive::DoubtKind::Gaps:
        return f.Text(TextId::WarningGaps).arg(d.count).arg(f.Number(d.hours, 1), Formats::Time(d.time));
    case archive::DoubtKind::MethodChange:
        return f.Text(TextId::WarningBothMethods).arg(s.methods.onlyA).arg(s.methods.onlyAC).arg(archive::MethodName(s.method));
    case archive::DoubtKind::Conflicts:
        return f.Text(TextId::WarningConflicts).arg(s.conflicts).arg(s.conflictTimes).arg(f.Number(d.hours, 1));
    case archive::DoubtKind::FlaggedValues:
        return f.Text(TextId::WarningExcludedValues).arg(s.excludedValues);
    case archive::DoubtKind::FlaggedClimate:
        return f.Text(TextId::WarningExcludedClimate).arg(s.excludedClimate);
    default:
        return f.Text(TextId::DoubtWrongClock).arg(d.count);
    }
}

}  // namespace

QString DoubtText(const Formats& f, const archive::Doubt& d, const ReportRoom& room)
{
    using archive::DoubtKind;
    switch (d.kind) {
    case DoubtKind::QuickLook:
        return f.Text(TextId::QuickLookNote);
    case DoubtKind::NoCalibration:
    case DoubtKind::CalibrationLater:
    case DoubtKind::CalibrationPastDue:
        return CalibrationDoubt(f, d);
    case DoubtKind::PlacementShort:
    case DoubtKind::DataShort:
        return DurationDoubt(f, d, room);
    case DoubtKind::ClosedNotStated:
    case DoubtKind::ClosedLate:
    case DoubtKind::ClosedNotBefore:
        return ConditionsDoubt(f, d);
    case DoubtKind::LongTermShort:
        return f.Text(TextId::DoubtLongTermShort)
            .arg(f.Number(d.hours / 24, 1))
            .arg(archive::protocol::kLongTermMoreThanDays);
    case DoubtKind::MitigationUnstated:
        return f.Text(TextId::DoubtMitigationUnstated);
    case DoubtKind::WorkplaceNotCovered:
        return f.Text(TextId::DoubtWorkplace);
    case DoubtKind::SeveralSites:
        return {};
    default:
        return DataDoubt(f, d, room.stats);
    }
}

}  // namespace kestrel::picture
