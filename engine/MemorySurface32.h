#pragma once

#include "engine/Surface.h"
#include "engine/StoredSurface.h"

// 0x00RRGGBB pixels in heap memory.
class MemorySurface32 final : public HeapStoredSurface<Surface, kPixelFormatXrgb8888> {
public:
    using HeapStoredSurface<Surface, kPixelFormatXrgb8888>::HeapStoredSurface;
};
