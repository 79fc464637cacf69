#include "control_commands.h"

#include <QStringList>

namespace kestrel::sim {

namespace {

QString ScheduleFault(const QStringList& words, FaultPlan& faults)
{
    if (words.size() < 2 || words.size() > 4)
        return QStringLiteral("error usage: fault KIND [CODE|*] [COUNT]");
    const std::optional<FaultKind> kind = ParseFaultKind(words[1]);
    if (!kind)
        return QStringLiteral("error unknown fault %1; kinds: %2").arg(words[1], FaultKindNames().join(QLatin1Char(' ')));
    bool ok = true;
    const int count = words.size() == 4 ? words[3].toInt(&ok) : 1;
    if (!ok || count < 1)
        return QStringLiteral("error COUNT must be a number from 1");
    faults.scheduleFor(*kind, words.value(2, QStringLiteral("*")), count);
    return QStringLiteral("ok");
}

QString DescribeState(const ProbeModel& model)
{
    return QStringLiteral("ok records=%1 spectra=%2 mode=%3 baud=%4")
        .arg(model.recordCount())
        .arg(model.spectrumCount())
        .arg(model.inBootloader() ? QStringLiteral("bootloader") : QStringLiteral("normal"))
        .arg(model.rules().baudRate);
}

QString MeasureMore(const QStringList& words, ProbeModel& model)
{
    bool recordsOk = true, spectraOk = true;
    const int records = words.value(1).toInt(&recordsOk);
    const int spectra = words.size() == 3 ? words[2].toInt(&spectraOk) : 0;
    if (words.size() < 2 || words.size() > 3 || !recordsOk || !spectraOk || records < 0 || spectra < 0
        || records > 65535 || spectra > 65535)
        return QStringLiteral("error usage: measure RECORDS [SPECTRA]");
    model.storeMore(records, spectra);
    return DescribeState(model);
}

}  // namespace

QString RunControlCommand(const QString& line, ControlTargets targets)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("fault"))
        return ScheduleFault(words, targets.faults);
    if (command == QLatin1String("clear") && words.size() == 1) {
        targets.faults.clear();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("state") && words.size() == 1)
        return DescribeState(targets.model);
    if (command == QLatin1String("measure"))
        return MeasureMore(words, targets.model);
    return QStringLiteral("error unknown command \"%1\"; commands: fault, clear, state, measure, vanish, unplug, plug, counts, swap").arg(line);
}

}  // namespace kestrel::sim
