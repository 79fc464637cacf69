#include "desktop_session/xtest_input.h"

#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <sys/uio.h>

// The protocol headers describe the request as the server reads it; their
// macros (Window, Time, ...) stay inside this file.
#include <X11/Xproto.h>
#include <X11/extensions/xtestproto.h>

namespace kestrel::test {

uint8_t XTestMajorOpcode(xcb_connection_t* connection)
{
    const char name[] = "XTEST";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

bool SendFakeInput(xcb_connection_t* connection, uint8_t majorOpcode, FakeEvent type, uint8_t detail,
                   xcb_window_t root, int16_t x, int16_t y)
{
    xXTestFakeInputReq request;
    std::memset(&request, 0, sizeof request);
    request.reqType = majorOpcode;
    request.xtReqType = X_XTestFakeInput;
    request.length = sz_xXTestFakeInputReq / 4;
    request.type = static_cast<BYTE>(type);
    request.detail = detail;
    request.time = 0;  // now
    request.root = root;
    request.rootX = x;
    request.rootY = y;

    // xcb wants two spare slots before the request's own part.
    struct iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sz_xXTestFakeInputReq;
    // No extension record: xcb puts the opcode given here into the first
    // byte, and the request already carries its minor code in the second.
    xcb_protocol_request_t protocol = {1, nullptr, majorOpcode, 1};
    const xcb_void_cookie_t cookie{xcb_send_request(connection, XCB_REQUEST_CHECKED, &parts[2], &protocol)};
    // Waits until the server has taken the request: input sent later cannot overtake it.
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

}  // namespace kestrel::test
