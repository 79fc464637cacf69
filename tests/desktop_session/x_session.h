#pragma once
// A desktop of the tests' own: a virtual X server (Xvfb) on a display number
// it chooses itself, a window manager (openbox) that frames, iconifies and
// restores windows as on a user's desktop, and a client connection through
// which the tests find windows, read their geometry and send real input.

#include "support/wait_until.h"

#include <xcb/xcb.h>

#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace kestrel::test {


class XClient;

class XDesktop {
public:
    static constexpr int kScreenWidth = 1600;
    static constexpr int kScreenHeight = 1000;

    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Empty when the server and the window manager are up.
    QString Problem() const { return problem_; }
    QString Display() const { return display_; }

private:
    bool StartServer();
    bool StartWindowManager();

    QTemporaryDir home_;
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    QString problem_;
};

// WM_STATE of a client window, as the window manager sets it.
enum class WmState { None = -1, Withdrawn = 0, Normal = 1, Iconic = 3 };

class XClient {
public:
    explicit XClient(const QString& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    // The window manager owns the screen's WM_S0 selection.
    bool WindowManagerRunning();

    // The first client window whose title starts with prefix, or 0.
    xcb_window_t FindWindow(const QString& titlePrefix);
    QString Title(xcb_window_t window);
    // The client window's inside and the frame the window manager put around
    // it (the inside itself without one), in root coordinates.
    QRect Inside(xcb_window_t window);
    QRect Frame(xcb_window_t window);
    WmState State(xcb_window_t window);
    bool Viewable(xcb_window_t window);

    // Asks the window manager to iconify the window (WM_CHANGE_STATE) or to
    // bring it back and activate it (_NET_ACTIVE_WINDOW).
    void Minimise(xcb_window_t window);
    void Restore(xcb_window_t window);

    // Real input through XTEST.
    void MoveMouse(const QPoint& at);
    void Click(const QPoint& at, int button = 1);
    void DoubleClick(const QPoint& at);
    // Wheel notches at a point: positive turns away from the user (button 4).
    void Wheel(const QPoint& at, int notches);
    // Types characters that have their own key (digits, letters), then nothing else.
    void Type(const QString& text);
    void PressKey(uint32_t keysym);

private:
    xcb_atom_t Atom(const char* name);
    xcb_window_t TopLevelAncestor(xcb_window_t window);
    uint8_t KeyCode(uint32_t keysym);
    void Fake(int type, uint8_t detail, const QPoint& at = QPoint());
    void SendToRoot(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t xtest_ = 0;
};

}  // namespace kestrel::test
