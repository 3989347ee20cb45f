// The headless backend's input script: any text must parse or fail with a message, and a
// parsed script's events must be in time order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/headless/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::headless::Script script;
    std::string error;
    if (!platform::headless::ParseScript(text, &script, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (size_t i = 1; i < script.events.size(); ++i)
        if (script.events[i].at < script.events[i - 1].at) std::abort();
    return 0;
}
