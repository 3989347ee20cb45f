#pragma once

#include <cstdint>

namespace platform {

// Milliseconds on an unsigned 32-bit clock that wraps. Never returns 0: several callers
// use 0 as "not started". On the headless backend the clock is virtual (see
// platform/headless/Headless.h).
uint32_t TimeGetTime();

// Gives up the thread for about ms milliseconds (headless: advances virtual time by ms).
void Sleep(uint32_t ms);

} // namespace platform
