#pragma once
// Reading the settings tab's clock text back into probe seconds.

#include <QString>
#include <optional>

namespace kestrel {

// Seconds since 2000-01-01 00:00:00 of a text dd/mm/yyyy hh:nn:ss (or
// without seconds), written with the system's date and time separators;
// one-digit fields are accepted. No value for any other text.
std::optional<qint64> ProbeSecondsFromText(const QString& text);

}  // namespace kestrel
