/*
 * Opens a connection to the X server for each capture, copies the root window's pixels one by one
 * into a wxImage through the server's own colour masks, and closes the connection again before
 * returning.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Counts the zero bits below the mask's lowest set bit: 0xFF00 gives 8. The test for zero ends the
// loop for an empty mask.
int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

wxImage CaptureScreen(const wxRect& rect)
{
    wxImage out;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return out;
    XImage* xi = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                           rect.height, AllPlanes, ZPixmap);
    if (xi) {
        out.Create(rect.width, rect.height);
        const int rs = MaskShift(xi->red_mask);
        const int gs = MaskShift(xi->green_mask);
        const int bs = MaskShift(xi->blue_mask);
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long p = XGetPixel(xi, x, y);
                out.SetRGB(x, y, (p & xi->red_mask) >> rs, (p & xi->green_mask) >> gs,
                           (p & xi->blue_mask) >> bs);
            }
        }
        XDestroyImage(xi);
    }
    XCloseDisplay(display);
    return out;
}
