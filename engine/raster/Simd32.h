#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/raster/FastPaths.h"
#include "engine/raster/RasterFrame.h"

// 32-bit blends on byte lanes widened to 16 bits: every formula of the family keeps its
// intermediate products within 255 * 255, so 16-bit lanes (four pixels per step, in two
// vectors) give the exact results with plain SSE2/NEON multiplies. Generic vector extensions keep
// this portable; the compiler picks the instructions.
namespace raster {

typedef uint16_t V8u16 __attribute__((vector_size(16)));
typedef uint8_t V16u8 __attribute__((vector_size(16)));

// floor(x / 255) for x <= 65534.
inline V8u16 Div255(V8u16 x) { return (x + 1 + (x >> 8)) >> 8; }

inline V8u16 Splat(uint16_t v) { return V8u16{v, v, v, v, v, v, v, v}; }

// (x * k) >> 16 per lane for bytes x and k below 65536, in 16-bit products only:
// k = 256 kh + kl, and (x kh + ((x kl) >> 8)) >> 8 drops nothing the full product keeps.
inline V8u16 MulHigh(V8u16 x, uint32_t k) {
    return (x * Splat(uint16_t(k >> 8)) + ((x * Splat(uint16_t(k & 255))) >> 8)) >> 8;
}

// Four pixels, widened to two halves of two pixels each, and back (the values are
// channel results, so truncating to bytes loses nothing).
struct Wide {
    V8u16 lo, hi;
};

inline Wide Widen4(const uint32_t* four) {
    V16u8 v;
    std::memcpy(&v, four, 16);
    const V16u8 z = {};
    return Wide{(V8u16)__builtin_shufflevector(v, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23),
                (V8u16)__builtin_shufflevector(v, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31)};
}

// Composed pixels get a zero top byte.
inline void Narrow4(V8u16 lo, V8u16 hi, uint32_t* four) {
    const V16u8 keep = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    const V16u8 v = __builtin_shufflevector((V16u8)lo, (V16u8)hi, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26,
                                            28, 30) &
                    keep;
    std::memcpy(four, &v, 16);
}

// f(d, s, m) on every channel; m is zero when there is no mask. The last pixels of a row
// go through the same formula from a padded copy.
template <class F>
void BlendRows(const BlitRows<uint32_t>& a, F f) {
    auto four = [&](uint32_t* d, const uint32_t* s, const uint32_t* m) {
        static const uint32_t kNoMask[4] = {};
        const Wide dw = Widen4(d), sw = Widen4(s), mw = Widen4(m ? m : kNoMask);
        Narrow4(f(dw.lo, sw.lo, mw.lo), f(dw.hi, sw.hi, mw.hi), d);
    };
    if (a.width < 4 && FastPaths() && !Overlaps(a)) {
        // Narrow areas (a column band) go four pixels at a time down the rows, not a
        // padded copy per row.
        int32_t i = 0, j = 0;
        for (int64_t left = int64_t(a.width) * a.height; left > 0; left -= 4) {
            uint32_t dd[4] = {}, ss[4] = {}, mm[4] = {};
            uint32_t* at[4] = {};
            const int32_t n = int32_t(std::min<int64_t>(left, 4));
            for (int32_t q = 0; q < n; ++q) {
                at[q] = a.dst + i * a.dstPitch + j;
                dd[q] = *at[q];
                ss[q] = a.src[i * a.srcPitch + j];
                if (a.mask) mm[q] = a.mask[i * a.maskPitch + j];
                if (++j == a.width) {
                    j = 0;
                    ++i;
                }
            }
            four(dd, ss, mm);
            for (int32_t q = 0; q < n; ++q) *at[q] = dd[q];
        }
        return;
    }
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = a.dst + i * a.dstPitch;
        const uint32_t* s = a.src + i * a.srcPitch;
        const uint32_t* m = a.mask ? a.mask + i * a.maskPitch : nullptr;
        int32_t j = 0;
        for (; j + 4 <= a.width; j += 4) four(d + j, s + j, m ? m + j : nullptr);
        if (j < a.width) {
            uint32_t dd[4] = {}, ss[4] = {}, mm[4] = {};
            const size_t bytes = size_t(a.width - j) * 4;
            std::memcpy(dd, d + j, bytes);
            std::memcpy(ss, s + j, bytes);
            if (m) std::memcpy(mm, m + j, bytes);
            four(dd, ss, mm);
            std::memcpy(d + j, dd, bytes);
        }
    }
}

// f(d, s) on the bytes of four pixels at a time, for formulas that need no widening;
// the top byte comes out 0. The last pixels go through a padded copy.
template <class F>
void ByteRows(const BlitRows<uint32_t>& a, F f) {
    const V16u8 keep = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    auto four = [&](uint32_t* d, const uint32_t* s) {
        V16u8 dv, sv;
        std::memcpy(&dv, d, 16);
        std::memcpy(&sv, s, 16);
        const V16u8 r = f(dv, sv) & keep;
        std::memcpy(d, &r, 16);
    };
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = a.dst + i * a.dstPitch;
        const uint32_t* s = a.src + i * a.srcPitch;
        int32_t j = 0;
        for (; j + 4 <= a.width; j += 4) four(d + j, s + j);
        if (j < a.width) {
            uint32_t dd[4] = {}, ss[4] = {};
            const size_t bytes = size_t(a.width - j) * 4;
            std::memcpy(dd, d + j, bytes);
            std::memcpy(ss, s + j, bytes);
            four(dd, ss);
            std::memcpy(d + j, dd, bytes);
        }
    }
}

} // namespace raster
