#pragma once

// The vector, memory-order and CPU-specific paths of the raster operations and the
// transitions. They give the plain per-pixel formulas' pixels exactly; turning them off
// runs the plain path everywhere, so the two can be compared.
namespace raster {

bool FastPaths();
void SetFastPaths(bool on);

// The CPU runs AVX2 (checked once; one binary runs on any x86-64) and its use is allowed.
bool HasAvx2();
// Off makes the fast paths take their SSE2 forms, so tests run those on an AVX2 machine
// too. Functions cloned per CPU by the compiler still pick their clone by the CPU.
void SetAvx2(bool allowed);

} // namespace raster
