#pragma once

#include <cstdint>

// One click rectangle {x, y, width, height}. Only enabled == 1 takes part in hit
// tests; owners write the records directly, so it stays an int, not a bool.
struct HitRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t enabled = 0;
    int32_t flag = 0;
};
static_assert(sizeof(HitRect) == 24);
