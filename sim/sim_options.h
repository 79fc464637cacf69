#pragma once
// Command-line options of the simulated probe.

#include "faults.h"
#include "presets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrel::sim {

struct NumberedFault {
    FaultKind kind = FaultKind::None;
    int requestNumber = 0;  // counted from 1 over the answered requests
};

struct SimOptions {
    Preset preset;
    int records = 120;
    int spectra = 12;
    uint32_t seed = 1;
    QString flashOut;
    bool pace = false;
    bool readControl = true;  // false: stdin is not a control channel
    QList<NumberedFault> faults;
};

// Parses the arguments; on a usage error prints it to stderr and returns nothing.
std::optional<SimOptions> ParseSimOptions(const QStringList& arguments);

}  // namespace kestrel::sim
