#pragma once

#include <cstdint>

#include "platform/Dib.h"

namespace platform {
class Window;
}

// The presenter's link to the platform window: the desktop depth and showing the
// client-sized picture that presents are copied into.
int32_t DesktopBitsPerPixel(platform::Window* window);
void ShowWindowPicture(platform::Window* window, const platform::Dib& picture);
