#include "desktop_session/x_session.h"

#include "desktop_session/xtest_input.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrel::test {

namespace {

constexpr int kStartDeadlineMs = 60000;
constexpr int kPollMs = 20;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

XDesktop::XDesktop()
{
    if (!home_.isValid())
        problem_ = QStringLiteral("no temporary folder for the window manager");
    else if (StartServer())
        StartWindowManager();
}

XDesktop::~XDesktop()
{
    for (QProcess* process : {&windowManager_, &server_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(kStartDeadlineMs)) {
            process->kill();
            process->waitForFinished(kStartDeadlineMs);
        }
    }
}

// -displayfd makes the server pick a free display and write its number to
// the given descriptor once it accepts connections.
bool XDesktop::StartServer()
{
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("-dpi"),
                   QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(kStartDeadlineMs)) {
        problem_ = QStringLiteral("Xvfb does not start (is the package xvfb installed?): ") + server_.errorString();
        return false;
    }
    const bool announced = WaitUntil(
        [this] {
            server_.waitForReadyRead(kPollMs);
            return server_.canReadLine() || server_.state() == QProcess::NotRunning;
        },
        kStartDeadlineMs);
    const QString number = QString::fromLatin1(server_.readLine()).trimmed();
    if (!announced || number.isEmpty()) {
        problem_ = QStringLiteral("Xvfb did not announce its display");
        return false;
    }
    display_ = QLatin1Char(':') + number;
    return true;
}

bool XDesktop::StartWindowManager()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    windowManager_.setProcessEnvironment(environment);
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(kStartDeadlineMs)) {
        problem_ = QStringLiteral("openbox does not start (is the package openbox installed?): ")
                   + windowManager_.errorString();
        return false;
    }
    XClient client(display_);
    if (!client.Connected() || !WaitUntil([&] { return client.WindowManagerRunning(); }, kStartDeadlineMs)) {
        problem_ = QStringLiteral("openbox did not take the screen");
        return false;
    }
    return true;
}

XClient::XClient(const QString& display)
{
    int screenNumber = 0;
    connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    root_ = screens.data->root;
    xtest_ = XTestMajorOpcode(connection_);
}

XClient::~XClient()
{
    if (connection_)
        xcb_disconnect(connection_);
}

xcb_atom_t XClient::Atom(const char* name)
{
    auto reply = Owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool XClient::WindowManagerRunning()
{
    auto reply = Owned(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, Atom("WM_S0")), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

QString XClient::Title(xcb_window_t window)
{
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        auto reply = Owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    return {};
}

xcb_window_t XClient::FindWindow(const QString& titlePrefix)
{
    // Client windows sit below the window manager's frames: look two levels deep.
    std::function<xcb_window_t(xcb_window_t, int)> search = [&](xcb_window_t parent, int depth) -> xcb_window_t {
        auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (Title(children[i]).startsWith(titlePrefix) && State(children[i]) != WmState::None)
                return children[i];
            if (depth > 0) {
                if (const xcb_window_t found = search(children[i], depth - 1))
                    return found;
            }
        }
        return 0;
    };
    return search(root_, 2);
}

QRect XClient::Inside(xcb_window_t window)
{
    auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    auto origin = Owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

xcb_window_t XClient::TopLevelAncestor(xcb_window_t window)
{
    for (;;) {
        auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

QRect XClient::Frame(xcb_window_t window)
{
    const xcb_window_t frame = TopLevelAncestor(window);
    auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr));
    if (!geometry)
        return {};
    const int border = 2 * geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
}

WmState XClient::State(xcb_window_t window)
{
    const xcb_atom_t wmState = Atom("WM_STATE");
    auto reply = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, wmState, wmState, 0, 2), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return WmState::None;
    return static_cast<WmState>(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get())));
}

bool XClient::Viewable(xcb_window_t window)
{
    auto reply = Owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void XClient::SendToRoot(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void XClient::Minimise(xcb_window_t window)
{
    constexpr uint32_t kIconicState = 3;
    SendToRoot(window, Atom("WM_CHANGE_STATE"), kIconicState);
}

void XClient::Restore(xcb_window_t window)
{
    constexpr uint32_t kFromPager = 2;  // a request of the user's, not of a program's
    SendToRoot(window, Atom("_NET_ACTIVE_WINDOW"), kFromPager, XCB_CURRENT_TIME, 0);
}

void XClient::Fake(int type, uint8_t detail, const QPoint& at)
{
    SendFakeInput(connection_, xtest_, static_cast<FakeEvent>(type), detail, root_, int16_t(at.x()),
                  int16_t(at.y()));
}

void XClient::MoveMouse(const QPoint& at)
{
    Fake(int(FakeEvent::Motion), 0, at);
}

void XClient::Click(const QPoint& at, int button)
{
    MoveMouse(at);
    Fake(int(FakeEvent::ButtonPress), uint8_t(button));
    Fake(int(FakeEvent::ButtonRelease), uint8_t(button));
}

void XClient::DoubleClick(const QPoint& at)
{
    Click(at);
    Click(at);
}

void XClient::Wheel(const QPoint& at, int notches)
{
    MoveMouse(at);
    const uint8_t button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        Fake(int(FakeEvent::ButtonPress), button);
        Fake(int(FakeEvent::ButtonRelease), button);
    }
}

uint8_t XClient::KeyCode(uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    auto mapping = Owned(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, uint8_t(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int i = 0; i < perCode; ++i) {
            if (keysyms[code * perCode + i] == keysym)
                return uint8_t(first + code);
        }
    }
    return 0;
}

void XClient::PressKey(uint32_t keysym)
{
    const uint8_t code = KeyCode(keysym);
    Fake(int(FakeEvent::KeyPress), code);
    Fake(int(FakeEvent::KeyRelease), code);
}

void XClient::Type(const QString& text)
{
    // Digits and small letters are their own keysyms (Latin-1).
    for (const QChar c : text)
        PressKey(c.unicode());
}

}  // namespace kestrel::test
