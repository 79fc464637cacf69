#include "config/service_parameters.h"

#include "config/number_fields.h"
#include "protocol/pauses.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"

#include <limits>

namespace kestrel {

namespace {

constexpr int kSettleMs = 500;
const QString kTitle = QStringLiteral("kestrelGAUGE");

struct RowInfo {
    const char* control;
    int captionString;  // 0: the fixed caption below
    const char* captionTail;
    bool byteField;
};

constexpr std::array<RowInfo, kServiceFieldCount> kRows{{
    {"TextD1", 20, " 1", true},
    {"TextD2", 20, " 2", true},
    {"TextD3", 20, " 3", true},
    {"TextKakoA", 21, " A", false},
    {"TextKakoAC", 21, " AC", false},
    {"TextLim", 0, "Limit ", false},
    {"TextZisk", 22, "", true},
    {"TextOfs", 23, "", true},
}};

const RowInfo& Row(ServiceField field)
{
    return kRows[static_cast<int>(field)];
}

constexpr std::array<ServiceField, kServiceFieldCount> kAllFields{
    ServiceField::Threshold1, ServiceField::Threshold2, ServiceField::Threshold3, ServiceField::CalFactorA,
    ServiceField::CalFactorAC, ServiceField::Limit, ServiceField::Amplifier, ServiceField::Offset};

void ShowServiceBlock(const ApplicationState& s, ServiceParametersView& view)
{
    const std::array<qint64, kServiceFieldCount> values{
        s.Threshold1, s.Threshold2, s.Threshold3, s.CalFactorA, s.CalFactorAC, s.AlarmLimit, s.Amplifier, s.Offset};
    for (int i = 0; i < kServiceFieldCount; ++i)
        view.fields[i] = QString::number(values[i]);
}

// Why a field cannot be stored in its variable; empty when it can.
QString FieldProblem(ServiceField field, const QString& text, int16_t languageIndex)
{
    const double number = WholeNumberOfField(text);
    const bool byteField = Row(field).byteField;
    const double low = byteField ? 0 : std::numeric_limits<int32_t>::min();
    const double high = byteField ? 255 : std::numeric_limits<int32_t>::max();
    if (number >= low && number <= high)
        return {};
    return LocalText(113, languageIndex)
        .arg(ServiceFieldName(field, languageIndex), QString::fromLatin1(Row(field).control), FieldText(number))
        .arg(qint64(low))
        .arg(qint64(high));
}

QString FirstFieldProblem(const ServiceParametersView& view, int16_t languageIndex)
{
    for (const ServiceField field : kAllFields) {
        const QString problem = FieldProblem(field, view.field(field), languageIndex);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

template <class T>
T FieldValue(const ServiceParametersView& view, ServiceField field)
{
    return static_cast<T>(WholeNumberOfField(view.field(field)));
}

void TakeFields(ApplicationState& s, const ServiceParametersView& view)
{
    s.Threshold1 = FieldValue<uint8_t>(view, ServiceField::Threshold1);
    s.Threshold2 = FieldValue<uint8_t>(view, ServiceField::Threshold2);
    s.Threshold3 = FieldValue<uint8_t>(view, ServiceField::Threshold3);
    s.CalFactorA = FieldValue<int32_t>(view, ServiceField::CalFactorA);
    s.CalFactorAC = FieldValue<int32_t>(view, ServiceField::CalFactorAC);
    s.AlarmLimit = FieldValue<int32_t>(view, ServiceField::Limit);
    s.Amplifier = FieldValue<int32_t>(view, ServiceField::Amplifier);
    s.Offset = FieldValue<int32_t>(view, ServiceField::Offset);
}

ParameterWriteOutcome Refuse(ProbeLink& link, const QString& problem)
{
    link.frontend().showMessage(problem, MessageIcon::Critical, kTitle);
    return {ParameterWriteResult::Refused, problem};
}

}  // namespace

QString ServiceFieldControl(ServiceField field)
{
    return QString::fromLatin1(Row(field).control);
}

QString ServiceFieldCaption(ServiceField field, int16_t languageIndex)
{
    const RowInfo& row = Row(field);
    const QString head = row.captionString ? LocalText(row.captionString, languageIndex) : QString();
    return head + QString::fromLatin1(row.captionTail);
}

QString ServiceFieldName(ServiceField field, int16_t languageIndex)
{
    return ServiceFieldCaption(field, languageIndex).simplified();
}

ProbeReply ReadServiceParameters(ProbeLink& link, ServiceParametersView& view)
{
    const ProbeReply reply = link.ProbeCommand(QStringLiteral("W"));
    ShowServiceBlock(link.state(), view);
    return reply;
}

ProbeReply LoadServiceParameters(ProbeLink& link, ServiceParametersView& view)
{
    const ProbeReply reply = ReadServiceParameters(link, view);
    view.hvEnabled = link.state().HasHvSwitch;
    view.editEnabled = link.state().LoggedIn;
    return reply;
}

ParameterWriteOutcome WriteServiceParameters(ProbeLink& link, ServiceParametersView& view)
{
    ApplicationState& s = link.state();
    if (!s.LoggedIn)
        return {ParameterWriteResult::NotAllowed, QStringLiteral("Writing the service parameters needs the service login.")};
    const QString problem = FirstFieldProblem(view, s.LanguageIndex);
    if (!problem.isEmpty())
        return Refuse(link, problem);
    if (!link.frontend().askYesNo(LocalText(71, s.LanguageIndex), kTitle))
        return {ParameterWriteResult::Declined, {}};
    TakeFields(s, view);
    const bool written = link.ProbeCommand(QStringLiteral("w")).Ok();
    const QString reply = QString::fromLatin1(s.ReplyText);
    PauseWithoutEvents(kSettleMs);
    ReadServiceParameters(link, view);
    if (!written)
        return {ParameterWriteResult::Failed, QStringLiteral("The probe did not accept the service parameters: ") + reply};
    return {ParameterWriteResult::Written, {}};
}

}  // namespace kestrel
