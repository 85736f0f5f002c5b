// The border without a title bar on X11 through Motif hints; frameless on Wayland.

#include "windowframe.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace rv {

namespace {

// The Motif window manager hints, which every X11 window manager reads.
enum : std::uint32_t {
    hintFunctions = 1u << 0,
    hintDecorations = 1u << 1,
    functionResize = 1u << 1,
    functionMove = 1u << 2,
    decorationBorder = 1u << 1,
};

} // namespace

void askForBorderWithoutTitle(QWidget &window)
{
    // A Wayland compositor may leave the frame to the program, and Qt then
    // draws a title bar with its own buttons unless the window is frameless.
    // The window's own band resizes it there (see FrameBand).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window.setWindowFlag(Qt::FramelessWindowHint);
        return;
    }
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return; // any other window system: Qt's flags stand
    xcb_connection_t *connection = x11->connection();
    window.winId(); // the native window, for the request below

    static constexpr char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    // Move and resize only: "Exit" is the one way to close the window. The
    // border alone is what window managers draw without a title (asking for
    // resize handles too makes some of them add the whole title bar); its
    // edges resize the window.
    const std::array<std::uint32_t, 5> hints = {
        hintFunctions | hintDecorations, functionResize | functionMove, decorationBorder, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atom->atom, atom->atom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
    std::free(atom);
}

} // namespace rv
