#pragma once

#include <cstdint>
#include <cstring>

#include "engine/raster/RasterFrame.h"

// 32-bit blends on byte lanes widened to 16 bits: every formula of the family keeps its
// intermediate products within 255 * 255, so eight 16-bit lanes (two pixels) per vector
// give the exact results with plain SSE2/NEON multiplies. Generic vector extensions keep
// this portable; the compiler picks the instructions.
namespace raster {

typedef uint8_t V8u8 __attribute__((vector_size(8)));
typedef uint16_t V8u16 __attribute__((vector_size(16)));

inline V8u16 Widen(const uint32_t* two) {
    V8u8 b;
    std::memcpy(&b, two, 8);
    return __builtin_convertvector(b, V8u16);
}

// Composed pixels get a zero top byte.
inline void Narrow(V8u16 v, uint32_t* two) {
    const V8u16 keep = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    const V8u8 b = __builtin_convertvector(v & keep, V8u8);
    std::memcpy(two, &b, 8);
}

// floor(x / 255) for x <= 65534.
inline V8u16 Div255(V8u16 x) { return (x + 1 + (x >> 8)) >> 8; }

inline V8u16 Splat(uint16_t v) { return V8u16{v, v, v, v, v, v, v, v}; }

// f(d, s, m) on every channel; m is zero when there is no mask. An odd last pixel goes
// through the same formula from a padded copy.
template <class F>
void BlendRows(const BlitRows<uint32_t>& a, F f) {
    const V8u16 zero = Splat(0);
    for (int32_t i = 0; i < a.height; ++i) {
        uint32_t* d = a.dst + i * a.dstPitch;
        const uint32_t* s = a.src + i * a.srcPitch;
        const uint32_t* m = a.mask ? a.mask + i * a.maskPitch : nullptr;
        int32_t j = 0;
        for (; j + 2 <= a.width; j += 2) Narrow(f(Widen(d + j), Widen(s + j), m ? Widen(m + j) : zero), d + j);
        if (j < a.width) {
            uint32_t dd[2] = {d[j], 0}, ss[2] = {s[j], 0}, mm[2] = {m ? m[j] : 0u, 0};
            Narrow(f(Widen(dd), Widen(ss), Widen(mm)), dd);
            d[j] = dd[0];
        }
    }
}

typedef uint8_t V16u8 __attribute__((vector_size(16)));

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
