#pragma once

#include <cstdint>

// One target row of the rotation: for j < n, fx = colX[j] - rowX and fy = colY[j] + rowY
// (the per-pixel formula's double arithmetic, in the same order); out[j] takes src at
// the truncated (fx, fy) when -1 < fx < w and -1 < fy < h. Those pixels are one run,
// found by bisection; AVX2 where the CPU has it.
namespace raster {

void RotateRow(const double* colX, const double* colY, int64_t n, double rowX, double rowY, double w, double h,
               const uint32_t* src, int64_t pitch, uint32_t* out);
void RotateRow(const double* colX, const double* colY, int64_t n, double rowX, double rowY, double w, double h,
               const uint16_t* src, int64_t pitch, uint16_t* out);

} // namespace raster
