#pragma once
// The texts of Form5 in one language. Each text is set on its own: a control
// that is missing or cannot take a text is passed over and the rest go on.

#include <cstdint>

namespace kestrel {

struct ApplicationState;
class MainWindow;

void LabelMainWindow(MainWindow& window, const ApplicationState& state);

}  // namespace kestrel
