#pragma once

#include "engine/Surface.h"
#include "engine/StoredSurface.h"

// 0x00RRGGBB pixels in a DIB with a drawing context.
class DibSurface32 final : public DibStoredSurface<Surface, kPixelFormatXrgb8888> {
public:
    using DibStoredSurface<Surface, kPixelFormatXrgb8888>::DibStoredSurface;
};
