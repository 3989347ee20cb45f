#pragma once

#include <cstdint>

namespace platform::sdl {

// The Win32 virtual-key code of an SDL keycode (SDL_Keycode value), 0 for keys the game
// never sees. Letters and digits follow the keyboard layout, as virtual keys do.
uint32_t VkFromSdlKeycode(int32_t keycode);

} // namespace platform::sdl
