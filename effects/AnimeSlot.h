#pragma once

#include <cstdint>

class DrawingSurface;

// One animated sprite of the overlay. Frame k lies k frame heights below frame 0 in the
// sheet.
struct AnimeSlot {
    DrawingSurface* sheet = nullptr;  // a layer surface or the background image; not owned
    int32_t srcX = 0, srcY = 0;
    int32_t width = 0, height = 0;
    int32_t maskX = 0, maskY = 0;     // both 0: no mask
    int32_t screenX = 0, screenY = 0;
    char spriteName[260] = {};        // blink slots: the layer's image name
    int32_t frames = 0, frameMs = 0, repeatMs = 0, randomMs = 0;  // full animations
    uint32_t nextStart = 0;           // full animations
    int32_t frame = 0;

    bool HasMask() const { return maskX != 0 || maskY != 0; }
};
