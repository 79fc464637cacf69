/*
 * Fills the main window's probe fields through the Frontend from the ApplicationState, and appends
 * a time stamp to the connection-failure log. ShowLiveValues builds on ShowMeasuredValues and adds
 * the PC time and the record and spectrum counts. ShowNoProbeValues writes dashes and question
 * marks into the same fields once the probe is gone. Besides the window, these functions write the
 * battery percent and the PC time text back into the state.
 */
#include "acquisition/live_cycle_displays.h"

#include "shell/application_state.h"
#include "shell/battery_gauge.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "views/record_history_model.h"

#include <QFile>
#include <QLocale>


namespace kestrel {

namespace {

constexpr int32_t kFastBaud = 115200;

// Used for the temperature and humidity captions, string-table texts 5 and 6.
QString WithColon(int textNumber, int16_t languageIndex)
{
    return LocalText(textNumber, languageIndex) + QStringLiteral(":");
}

void ShowCaptions(const ApplicationState& s, Frontend& fe)
{
    fe.showProbeField(ProbeField::TemperatureCaption, WithColon(5, s.LanguageIndex));
    fe.showProbeField(ProbeField::HumidityCaption, WithColon(6, s.LanguageIndex));
}

// Removes the time-zone fields ("t" outside quotes) of a Qt time format: the
// log line carries the wall-clock time only.
QString WithoutTimeZone(const QString& format)
{
    // A quote toggles the quoted state, and the quote itself is kept. So a "t" inside quotes
    // stays: "h 'at' t" becomes "h 'at'" after trimming.
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            result += c;
    }
    // Trimming drops the space the removed zone leaves behind: "HH:mm:ss t" becomes "HH:mm:ss".
    return result.trimmed();
}

}  // namespace

void ShowMeasuredValues(const ApplicationState& s, Frontend& fe)
{
    // At 115200 baud the long-term concentration shown is the AC value; every other rate shows
    // RnLongConcentration.
    const float longTerm = s.BaudRate == kFastBaud ? s.RnLongConcentrationAC : s.RnLongConcentration;
    fe.showProbeField(ProbeField::RnNow, WholeNumberText(s.RnConcentration));
    fe.showProbeField(ProbeField::RnLong, WholeNumberText(longTerm));
    ShowCaptions(s, fe);
    fe.showProbeField(ProbeField::Temperature, QString::number(s.Temperature));
    fe.showProbeField(ProbeField::Humidity, QString::number(s.Humidity));
    fe.showProbeField(ProbeField::ProbeTime, FormatProbeTime(s.ProbeTime));
}

void ShowLiveValues(ApplicationState& s, Frontend& fe)
{
    ShowMeasuredValues(s, fe);
    // The PC clock is converted to probe time and formatted like the probe's own time, so both
    // fields read alike. The text is also kept in RealTimeText.
    s.RealTimeText = FormatProbeTime(DateTimeToProbeTime(QDateTime::currentDateTime()));
    fe.showProbeField(ProbeField::PcTime, s.RealTimeText);
    fe.showProbeField(ProbeField::RecordCountCaption, LocalText(68, s.LanguageIndex));
    // The shortest 'g' form shows a whole count with no trailing decimals.
    fe.showProbeField(ProbeField::RecordCount, QString::number(s.RecordCount, 'g', QLocale::FloatingPointShortest));
    fe.showProbeField(ProbeField::SpectrumCountCaption, LocalText(69, s.LanguageIndex));
    fe.showProbeField(ProbeField::SpectrumCount,
                      QString::number(s.SpectrumCount, 'g', QLocale::FloatingPointShortest));
}

void ShowBatteryCharge(ApplicationState& s, Frontend& fe)
{
    const std::optional<int> percent = BatteryPercentFor(s.BatteryVoltage, s.BatteryEmptyMv, s.BatteryFullMv);
    // When no percent can be derived from the voltage and the empty and full limits,
    // BatteryPercent and the gauge keep their last values.
    if (!percent)
        return;
    s.BatteryPercent = static_cast<int16_t>(*percent);
    fe.showBatteryGauge(*percent, BatteryGaugeColours(*percent));
}

void ShowNoProbeValues(ApplicationState& s, Frontend& fe)
{
    fe.setMainStatus(LocalText(3, s.LanguageIndex) + QStringLiteral(" ? "));
    // With no probe, the battery reads 0 both in the state and on the gauge, drawn in the no-probe
    // colours.
    s.BatteryPercent = 0;
    fe.showBatteryGauge(0, NoProbeGaugeColours());
    const QString dash = QStringLiteral("-");
    const QString spacedDash = QStringLiteral(" - ");
    const QString unknown = QStringLiteral("?");
    fe.showProbeField(ProbeField::RnNow, spacedDash);
    fe.showProbeField(ProbeField::RnLong, spacedDash);
    ShowCaptions(s, fe);
    fe.showProbeField(ProbeField::Temperature, dash);
    fe.showProbeField(ProbeField::Humidity, dash);
    fe.showProbeField(ProbeField::ProbeTime, spacedDash);
    // The probe's identity and its counts are unknown until a probe answers again, so they show
    // "?".
    for (ProbeField field : {ProbeField::DeviceCode, ProbeField::FirmwareVersion, ProbeField::Serial,
                             ProbeField::RecordCount, ProbeField::SpectrumCount})
        fe.showProbeField(field, unknown);
    fe.showProbeField(ProbeField::RecordCountCaption, LocalText(68, s.LanguageIndex));
    fe.showProbeField(ProbeField::SpectrumCountCaption, LocalText(69, s.LanguageIndex));
}

QString ConnectionFailureLine(const QDateTime& time)
{
    const QLocale locale = QLocale::system();
    // The system's short date and long time are joined, with the time's zone fields removed.
    const QString format =
        locale.dateFormat(QLocale::ShortFormat) + u' ' + WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    // Each failure becomes one CRLF-ended line.
    return locale.toString(time, format) + QStringLiteral("\r\n");
}

void LogConnectionFailure(const QString& logPath)
{
    QFile log(logPath);
    // The line is appended to the end of the log. If the log cannot be opened, nothing is written
    // and nothing is reported.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(ConnectionFailureLine(QDateTime::currentDateTime()).toLocal8Bit());
}

}  // namespace kestrel
