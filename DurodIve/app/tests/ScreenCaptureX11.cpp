// Screen pixels through Xlib.
#include "ScreenCaptureX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The 8-bit value of the channel that mask selects.
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the loop below would shift for ever without this return.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // With the mask brought down to bit 0, max is the channel's greatest value, so any channel
    // width spreads over 0 to 255. A mask of 0xF800 gives shift 11 and max 31: a channel value of
    // 31 becomes 255, and 16 becomes 16 * 255 / 31 = 131.
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool CaptureScreenRgb(int x, int y, int width, int height, std::vector<unsigned char>& rgb)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XImage* shot =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shot) {
        rgb.resize(static_cast<size_t>(width) * height * 3);
        size_t at = 0;
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const unsigned long pixel = XGetPixel(shot, col, row);
                rgb[at++] = Channel(pixel, shot->red_mask);
                rgb[at++] = Channel(pixel, shot->green_mask);
                rgb[at++] = Channel(pixel, shot->blue_mask);
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    // Only the pointer is compared here, as the image itself is already destroyed. On a failed
    // read rgb keeps what the caller had in it.
    return shot != nullptr;
}

bool WindowManagerRuns()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // True asks for the atom only if it already exists. None means that no client has ever named
    // it on this server, so there is no property to look for.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool runs = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The call also succeeds when the property is absent and then reports the type None, so
        // success alone does not count as a window manager.
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success) {
            runs = type != None && count > 0;
            if (data)
                XFree(data);
        }
    }
    XCloseDisplay(display);
    return runs;
}
