/*
 * Paints a picture on an X11 window with plain Xlib calls, through the display and window handles
 * that SDL reports. Every check that can refuse the picture runs before the first drawing request,
 * so a false return leaves the window untouched. The fill goes around the rectangle rather than
 * under it, so no pixel is painted twice.
 */
#include "engine/platform/window_pixels.h"

#include <bit>

#if !defined(__ANDROID__) && defined(__linux__)
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace eng::os {

#if !defined(__ANDROID__) && defined(__linux__)

bool show_on_window(SDL_Window* window, const WindowPicture& picture) {
    if (!window || picture.width <= 0 || picture.height <= 0 || std::endian::native != std::endian::little)
        return false;
    const int x0 = picture.x0, x1 = picture.x1, y0 = picture.y0, y1 = picture.y1;
    // An empty rectangle is valid and means fill only; bgrx may then be null.
    const bool has_pixels = x0 < x1 && y0 < y1;
    if (has_pixels && (x0 < 0 || y0 < 0 || x1 > picture.width || y1 > picture.height)) return false;
    if (has_pixels && !picture.bgrx) return false;
    SDL_SysWMinfo info;
    // SDL compares this version with its own, so it must be filled in before the call below.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const ::Window target = info.info.x11.window;
    XWindowAttributes attrs{};
    if (!display || !XGetWindowAttributes(display, target, &attrs) || attrs.map_state != IsViewable) return false;
    const Visual* visual = attrs.visual;
    // The pixels are sent without conversion, so the window's size, depth and channel masks must
    // match them exactly.
    if (attrs.width != picture.width || attrs.height != picture.height || attrs.depth != 24 || !visual ||
        (visual->c_class != TrueColor && visual->c_class != DirectColor) || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    XImage* image = nullptr;
    if (has_pixels) {
        // The picture's own bytes, read in place: four a pixel, in this machine's order.
        image = XCreateImage(display, attrs.visual, 24, ZPixmap, 0,
                             reinterpret_cast<char*>(const_cast<uint8_t*>(picture.bgrx)), unsigned(x1 - x0),
                             unsigned(y1 - y0), 32, (x1 - x0) * 4);
        if (!image) return false;
        if (image->bits_per_pixel != 32) {
            // XDestroyImage frees data along with the image, so the pointer is cleared first.
            image->data = nullptr;  // not ours to free
            XDestroyImage(image);
            return false;
        }
        // XCreateImage takes the server's byte order; the bytes here are blue first, and Xlib
        // swaps them if the server differs.
        image->byte_order = LSBFirst;
    }
    GC gc = XCreateGC(display, target, 0, nullptr);
    // Packed to match the masks checked above: fill {0x12, 0x34, 0x56} becomes 0x123456.
    const unsigned long fill = static_cast<unsigned long>(picture.fill[0]) << 16 |
                               static_cast<unsigned long>(picture.fill[1]) << 8 | picture.fill[2];
    XSetForeground(display, gc, fill);
    // The colour around the rectangle, drawn by the display server itself.
    const auto band = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0) XFillRectangle(display, target, gc, x, y, unsigned(w), unsigned(h));
    };
    if (!has_pixels) {
        band(0, 0, picture.width, picture.height);
    } else {
        // For a 100x80 picture with the rectangle x 20..60, y 10..50, the bands are 100x10 above,
        // 100x30 below, 20x40 left and 40x40 right.
        band(0, 0, picture.width, y0);
        band(0, y1, picture.width, picture.height - y1);
        band(0, y0, x0, y1 - y0);
        band(x1, y0, picture.width - x1, y1 - y0);
        XPutImage(display, target, gc, image, 0, 0, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
        image->data = nullptr;  // the caller's pixels
        XDestroyImage(image);
    }
    XFreeGC(display, gc);
    // Xlib buffers requests; without the flush the picture could wait until some later call sends
    // it.
    XFlush(display);
    return true;
}

#else

bool show_on_window(SDL_Window*, const WindowPicture&) { return false; }

#endif

}  // namespace eng::os
