#pragma once
// The measurement report's own texts in Czech, English, German and Italian
// (the program's language order: 0 cz, 1 en, 2 de, 3 it).

#include "archive/report_statistics.h"

#include <QString>

namespace kestrel::archive {

enum class TextId {
    Title,
    Probe,
    SerialNumber,
    DeviceCode,
    Firmware,
    Unknown,
    Period,
    Duration,
    Records,
    RecordInterval,
    RadonConcentration,
    Method,
    Mean,
    Median,
    StandardDeviation,
    Minimum,
    Maximum,
    ReferenceLevel,
    RecordsAbove,
    HoursAbove,
    Temperature,
    Humidity,
    ConfidenceInterval,
    IntervalMethod,
    IntervalUnavailable,
    ConclusionTitle,
    ConclusionBelow,
    ConclusionAbove,
    ConclusionNotDecidable,
    WarningShort,
    WarningGaps,
    NoRecords,
    DailyMeans,
    MeansOfDays,
    Date,
    Chart,
    Created,
    SaveImage,
    ReportButton,
    WarningBothMethods,
    WarningExcludedValues,
    WarningConflicts,
    WarningExcludedClimate,
    Count
};

QString ReportText(TextId id, int language);
// "Rn A" or "Rn AC" and the unit as the report writes them.
QString RadonName(RadonMethod method, int language);
QString UnitName(ConcentrationUnit unit);
// cz, en, de, it → 0..3; -1 for anything else.
int ReportLanguageIndex(const QString& code);

}  // namespace kestrel::archive
