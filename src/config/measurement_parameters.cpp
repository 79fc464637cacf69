#include "config/measurement_parameters.h"

#include "config/number_fields.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"

#include <algorithm>

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("kestrelGAUGE");

// Limits the field's number and shows the limit in the field when it applied.
int32_t TakeLimited(QString& text, int low, int high)
{
    const double number = WholeNumberOfField(text);
    const double limited = std::clamp(number, double(low), double(high));
    if (limited != number)
        text = QString::number(int(limited));
    return static_cast<int32_t>(limited);
}

QString TimeZoneProblem(const QString& text)
{
    const double number = WholeNumberOfField(text);
    if (number >= 0 && number <= 255)
        return {};
    return QStringLiteral("Time zone (Text1): %1 is not a GPS code of one byte (0 to 255); nothing was sent to the probe.")
        .arg(FieldText(number));
}

}  // namespace

void ReadMeasurementParameters(ProbeLink& link, MeasurementParametersView& view)
{
    link.ProbeCommand(QStringLiteral("U"));
    const ApplicationState& s = link.state();
    view.limitText = QString::number(s.AlarmLimit);
    view.recordText = QString::number(s.RecordPeriod);
    view.spectrumText = QString::number(s.SpectrumPeriod);
    if (s.Algorithm == 0 || s.Algorithm == 1) {
        view.optionA = s.Algorithm == 0;
        view.optionAC = s.Algorithm == 1;
    }
    view.timeZoneText = QString::number(s.GpsSetting);
}

ParameterWriteOutcome WriteMeasurementParameters(ProbeLink& link, MeasurementParametersView& view)
{
    const QString problem = TimeZoneProblem(view.timeZoneText);
    if (!problem.isEmpty()) {
        link.frontend().showMessage(problem, MessageIcon::Critical, kTitle);
        return {ParameterWriteResult::Refused, problem};
    }
    ApplicationState& s = link.state();
    s.AlarmLimit = TakeLimited(view.limitText, 0, 65534);
    s.RecordPeriod = TakeLimited(view.recordText, 1, 250);
    s.SpectrumPeriod = TakeLimited(view.spectrumText, 1, 720);
    s.Algorithm = view.optionA ? 0 : 1;
    s.GpsSetting = static_cast<int32_t>(WholeNumberOfField(view.timeZoneText));
    if (!link.ProbeCommand(QStringLiteral("u")).Ok())
        return {ParameterWriteResult::Failed,
                QStringLiteral("The probe did not accept the measurement parameters: ") + QString::fromLatin1(s.ReplyText)};
    return {ParameterWriteResult::Written, {}};
}

}  // namespace kestrel
