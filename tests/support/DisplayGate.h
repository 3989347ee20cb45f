#pragma once
// Tests of real windows need a display: without one they are skipped, or fail when
// VELM_REQUIRE_DISPLAY=1 says the run must have one (CI under xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Window.h"

namespace test_display {

inline bool Required() {
    const char* need = std::getenv("VELM_REQUIRE_DISPLAY");
    return need && *need == '1';
}

// An X or Wayland display that SDL's video can open.
inline bool SdlDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ((x11 && *x11) || (wayland && *wayland)) && platform::SdlVideoAvailable();
}

}  // namespace test_display

// In a test body or SetUp: skips (or fails) when `available` is false; `missing` names
// what is missing ("display", "display or xdotool/xwd").
#define VELM_NEED_DISPLAY(available, missing)                                                   \
    do {                                                                                         \
        if (!(available)) {                                                                      \
            if (test_display::Required()) FAIL() << "no " missing ", and VELM_REQUIRE_DISPLAY=1"; \
            GTEST_SKIP() << "no " missing " (run under xvfb-run)";                                \
        }                                                                                        \
    } while (0)
