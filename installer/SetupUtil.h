#pragma once
// Path checks and folder chains of the installer, on Windows-style Shift-JIS paths.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sjis.h"
#include "platform/Window.h"

// Separators of Shift-JIS paths: a "\" counts only outside a double-byte character, so
// a name ending in one whose trail byte is 0x5C (表, ソ, 能 ...) does not end in "\".
using platform::LastSeparator;
bool EndsWithSeparator(std::string_view path);
// The path with a "\" added when it does not end in one (an empty path stays empty).
std::string WithSeparator(std::string_view path);
// The path without its trailing separators.
std::string_view WithoutSeparator(std::string_view path);

// Whether a name joined to a folder stays inside it: not absolute (no drive, no leading
// separator) and without a ".." step; "/" separates as "\" does.
bool StaysInsideFolder(std::string_view relative);

// 1 when the path is absolute ("X:\..."), optionally quoted, without forbidden
// characters or doubled backslashes, and ends within 260 characters.
int IsValidPath(std::string_view path);
// Creates every folder along the path up to its last "\"; 0 when the path is invalid.
// made, when given, gets the folders this call created (without a trailing "\").
int CreateDirectoryChain(std::string_view path, std::vector<std::string>* made = nullptr);
// Removes the folders along the path from the deepest upwards, stopping at the first
// that cannot be removed; 0 when the path is invalid.
int RemoveDirectoryChain(std::string_view path);
platform::WindowHandle SubProgOwner();
// The installer's own free-space look-up, in KB.
int GetFreeDiskKb(char drive, uint64_t* kb);
// Whether the program file is in use (the game is running), so it cannot be replaced.
bool SetupIsProgramRunning(std::string_view path);
// Tests decide it themselves; null restores the real check.
void SetupSetProgramRunningHook(std::function<bool(std::string_view)> hook);
