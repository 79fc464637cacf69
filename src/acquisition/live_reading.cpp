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
        if (!link.ProbeCommand(QString::fromLatin1(code)).Ok())
            return false;
    }
    return true;
}

bool LiveMethod::Wanted(const ApplicationState& s) const
{
    return s.BaudRate == 19200 && !(known_ && serial_ == s.ProbeSerial);
}

void LiveMethod::Update(ProbeLink& link)
{
    ApplicationState& s = link.state();
    if (!Wanted(s))
        return;
    if (!link.ProbeCommand(QStringLiteral("U")).Ok())
        return;  // asked again at the next reading
    known_ = true;
    serial_ = s.ProbeSerial;
    method_ = s.Algorithm == 0 || s.Algorithm == 1 ? std::optional<int>(s.Algorithm) : std::nullopt;
}

LiveConcentrations MeasuredConcentrations(const ApplicationState& s, std::optional<int> method)
{
    LiveConcentrations c;
    if (s.BaudRate == 115200) {
        c.rnA = s.RnConcentration;
        c.rnAC = s.RnConcentrationAC;
        c.rnLongA = s.RnLongConcentration;
        c.rnLongAC = s.RnLongConcentrationAC;
    } else if (method == 0) {
        c.rnA = s.RnConcentration;
        c.rnLongA = s.RnLongConcentration;
    } else if (method == 1) {
        // the one value pair of the reply is the AC method's
        c.rnAC = s.RnConcentration;
        c.rnLongAC = s.RnLongConcentration;
    }
    return c;
}

namespace {

QJsonValue JsonOf(std::optional<double> value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

}  // namespace

QJsonObject LiveValuesJson(const ApplicationState& s, std::optional<int> method)
{
    const bool fast = s.BaudRate == 115200;
    const LiveConcentrations c = MeasuredConcentrations(s, method);
    QJsonArray pulses;
    for (int32_t n : s.PulseCounts)
        pulses.append(static_cast<qint64>(n));
    QJsonObject o;
    o.insert(QStringLiteral("time"), ProbeTimeWithOffset(s.ProbeTime));
    o.insert(QStringLiteral("rn"), JsonOf(c.rnA));
    o.insert(QStringLiteral("rn_ac"), JsonOf(c.rnAC));
    o.insert(QStringLiteral("rn_long"), JsonOf(c.rnLongA));
    o.insert(QStringLiteral("rn_long_ac"), JsonOf(c.rnLongAC));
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

QString LiveValuesLine(const ApplicationState& s, std::optional<int> method)
{
    const LiveConcentrations c = MeasuredConcentrations(s, method);
    QString line = FormatProbeTime(s.ProbeTime);
    if (c.rnA)
        line += QStringLiteral("  Rn %1 Bq/m3  Rn long %2 Bq/m3").arg(*c.rnA).arg(*c.rnLongA);
    if (c.rnA && c.rnAC)
        line += QStringLiteral("  (AC %1 / %2)").arg(*c.rnAC).arg(*c.rnLongAC);
    else if (c.rnAC)
        line += QStringLiteral("  Rn AC %1 Bq/m3  Rn long AC %2 Bq/m3").arg(*c.rnAC).arg(*c.rnLongAC);
    else if (!c.rnA)
        line += QStringLiteral("  Rn %1 Bq/m3  Rn long %2 Bq/m3 (method unknown)")
                    .arg(s.RnConcentration)
                    .arg(s.RnLongConcentration);
    line += QStringLiteral("  T %1 °C  H %2 %  battery %3 mV  records %4  spectra %5")
                .arg(s.Temperature)
                .arg(s.Humidity)
                .arg(s.BatteryVoltage)
                .arg(static_cast<double>(s.RecordCount))
                .arg(static_cast<double>(s.SpectrumCount));
    return line;
}

}  // namespace kestrel
