#include "config/settings_fields.h"

#include "config/number_fields.h"

#include <algorithm>

namespace kestrel {

NumberFieldRule RuleOf(SettingsNumberField field)
{
    switch (field) {
    case SettingsNumberField::AlarmLimit:
        return {0, 65534, 5};
    case SettingsNumberField::RecordInterval:
        return {1, 255, 3};
    case SettingsNumberField::SpectrumInterval:
        break;
    }
    return {1, 720, 3};
}

QString SettingsFieldAfterChange(SettingsNumberField field, const QString& text)
{
    const NumberFieldRule rule = RuleOf(field);
    const double number = WholeNumberOfField(text);
    if (number > rule.maximum)
        return QString::number(rule.maximum);
    if (number < rule.minimum)
        return QString::number(rule.minimum);
    return text;
}

int SettingsFieldValue(SettingsNumberField field, const QString& text)
{
    const NumberFieldRule rule = RuleOf(field);
    const double number = std::clamp(WholeNumberOfField(text), double(rule.minimum), double(rule.maximum));
    return static_cast<int>(number);
}

}  // namespace kestrel
