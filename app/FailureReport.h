#pragma once

#include <string>

#include "platform/Window.h"

// What went wrong, told to both the player and the terminal: a box with the game's
// caption, and the same matter as one line on stderr.
void ReportFailure(platform::WindowHandle owner, const std::string& boxTextSjis, const std::string& line);
// A file that could not be written, named with the reason; call it at once after the
// failed write, while the system's error still stands.
void ReportWriteFailure(const std::string& path);
// A save or settings file that is there but cannot be read whole: renamed beside itself so
// that nothing new is written over it, and the player told in a box while *told is false
// (then set). True when its name is free for a new file; false when it had to stay.
enum class DamagedFile { Saves, Settings };
bool SetDamagedFileAside(const std::string& path, DamagedFile which, bool* told);
// Only the line on stderr (for what authors run from a terminal).
void ReportLine(const std::string& line);
