#pragma once

// Internal to platform/: the SDL backend's pump hands the dialogs their windows' events
// and lets them repaint.

#include <SDL.h>

namespace platform::sdl {

// An event of a dialog's window is handled here (true); any other is left (false).
bool RouteDialogEvent(const SDL_Event& event);
// Repaints the dialogs whose contents changed (at most every few milliseconds each).
void PaintDialogs();

} // namespace platform::sdl
