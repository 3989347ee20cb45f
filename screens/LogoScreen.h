#pragma once

#include <cstdint>

#include "app/Screen.h"

class DrawingSurface;

// Screen 0: the logo movie over the whole window on black, then the title.
class LogoScreen : public Screen {
public:
    static constexpr const char* kMovieName = "logo.mpg";

    LogoScreen() = default;
    ~LogoScreen() override;

    void Reset() override { state = 0; }
    void Release() override;
    int32_t Run() override;
    // Updates the input state and gives the current code (the run step never reads input).
    int32_t PollInput();

    DrawingSurface* surface = nullptr;
    int32_t state = 0;  // 0 start, 1 playing, 2 done
};
