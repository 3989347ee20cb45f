#pragma once
// The installer's entry, window procedure and main loop.
#include <cstdint>

#include "platform/Window.h"

// The command line is everything after the program name, as one string.
int SetupWinMain(const char* commandLine, int showCommand);
platform::LResult ControllerWndProc(platform::WindowHandle window, uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam);

// The program's globals beside the controller.
extern int g_SetupQuit;
extern int g_SetupRedraw;
extern int g_Disc2Done;
extern int g_Disc3Done;

// Dialog 101: a notice that closes itself after 1.5 s (returns 1).
int ShowFileListNotice();
// Dialog 107: 1 start the game, 2 uninstall, 3 end (or Escape), 0 closed.
int ShowGameMenu();
