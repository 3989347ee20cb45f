#pragma once

#include "engine/DrawingSurface32.h"
#include "engine/StoredSurface.h"

// 0x00RRGGBB drawing surface in a DIB with a drawing context.
class DibDrawingSurface32 final : public DibStoredSurface<DrawingSurface32, kPixelFormatXrgb8888> {
public:
    using DibStoredSurface<DrawingSurface32, kPixelFormatXrgb8888>::DibStoredSurface;
};
