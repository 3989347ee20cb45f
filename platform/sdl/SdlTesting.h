#pragma once

// For tests of the SDL backend: events pushed into SDL's own queue, so they go through
// the same translation as events from the display.

#include <cstdint>

namespace platform::sdl {

bool InjectKey(int32_t sdlKeycode, bool down, uint16_t sdlMod = 0);
// button: 1 left, 2 middle, 3 right (SDL's numbering); window coordinates.
bool InjectButton(uint8_t sdlButton, bool down, int32_t x, int32_t y);
bool InjectWheel(int32_t notches);
bool InjectMove(int32_t x, int32_t y);
bool InjectClose();
// The main window gains or loses the keyboard focus.
bool InjectFocus(bool gained);
// Message boxes skip SDL's own box and show ours (platform/sdl/SdlDialogTesting.h).
void UseOwnMessageBoxOnly(bool on);

} // namespace platform::sdl
