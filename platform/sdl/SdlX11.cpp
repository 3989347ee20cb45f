/*
 * Asks the X server directly whether a window manager is running, and moves and sizes a window
 * without going through SDL. Both entry points first get the Xlib display and window from SDL and
 * give false if the window is not on X. Builds without X11 support get stubs that return false.
 */
#include "platform/sdl/SdlX11.h"

#if defined(VELM_HAVE_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform::sdl {

#if defined(VELM_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

namespace {
bool X11Of(SDL_Window* window, ::Display** display, ::Window* xwindow)
{
    SDL_SysWMinfo info;
    // SDL checks this version to learn which struct layout the caller was built with, so it must
    // be set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}
} // namespace

bool X11WithoutWindowManager(SDL_Window* window)
{
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return false;
    // A window manager of today names its check window on the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // With only_if_exists True, None means nobody on this server has created the name, so no
    // manager has announced itself.
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &data);
    // A property that is absent or of another type comes back with a count of 0, which also means
    // no manager.
    const bool found = got == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return !found;
}

bool X11PlaceWindow(SDL_Window* window, const SDL_Rect& place)
{
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow) || place.w <= 0 || place.h <= 0) return false;
    // The size hints of a fixed-size window would hold a window manager to the old size.
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PMinSize | PMaxSize | PPosition | PSize;
        hints->min_width = hints->max_width = hints->width = place.w;
        hints->min_height = hints->max_height = hints->height = place.h;
        hints->x = place.x;
        hints->y = place.y;
        XSetWMNormalHints(display, xwindow, hints);
        XFree(hints);
    }
    XMoveResizeWindow(display, xwindow, place.x, place.y, static_cast<unsigned>(place.w),
                      static_cast<unsigned>(place.h));
    XRaiseWindow(display, xwindow);
    // Xlib buffers requests; the flush sends them now. True means they were sent, not that the
    // server has carried them out.
    XFlush(display);
    return true;
}

#else

bool X11WithoutWindowManager(SDL_Window*) { return false; }
bool X11PlaceWindow(SDL_Window*, const SDL_Rect&) { return false; }

#endif

} // namespace platform::sdl
