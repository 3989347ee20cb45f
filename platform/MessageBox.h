#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace platform {

// Buttons (low nibble of the flags).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
// Icons.
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// Default button.
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
// Modality and placement (accepted; they change nothing here).
constexpr uint32_t MB_APPLMODAL = 0x0000;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;

// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box. text and caption are Shift-JIS bytes (null reads as empty; a null caption
// shows "Error", as Windows does). Returns the chosen button's ID, or 0 on failure.
// SDL: SDL's box, or where it cannot show one (no fonts or helper for it) a box of our
// own in a window of its own; either way the text and then the chosen button also go to
// stderr, and without any display the first button is taken. Headless: recorded and
// answered from the test's script (default: the first button).
int MessageBox(WindowHandle owner, const char* textSjis, const char* captionSjis, uint32_t flags);

// The buttons of a flags value, in order (up to 3); returns how many.
int MessageBoxButtons(uint32_t flags, int ids[3]);

} // namespace platform
