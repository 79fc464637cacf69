#pragma once
// Colours travel through the program as 0x00BBGGRR, red in the lowest byte,
// the way the settings store and the chart colours keep them.

#include <QColor>
#include <cstdint>

namespace kestrel {

inline QColor FromBgr(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline int32_t ToBgr(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

}  // namespace kestrel
