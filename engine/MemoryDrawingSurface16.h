#pragma once

#include "engine/DrawingSurface16.h"
#include "engine/StoredSurface.h"

// RGB555 drawing surface in heap memory.
class MemoryDrawingSurface16 final : public HeapStoredSurface<DrawingSurface16, kPixelFormatRgb555> {
public:
    using HeapStoredSurface<DrawingSurface16, kPixelFormatRgb555>::HeapStoredSurface;
};
