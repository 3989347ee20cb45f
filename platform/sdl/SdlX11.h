#pragma once

// Internal to the SDL backend: what SDL does not do for a window on an X server without a
// window manager. Kept apart because Xlib's headers define common words as macros.

#include <SDL.h>

namespace platform::sdl {

// True when the window is on X and no window manager runs there (nobody acts on the
// full-screen request, so the window keeps its size and place).
bool X11WithoutWindowManager(SDL_Window* window);
// Moves and sizes the X window directly; false when it is not an X window.
bool X11PlaceWindow(SDL_Window* window, const SDL_Rect& place);

} // namespace platform::sdl
