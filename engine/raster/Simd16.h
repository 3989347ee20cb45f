#pragma once

#include <cstdint>
#include <cstring>

#include "engine/raster/FastPaths.h"
#include "engine/raster/RasterFrame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// RGB555 blends eight pixels at a time. The blend tables are closed formulas whose
// divisions by 31 see at most 31 * 31 = 961, where a multiply-high by 2115 is the exact
// floor(x / 31); so SSE2 arithmetic gives the tables' values without a look-up.
namespace raster {

constexpr bool Div31IsExact() {
    for (uint32_t x = 0; x <= 961; ++x)
        if ((x * 2115u) >> 16 != x / 31) return false;
    return true;
}
static_assert(Div31IsExact());

#if defined(__SSE2__)
using V16 = __m128i;

struct Rgb555Lanes {
    V16 r, g, b;
};

inline Rgb555Lanes Split555(V16 p) {
    const V16 k = _mm_set1_epi16(31);
    return Rgb555Lanes{_mm_and_si128(_mm_srli_epi16(p, 10), k), _mm_and_si128(_mm_srli_epi16(p, 5), k),
                       _mm_and_si128(p, k)};
}

inline V16 Join555(V16 r, V16 g, V16 b) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 10), _mm_slli_epi16(g, 5)), b);
}

inline V16 Div31(V16 x) { return _mm_mulhi_epu16(x, _mm_set1_epi16(2115)); }

// (d (31 - a) + s a) / 31 per lane.
inline V16 Mix31(V16 d, V16 s, V16 a) {
    const V16 na = _mm_sub_epi16(_mm_set1_epi16(31), a);
    return Div31(_mm_add_epi16(_mm_mullo_epi16(d, na), _mm_mullo_epi16(s, a)));
}

inline V16 Splat16(uint16_t v) { return _mm_set1_epi16(int16_t(v)); }
inline V16 Mul16(V16 a, V16 b) { return _mm_mullo_epi16(a, b); }
inline V16 Add16(V16 a, V16 b) { return _mm_add_epi16(a, b); }
inline V16 Min16(V16 a, V16 b) { return _mm_min_epi16(a, b); }
inline V16 SubSat16(V16 a, V16 b) { return _mm_subs_epu16(a, b); }
// Lanes of `keep` where a == b, of `other` elsewhere.
inline V16 KeepWhereEqual(V16 a, V16 b, V16 keep, V16 other) {
    const V16 eq = _mm_cmpeq_epi16(a, b);
    return _mm_or_si128(_mm_and_si128(eq, keep), _mm_andnot_si128(eq, other));
}
inline V16 Load16(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V16*>(p)); }
inline void Store16(uint16_t* p, V16 v) { _mm_storeu_si128(reinterpret_cast<V16*>(p), v); }
#else
// Without SSE2 only the plain path runs; these keep the vector formulas compiling.
struct V16 {};
struct Rgb555Lanes {
    V16 r, g, b;
};
inline Rgb555Lanes Split555(V16) { return {}; }
inline V16 Join555(V16, V16, V16) { return {}; }
inline V16 Div31(V16) { return {}; }
inline V16 Mix31(V16, V16, V16) { return {}; }
inline V16 Splat16(uint16_t) { return {}; }
inline V16 Mul16(V16, V16) { return {}; }
inline V16 Add16(V16, V16) { return {}; }
inline V16 Min16(V16, V16) { return {}; }
inline V16 SubSat16(V16, V16) { return {}; }
inline V16 KeepWhereEqual(V16, V16, V16, V16) { return {}; }
#endif

// vec(d, s, m) on eight pixels where the fast paths run and the row has them, plain(d,
// s, m) on the rest; m is 0 without a mask.
template <class Vec, class Plain>
void Rows16(const BlitRows<uint16_t>& a, Vec vec, Plain plain) {
    const bool fast = FastPaths() && !Overlaps(a);
    for (int32_t i = 0; i < a.height; ++i) {
        uint16_t* d = a.dst + i * a.dstPitch;
        const uint16_t* s = a.src + i * a.srcPitch;
        const uint16_t* m = a.mask ? a.mask + i * a.maskPitch : nullptr;
        int32_t j = 0;
#if defined(__SSE2__)
        if (fast)
            for (; j + 8 <= a.width; j += 8)
                Store16(d + j, vec(Load16(d + j), Load16(s + j), m ? Load16(m + j) : _mm_setzero_si128()));
#else
        (void)fast;
        (void)vec;
#endif
        for (; j < a.width; ++j) d[j] = plain(d[j], s[j], m ? m[j] : uint16_t(0));
    }
}

} // namespace raster
