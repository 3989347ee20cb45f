#pragma once

// Internal to platform/: the SDL backend's pump hands the dialogs their windows' events
// and lets them repaint.

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::sdl {

// An event of a dialog's window is handled here (true); any other is left (false).
bool RouteDialogEvent(const SDL_Event& event);
// Repaints the dialogs whose contents changed (at most every few milliseconds each).
void PaintDialogs();

struct BoxButton {
    int id;
    const char* label;
};
// A modal message box of our own in a window of its own, drawn with the text service:
// for when SDL cannot show its box. Placed over `over` (or the screen's middle); the
// events of other windows go to `other` while it waits. Returns the chosen button's
// id, or 0 when it could not be shown.
int OwnMessageBox(const std::string& textSjis, const std::string& captionSjis, const std::vector<BoxButton>& buttons,
                  int defaultIndex, int escapeIndex, const SDL_Rect* over, const std::function<void(const SDL_Event&)>& other);

} // namespace platform::sdl
