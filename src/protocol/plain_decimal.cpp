#include "protocol/plain_decimal.h"

#include <cmath>

namespace kestrel {

QString PlainDecimal(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e18)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 7);
}

}  // namespace kestrel
