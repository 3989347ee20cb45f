#pragma once
// The installer's utility module: message boxes with a registered owner and caption,
// and the small services every page uses.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/MessageBox.h"

// A box with an explicit owner (null: none); text and caption are Shift-JIS.
int SetupMessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption, uint32_t flags);

// Tests answer the boxes themselves; null restores the real boxes.
using SetupMessageBoxHook = std::function<int(platform::WindowHandle owner, std::string_view text, std::string_view caption, uint32_t flags)>;
void SetupSetMessageBoxHook(SetupMessageBoxHook hook);

// Keeps the owner and caption for ShowMessage and BrowseFolder.
void SubProgRegister(platform::WindowHandle owner, std::string_view caption);
// OK box with the registered owner and caption.
int ShowMessage(std::string_view text);

// The last system error as text, in a box captioned "エラー".
void ShowSystemError();
// The drive letter ('a' to 'z') of the first CD-ROM drive whose label equals the given
// one without regard to case; 0 when none.
char FindDriveByVolume(std::string_view label);
// Drop every pending key and mouse message of the window.
void DiscardInput(platform::WindowHandle window);

// The chosen folder, or "" when cancelled or when no owner is registered; the chooser
// opens at start.
std::string BrowseFolder(std::string_view title, std::string_view start = {});
// A shortcut file at link that starts target; the shell's result (0 = success).
int32_t CreateShortcut(std::string_view target, std::string_view link, std::string_view arguments,
                       std::string_view description, std::string_view folder, std::string_view icon, int32_t iconIndex);
// A special folder by its Windows id ("" when unknown).
std::string GetSpecialFolder(int32_t csidl);
// Sizes the window to the client size and centres it.
void CenterWindow(platform::WindowHandle window, int32_t width, int32_t height);
