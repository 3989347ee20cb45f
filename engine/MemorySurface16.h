#pragma once

#include "engine/Surface.h"
#include "engine/StoredSurface.h"

// RGB555 pixels in heap memory.
class MemorySurface16 final : public HeapStoredSurface<Surface, kPixelFormatRgb555> {
public:
    using HeapStoredSurface<Surface, kPixelFormatRgb555>::HeapStoredSurface;
};
