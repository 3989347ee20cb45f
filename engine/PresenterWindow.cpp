/*
 * Reports a fixed depth of 24 bits; showing a picture has no effect.
 */
#include "engine/PresenterWindow.h"

int32_t DesktopBitsPerPixel(platform::Window* window) { return 24; }

void ShowWindowPicture(platform::Window* window, const platform::Dib& picture) {}
