// A window's face on map, on X11: the window's background pixmap, or pixel.

#include "windowface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace rv {

namespace {

struct FreeReply
{
    void operator()(void *reply) const noexcept { std::free(reply); }
};

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The visual `id` among the screens' ones, with the depth it is of.
const xcb_visualtype_t *findVisual(const xcb_setup_t *setup, xcb_visualid_t id,
                                   std::uint8_t *depthOf)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals))
                if (visuals.data->visual_id == id) {
                    *depthOf = depths.data->depth;
                    return visuals.data;
                }
    return nullptr;
}

// Bits a pixel of `depth` takes in a picture, or 0 for a depth the server
// does not name.
int bitsPerPixel(const xcb_setup_t *setup, std::uint8_t depth)
{
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    return 0;
}

// An 8-bit channel `value` in the bits of `mask`.
std::uint32_t inMask(std::uint32_t mask, int value)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t most = mask >> shift;
    return ((static_cast<std::uint32_t>(value) * most + 127) / 255) << shift;
}

// `colour` as a pixel of `visual` at `depth`: the bits beyond the colours
// are alpha, where there are any, and opaque.
std::uint32_t pixelOf(const QColor &colour, const xcb_visualtype_t &visual, std::uint8_t depth)
{
    const std::uint32_t colourBits = visual.red_mask | visual.green_mask | visual.blue_mask;
    const std::uint32_t depthBits =
        depth >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << depth) - 1;
    return inMask(visual.red_mask, colour.red()) | inMask(visual.green_mask, colour.green()) |
           inMask(visual.blue_mask, colour.blue()) | (depthBits & ~colourBits);
}

// Whether a picture in QImage::Format_RGB32 is, byte for byte, a picture of
// the window's pixels: 8 bits a colour in the usual places, 32 bits a pixel,
// the lowest byte first on both sides. Its top byte is 0xff, opaque where
// the visual has alpha.
bool takesRgb32(const xcb_setup_t *setup, const xcb_visualtype_t &visual, std::uint8_t depth)
{
    return std::endian::native == std::endian::little &&
           setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && (depth == 24 || depth == 32) &&
           bitsPerPixel(setup, depth) == 32 && visual.red_mask == 0xff0000u &&
           visual.green_mask == 0x00ff00u && visual.blue_mask == 0x0000ffu;
}

// Copies `face` (Format_RGB32, the window's size) into a new pixmap of the
// window's and makes it the window's background; false where the server
// could not make the pixmap.
bool setFacePixmap(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth,
                   const QImage &face)
{
    const auto width = static_cast<std::uint16_t>(face.width());
    const auto height = static_cast<std::uint16_t>(face.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    if (ReplyPtr<xcb_generic_error_t>(
            xcb_request_check(connection, xcb_create_pixmap_checked(connection, depth, pixmap,
                                                                    window, width, height))))
        return false;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    // In bands of rows well within the smallest request a server takes.
    const auto stride = static_cast<std::size_t>(face.bytesPerLine());
    const int bandRows = std::max<int>(1, static_cast<int>(65536 / stride));
    for (int top = 0; top < face.height(); top += bandRows) {
        const int rows = std::min(bandRows, face.height() - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, depth,
                      static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows)),
                      face.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_free_pixmap(connection, pixmap); // the window holds it as long as it needs it
    return true;
}

// The program's connection to the X server, or null on another window system.
xcb_connection_t *x11Connection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool windowAheadHelps()
{
    return x11Connection() != nullptr;
}

void showFaceOnMap(QWidget &window, const QImage &face)
{
    xcb_connection_t *connection = x11Connection();
    const WId id = window.internalWinId();
    if (!connection || id == 0)
        return; // another window system, or no native window yet
    const auto native = static_cast<xcb_window_t>(id);
    const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, native), nullptr));
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, native), nullptr));
    if (!attributes || !geometry)
        return;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    std::uint8_t depth = 0;
    const xcb_visualtype_t *visual = findVisual(setup, attributes->visual, &depth);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return; // a colour map's pixel would have to be allocated
    const QImage picture = face.convertToFormat(QImage::Format_RGB32);
    const bool fits = !picture.isNull() && picture.width() == geometry->width &&
                      picture.height() == geometry->height && takesRgb32(setup, *visual, depth);
    if (!fits || !setFacePixmap(connection, native, depth, picture)) {
        const std::uint32_t pixel =
            pixelOf(window.palette().color(QPalette::Window), *visual, depth);
        xcb_change_window_attributes(connection, native, XCB_CW_BACK_PIXEL, &pixel);
    }
    xcb_flush(connection);
}

} // namespace rv
