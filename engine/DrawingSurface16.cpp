/*
 * Builds the RGB555 blend tables on first construction; the flag, shared by all instances, makes
 * later constructors skip the work.
 */
#include "engine/DrawingSurface16.h"

#include "engine/Rgb555BlendTables.h"

namespace {
bool g_rgb555BlendTablesBuilt = false;
}

DrawingSurface16::DrawingSurface16(Presenter* owner, PixelFormat format) : DrawingSurface(owner, format) {
    if (!g_rgb555BlendTablesBuilt) {
        BuildRgb555BlendTables();
        g_rgb555BlendTablesBuilt = true;
    }
}
