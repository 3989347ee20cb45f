/*
 * Only passes owner and format on; unlike DrawingSurface16 it builds no tables.
 */
#include "engine/DrawingSurface32.h"

DrawingSurface32::DrawingSurface32(Presenter* owner, PixelFormat format) : DrawingSurface(owner, format) {}
