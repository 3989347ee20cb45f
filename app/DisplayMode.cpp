#include "app/WinMain.h"

SavedDisplayMode g_SavedDisplayMode;
int32_t g_DisplaySwitched = 0;

namespace {
platform::WindowHandle g_displayWindow = 0;
}

void SetDisplayWindow(platform::WindowHandle window) { g_displayWindow = window; }

void SaveDisplayMode() {
    const platform::DisplayMode m = platform::GetDesktopMode();
    g_SavedDisplayMode = {m.width, m.height, m.bitsPerPixel, m.refreshRate};
    g_DisplaySwitched = 0;
}

// The platform shows the picture scaled over the whole desktop instead of changing the
// desktop's mode, so the width and height only name the picture.
int32_t SetFullScreenMode(int32_t width, int32_t height) {
    if (!platform::SetFullScreen(g_displayWindow, true))
        return 0;
    g_DisplaySwitched = 1;
    return 1;
}

void RestoreDisplayMode() {
    if (g_DisplaySwitched != 1)
        return;
    platform::SetFullScreen(g_displayWindow, false);
    g_DisplaySwitched = 0;
}
