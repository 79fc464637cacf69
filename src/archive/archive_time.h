#pragma once
// Times of the archive: probe-local seconds since 2000-01-01, UTC seconds,
// and the ISO 8601 texts the command line takes and the formats write.

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrel::archive {

// Seconds from 1970-01-01 to 2000-01-01, both read as UTC.
constexpr qint64 kProbeEpochUtc = 946684800;

// A probe-local time (whole seconds since 2000-01-01) with its UTC offset.
QDateTime ArchiveTime(qint64 probeSeconds, qint64 utcSeconds);
// The PC zone's UTC offset at a probe-local time (for items with no known
// download offset: imported working copies).
int LocalZoneOffset(qint64 probeSeconds);

// A --from / --to bound: an ISO 8601 date (a --from takes its start, a --to
// its last second) or date-time, with or without seconds; without an offset
// or "Z" it is the PC's local time. nullopt for anything else.
std::optional<QDateTime> ParseTimeBound(const QString& text, bool isEnd);

// A time the user gives for a placement or a range, from the option `name`:
// as ParseTimeBound, but a date alone is refused unless `dateAlone`, and so
// is a local time the PC's zone has not or has twice (a daylight-saving
// change), since its offset cannot be known. nullopt with `problem` saying
// why and what to give instead.
std::optional<QDateTime> ParseGivenTime(const QString& name, const QString& text, bool isEnd, bool dateAlone,
                                        QString* problem);
// Why the PC's local time `clock` on `date` cannot be taken (it is skipped
// or repeated by a daylight-saving change); empty when it occurs once.
QString LocalTimeProblem(const QDate& date, const QTime& clock);

// "2026-03-01T14:00:00+01:00" ("Z" never: the offset is always written out).
QString IsoWithOffset(const QDateTime& time);
// The same into a caller's buffer of at least 32 bytes; returns the length.
int WriteIsoWithOffset(const QDateTime& time, char* out);

}  // namespace kestrel::archive
