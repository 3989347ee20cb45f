#pragma once

#include "engine/DrawingSurface32.h"
#include "engine/StoredSurface.h"

// 0x00RRGGBB drawing surface in heap memory.
class MemoryDrawingSurface32 final : public HeapStoredSurface<DrawingSurface32, kPixelFormatXrgb8888> {
public:
    using HeapStoredSurface<DrawingSurface32, kPixelFormatXrgb8888>::HeapStoredSurface;
};
