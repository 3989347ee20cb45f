#pragma once

// The vector, memory-order and CPU-specific paths of the raster operations and the
// transitions. They give the plain per-pixel formulas' pixels exactly; turning them off
// runs the plain path everywhere, so the two can be compared.
namespace raster {

bool FastPaths();
void SetFastPaths(bool on);

// The CPU runs AVX2 (checked once; one binary runs on any x86-64).
bool HasAvx2();

} // namespace raster
