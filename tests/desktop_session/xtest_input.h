#pragma once
// Real input for the tests: the XTEST extension's FakeInput request, spoken
// through libxcb. The X server treats it as if a keyboard or a mouse had sent
// it, so it passes the window manager and reaches the program like any input.

#include <xcb/xcb.h>

#include <cstdint>

namespace kestrel::test {

// The event types FakeInput takes (the core protocol's numbers).
enum class FakeEvent : uint8_t { KeyPress = 2, KeyRelease = 3, ButtonPress = 4, ButtonRelease = 5, Motion = 6 };

// The extension's major opcode, or 0 when the server lacks it.
uint8_t XTestMajorOpcode(xcb_connection_t* connection);

// One FakeInput request: detail is the key code or button number (0 for a
// motion); a motion goes to x, y of the root window, absolute. Returns once
// the server has taken it; false when it refused it.
bool SendFakeInput(xcb_connection_t* connection, uint8_t majorOpcode, FakeEvent type, uint8_t detail,
                   xcb_window_t root, int16_t x, int16_t y);

}  // namespace kestrel::test
