#pragma once

#include <cstdint>

#include "engine/Rect.h"

// Rectangle and blit clipping for the raster operations. The blit clip runs in 64 bits:
// script operands reach it unchecked, and x + (right - left) overflows 32 bits for
// extreme values.

// Left and top below 0 become 0, right and bottom above the size become the size;
// an inverted rectangle stays inverted.
Rect ClipRectTo(const Rect& rect, int32_t width, int32_t height);

// The given rectangle clipped, or {0, 0, width, height} for null.
Rect ResolveRectTo(const Rect* rect, int32_t width, int32_t height);

// A blit in progress: destination point, source rectangle and mask point.
struct BlitClip {
    int64_t x = 0;
    int64_t y = 0;
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    int64_t maskX = 0;
    int64_t maskY = 0;

    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    // Nothing left and both extents negative: the 29 case.
    bool ClippedAway() const { return Width() < 0 && Height() < 0; }
    bool HasPixels() const { return Width() > 0 && Height() > 0; }
};

struct ClipSize {
    int32_t width;
    int32_t height;
};

// The eight steps against the destination and the source, in their fixed order.
void ClipBlitArea(BlitClip* clip, ClipSize source, ClipSize destination);
// The same, then the four steps against the mask.
void ClipMaskedBlitArea(BlitClip* clip, ClipSize source, ClipSize destination, ClipSize mask);

// Saturates a 64-bit clip value back to the 32-bit argument range.
int32_t ClampToInt32(int64_t v);
