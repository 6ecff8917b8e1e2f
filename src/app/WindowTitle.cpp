// SPDX-License-Identifier: MIT
#include "app/WindowTitle.h"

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
    // A failed lookup gives no reply, and the atom is then XCB_ATOM_NONE; freeing a null reply
    // does nothing.
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
} // namespace
#endif

// Clears the caption text the window manager shows; it does nothing unless the application runs on
// X11 and the widget is a top-level window. WM_NAME is left as it is, so only _NET_WM_NAME needs
// replacing.
void ClearWindowSystemTitle(QWidget& window)
{
#if RV_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || !window.isWindow()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // Window managers show _NET_WM_NAME; WM_NAME, the older title, Qt already leaves empty.
    const xcb_atom_t name = InternAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    // Without either atom the property cannot be named or typed, so the title stays as it is.
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    // Replaces _NET_WM_NAME with a zero-length UTF8_STRING of 8-bit format, and flushes so the
    // request reaches the server now.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), name, utf8, 8, 0,
                        nullptr);
    xcb_flush(connection);
#else
    (void)window;
#endif
}

} // namespace rv
