#pragma once

#include <cstdint>

#include "platform/Window.h"

// Posted by the music stream's periodic timer: service the stream on the window thread.
inline constexpr uint32_t kMusicTimerMessage = 0x8001;
// Window timer 0 only wakes the frame loop; 2 to 25 drive blink slots 0 to 11.
inline constexpr uint32_t kFrameTimerId = 0;
inline constexpr uint32_t kFrameTimerPeriod = 2;
inline constexpr uint32_t kFirstBlinkTimerId = 2;
inline constexpr uint32_t kLastBlinkTimerId = 25;

// The main window while the program runs; 0 before start-up and after shutdown, when
// the window procedure leaves every message to the default handling.
extern platform::WindowHandle g_MainWindow;

// The program's entry: start-up, the frame loop and shutdown. Returns 0, or 1 when the
// start failed (no window or picture, a failed compile, no playable program).
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
platform::LResult WndProc(platform::WindowHandle window, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam);
// Runs frames until the current screen is 9.
void RunFrameLoop();
// The start mode as the runtime's atoi reads it: blanks, a sign, digits; else 0.
int32_t StartMode(const char* commandLine);

// The desktop mode recorded at start, and whether the program switched it.
struct SavedDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;
};
extern SavedDisplayMode g_SavedDisplayMode;
extern int32_t g_DisplaySwitched;

void SaveDisplayMode();
// Full screen showing the width x height picture; 1 switched, 0 failed (stays windowed).
int32_t SetFullScreenMode(int32_t width, int32_t height);
// Back to the recorded mode when switched; safe to call any number of times.
void RestoreDisplayMode();
// The window the display functions act on (set by WinMain).
void SetDisplayWindow(platform::WindowHandle window);
