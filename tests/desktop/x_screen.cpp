/*
 * Reads the windows straight below the X root, and their pixels, through an Xlib connection opened
 * and closed within each call. StackedTopWindows gives the windows that TopWindowContents can then
 * read, each through the pixmap Composite keeps for it.
 */
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

std::vector<TopWindow> StackedTopWindows()
{
    std::vector<TopWindow> stack;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return stack;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    // XQueryTree hands back the children in stacking order, bottom first, which is the order the
    // list keeps.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // Unmapped windows and InputOnly windows are left out: the latter hold no pixels to
            // read.
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.c_class == InputOutput)
                stack.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height});
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return stack;
}

QImage TopWindowContents(const TopWindow &window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return QImage();
    // A window gone meanwhile, or no Composite, ends in a null image.
    const auto loud = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    QImage contents;
    const Pixmap pixmap = XCompositeNameWindowPixmap(display, window.id);
    // The sync makes an error from naming the pixmap arrive now, while errors are still ignored.
    XSync(display, False);
    XImage *image =
        XGetImage(display, pixmap, 0, 0, unsigned(window.width), unsigned(window.height), AllPlanes, ZPixmap);
    // Only 32-bit pixels fit the two QImage formats used; a depth of 32 means the pixels carry
    // alpha. The copy is needed because the QImage points into the XImage data freed just below.
    if (image && image->bits_per_pixel == 32)
        contents =
            QImage(reinterpret_cast<const uchar *>(image->data), image->width, image->height, image->bytes_per_line,
                   image->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                .copy();
    if (image)
        XDestroyImage(image);
    XFreePixmap(display, pixmap);
    // Errors from freeing the pixmap must arrive before the old handler returns.
    XSync(display, False);
    XSetErrorHandler(loud);
    XCloseDisplay(display);
    return contents;
}
