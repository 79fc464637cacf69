#pragma once
// What a download or an import says of what the archive made of it: the
// same words on the command line, in the desktop's message and in the
// monitor's log.

#include "archive/archive.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrel::archive {

// "records: 118 new, 2 already archived, 1 conflicting (kept beside the
// archived item of the same probe time), 1 with an invalid time".
QString DescribeCounts(const QString& what, const AddCounts& counts);
QJsonObject CountsJson(const AddCounts& counts);

// "+01:00"
QString OffsetText(int seconds);
// The probe clock's offset as measured, or why none was; with a warning when
// it is not the PC's current offset. Empty when there is nothing to say.
QString DescribeClock(const std::optional<ClockOffset>& clock, int pcOffsetSeconds);
// The probe's clock runs at another offset than the PC's clock now.
bool ClockDiffersFromPc(const std::optional<ClockOffset>& clock, int pcOffsetSeconds);
QJsonObject ClockJson(const std::optional<ClockOffset>& clock, int pcOffsetSeconds);

}  // namespace kestrel::archive
