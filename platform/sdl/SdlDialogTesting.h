#pragma once

// For tests of the SDL dialogs: events pushed into SDL's queue for a dialog's window (the
// pump routes them), and the picture last painted into it.

#include <cstdint>
#include <vector>

#include "platform/Dialog.h"

namespace platform::sdl {

// button: 1 left (SDL's numbering); client pixels of the dialog.
bool InjectDialogButton(WindowHandle dialog, uint8_t sdlButton, bool down, int32_t x, int32_t y);
bool InjectDialogKey(WindowHandle dialog, int32_t sdlKeycode, uint16_t sdlMod = 0);
bool InjectDialogClose(WindowHandle dialog);
// Paints every dialog with changes now, whatever the time since its last paint.
void PaintDialogsNow();
// The last painted picture, 0x00RRGGBB words; false when the dialog has no window.
bool DialogPicture(WindowHandle dialog, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

// Our own message box: called each time one is shown (null: none); its picture, and
// events for it while it shows (button is its index, left to right).
void OnMessageBoxShown(void (*shown)());
bool MessageBoxPicture(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
bool InjectMessageBoxKey(int32_t sdlKeycode);
bool InjectMessageBoxClick(int button);

} // namespace platform::sdl
