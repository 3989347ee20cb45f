#pragma once

#include <string>

// A line for the headless backend's log (start-up and shutdown calls, input codes), so
// a scripted run can be compared with another; nothing on the SDL backend.
void FrameTrace(const std::string& line);
