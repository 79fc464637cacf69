#pragma once
// DrawProgressBar: a horizontal gauge with a colour gradient in a picture box
// and its percentage in a label lying on it. Used for the battery, the
// download progress and the firmware upgrade.

#include <cstdint>

class QLabel;

namespace kestrel {

class PictureBox;

// The lowest a gauge may be; a lower box is made this high first.
constexpr int kGaugeMinimumHeightTwips = 255;
// Below this percentage the label takes the low text colour.
constexpr int kGaugeTextThreshold = 49;

// Colours are 0x00BBGGRR. Returns 0 when the bar was drawn, -1 when drawing
// stopped on an error (the label keeps what was already written).
int32_t DrawProgressBar(int percent, PictureBox* picture, QLabel* label, bool showText, int32_t textColour,
                        int32_t lowTextColour, int32_t startColour, int32_t endColour);

// Colour of pixel column x of a bar whose box is width pixels wide. Channels
// that leave 0..255 keep the value of the column before (0 before the first),
// so the caller walks the columns in order and hands the last colour back in.
uint32_t GradientColumnColour(int x, int width, int32_t startColour, int32_t endColour, uint32_t previous);

}  // namespace kestrel
