#include "acquisition/live_reading.h"

#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/text_helpers.h"

#include <QJsonArray>

namespace kestrel {

bool ReadLiveValues(ProbeLink& link)
{
    ApplicationState& s = link.state();
    for (const char* code : {"V", "D", "T"}) {
        if (QLatin1String(code) == QLatin1String("T") && s.BaudRate != 19200)
            break;
        link.ProbeCommand(QString::fromLatin1(code));
        if (s.CommandOk != 1)
            return false;
    }
    return true;
}

QJsonObject LiveValuesJson(const ApplicationState& s)
{
    const bool fast = s.BaudRate == 115200;
    QJsonArray pulses;
    for (int32_t n : s.PulseCounts)
        pulses.append(static_cast<qint64>(n));
    QJsonObject o;
    o.insert(QStringLiteral("time"), ProbeTimeWithOffset(s.ProbeTime));
    o.insert(QStringLiteral("rn"), static_cast<double>(s.RnConcentration));
    o.insert(QStringLiteral("rn_ac"), fast ? QJsonValue(static_cast<double>(s.RnConcentrationAC)) : QJsonValue());
    o.insert(QStringLiteral("rn_long"), static_cast<double>(s.RnLongConcentration));
    o.insert(QStringLiteral("rn_long_ac"), fast ? QJsonValue(static_cast<double>(s.RnLongConcentrationAC)) : QJsonValue());
    o.insert(QStringLiteral("temperature"), s.Temperature);
    o.insert(QStringLiteral("humidity"), s.Humidity);
    o.insert(QStringLiteral("pulses"), pulses);
    o.insert(QStringLiteral("hv"), s.HvState);
    o.insert(QStringLiteral("records"), static_cast<double>(s.RecordCount));
    o.insert(QStringLiteral("spectra"), static_cast<double>(s.SpectrumCount));
    o.insert(QStringLiteral("battery_mv"), s.BatteryVoltage);
    o.insert(QStringLiteral("error_flags"), fast ? QJsonValue(s.ProbeErrorFlags) : QJsonValue());
    return o;
}

QString LiveValuesLine(const ApplicationState& s)
{
    QString line = FormatProbeTime(s.ProbeTime);
    line += QStringLiteral("  Rn %1 Bq/m3  Rn long %2 Bq/m3").arg(s.RnConcentration).arg(s.RnLongConcentration);
    if (s.BaudRate == 115200)
        line += QStringLiteral("  (AC %1 / %2)").arg(s.RnConcentrationAC).arg(s.RnLongConcentrationAC);
    line += QStringLiteral("  T %1 °C  H %2 %  battery %3 mV  records %4  spectra %5")
                .arg(s.Temperature)
                .arg(s.Humidity)
                .arg(s.BatteryVoltage)
                .arg(static_cast<double>(s.RecordCount))
                .arg(static_cast<double>(s.SpectrumCount));
    return line;
}

}  // namespace kestrel
