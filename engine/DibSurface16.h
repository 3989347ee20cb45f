#pragma once

#include "engine/Surface.h"
#include "engine/StoredSurface.h"

// RGB555 pixels in a DIB with a drawing context.
class DibSurface16 final : public DibStoredSurface<Surface, kPixelFormatRgb555> {
public:
    using DibStoredSurface<Surface, kPixelFormatRgb555>::DibStoredSurface;
};
