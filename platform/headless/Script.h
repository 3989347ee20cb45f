#pragma once

// The headless input script: parsed into timed events and message-box answers.

#include <string>
#include <vector>

#include "platform/headless/Headless.h"

namespace platform::headless {

struct Script {
    std::vector<InputEvent> events; // in time order
    std::vector<int> boxAnswers;
};

// Returns false and sets error ("line N: ...") on the first bad line.
bool ParseScript(const std::string& text, Script* out, std::string* error);

} // namespace platform::headless
