#pragma once
// The line count the script compiler shows while the sources compile at start-up.
#include "platform/Window.h"

// Draws the Shift-JIS text at the window's top-left corner as a window's own drawing
// would: black on white in the default Japanese font, shown at once. Nothing is
// dispatched, but the window's events are taken in so it stays responsive.
void DrawCompileProgress(platform::WindowHandle window, const char* textSjis);

// Lets the compiler draw its progress into the main window.
void BindCompileProgress();
