#include "config/number_fields.h"

#include "shell/text_helpers.h"

#include <cmath>

namespace kestrel {

bool IsNumberFieldKey(QChar key)
{
    return (key >= u'0' && key <= u'9') || key == QChar(0x08);
}

double WholeNumberOfField(const QString& text)
{
    return std::nearbyint(LeadingNumber(text));
}

QString FieldText(double wholeNumber)
{
    return QString::number(wholeNumber, 'f', 0);
}

}  // namespace kestrel
