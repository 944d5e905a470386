// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/ShownOrigin.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#ifdef TARNWICK_HAVE_XCB
#include <xcb/xcb.h>
#endif

std::optional<QPoint> ShownOrigin(const QWidget* Window) {
#if defined(TARNWICK_HAVE_XCB) && QT_CONFIG(xcb)
    // Other platforms (offscreen among them) may answer for X11 without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !Window ||
        !Window->windowHandle() || !Window->isVisible())
        return std::nullopt;
    // A null interface when the application is not running on X11.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // The first screen's root window; the answer is in its coordinates.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    const auto cookie = xcb_translate_coordinates(
        connection, static_cast<xcb_window_t>(Window->windowHandle()->winId()), screen->root, 0, 0);
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(connection, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint native(reply->dst_x, reply->dst_y);
    // xcb allocates replies with malloc, so they are released with free.
    std::free(reply);
    // The server counts device pixels; with a scale factor the logical point is smaller.
    const qreal ratio = Window->windowHandle()->devicePixelRatio();
    // Device pixels (300, 150) at a ratio of 1.5 become (200, 100); a ratio that is not positive
    // returns the device point unchanged.
    return ratio > 0 ? QPoint(qRound(native.x() / ratio), qRound(native.y() / ratio)) : native;
#else
    (void)Window;
    // Builds without xcb support never have an answer.
    return std::nullopt;
#endif
}
