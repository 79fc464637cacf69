#include "probe_swap.h"

#include <QStringList>

namespace kestrel::sim {

namespace {

constexpr int kMaxStoredItems = 65535;

bool ReadNumber(const QString& text, int max, int* out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > max)
        return false;
    *out = value;
    return true;
}

}  // namespace

std::optional<ProbeSwap> ParseProbeSwap(const QString& line, const SimOptions& started, QString* error)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ProbeSwap swap;
    swap.newProbe = started;
    swap.newProbe.seed = started.seed + 1;
    swap.newProbe.oddTimes.clear();
    swap.newProbe.preset.serial = words.value(1);
    const bool counts = words.size() == 5;
    const bool valid = (words.size() >= 2 && words.size() <= 3) || counts;
    const QString& serial = swap.newProbe.preset.serial;
    if (!valid || serial.size() > 10 || serial.toLatin1().size() != serial.size()
        || (words.size() >= 3 && !ReadNumber(words[2], 1000000, &swap.afterRequests))
        || (counts && (!ReadNumber(words[3], kMaxStoredItems, &swap.newProbe.records)
                       || !ReadNumber(words[4], kMaxStoredItems, &swap.newProbe.spectra)))) {
        *error = QStringLiteral("usage: swap SERIAL (up to 10 characters) [AFTER [RECORDS SPECTRA]]");
        return std::nullopt;
    }
    return swap;
}

}  // namespace kestrel::sim
