// SPDX-License-Identifier: MIT
#include "qt/WindowTitle.h"

#include <QGuiApplication>

#if RV_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace rv {

#if RV_HAVE_XCB
namespace {
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Interns by name and waits for the server's reply; a missing reply yields XCB_ATOM_NONE, and the
// reply that xcb allocated is freed here.
xcb_connection_t* X11Connection()
{
    // Null when Qt runs on any platform other than xcb, so callers then do nothing.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}
} // namespace
#endif

void ClearWindowSystemTitle(QWidget& window)
{
#if RV_HAVE_XCB
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || !window.isWindow()) {
        return;
    }
    // Window managers show _NET_WM_NAME; WM_NAME, the older title, Qt already leaves empty.
    const xcb_atom_t name = InternAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    // If either atom cannot be interned, the title is left as it is.
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    // Replaces the property with zero 8-bit items, so it still exists but is empty; the flush
    // sends the request without waiting for a reply.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), name, utf8, 8, 0,
                        nullptr);
    xcb_flush(connection);
#else
    (void)window;
#endif
}

std::optional<std::string> WindowSystemTitle(const QWidget& window)
{
    std::optional<std::string> title;
#if RV_HAVE_XCB
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || !window.isWindow()) {
        return title;
    }
    // Asks for at most 1024 four-byte units, so only the first 4096 bytes of a longer title come
    // back.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                         InternAtom(connection, "_NET_WM_NAME"), InternAtom(connection, "UTF8_STRING"), 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    // An absent property comes back with type XCB_ATOM_NONE and leaves nullopt; a title emptied by
    // ClearWindowSystemTitle gives an empty string instead.
    if (reply != nullptr && reply->type != XCB_ATOM_NONE) {
        title = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                            static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
#else
    (void)window;
#endif
    return title;
}

} // namespace rv
