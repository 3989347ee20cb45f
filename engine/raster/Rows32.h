#pragma once

#include <cstdint>

#include "engine/Rect.h"

// Row kernels that gain from wider vectors; each is built for AVX2
// and for plain x86-64 and chosen at run time.
namespace raster {

// d[j] = s[j] where s[j] != key. Stretches of no key are stored without reading d, and
// stretches of keys alone are skipped.
void CopyKeyedRow(uint32_t* d, const uint32_t* s, int64_t n, uint32_t key);

// The multiply-masked blend of n pixels of d with s under the mask m.
void MultiplyMaskedRow(uint32_t* d, const uint32_t* s, const uint32_t* m, int64_t n);

// (s a + d (255 - a)) >> 8 per channel, the alphas 0x00RRGGBB.
void AlphaRow(uint32_t* d, const uint32_t* s, int64_t n, uint32_t alphas);

// The sepia of each pixel in the family's double arithmetic.
void SepiaRow(uint32_t* p, int64_t n);

// The mosaic over r (left < right) with blocks of n from (x0, y0) sampled every s
// pixels, at most 16 samples a side; one for each family.
void MosaicRows(uint32_t* pixels, int64_t pitch, const Rect& r, int64_t n, int64_t s, int64_t x0, int64_t y0);
void MosaicRows(uint16_t* pixels, int64_t pitch, const Rect& r, int64_t n, int64_t s, int64_t x0, int64_t y0);

} // namespace raster
