#pragma once

#include <cstdint>

#include "platform/Window.h"


// What the input state reads from the outside world: the clock, whether the main
// window is the active one, and the cursor in client coordinates of a window.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual uint32_t NowMs() = 0;
    virtual bool IsMainWindowActive() = 0;
    virtual void CursorClientPos(platform::WindowHandle window, int32_t& x, int32_t& y) = 0;
};

// The source backed by the platform clock, window and g_AppContext.mainWindow.
InputSource& PlatformInputSource();
