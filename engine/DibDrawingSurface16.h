#pragma once

#include "engine/DrawingSurface16.h"
#include "engine/StoredSurface.h"

// RGB555 drawing surface in a DIB with a drawing context.
class DibDrawingSurface16 final : public DibStoredSurface<DrawingSurface16, kPixelFormatRgb555> {
public:
    using DibStoredSurface<DrawingSurface16, kPixelFormatRgb555>::DibStoredSurface;
};
