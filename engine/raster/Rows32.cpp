#include "engine/raster/Rows32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/raster/FastPaths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace raster {

#if defined(__x86_64__)
namespace {

// Four vectors a step: stretches with no key are stored as they come; a vector with keys
// keeps the destination's pixels under them, and one of keys alone is not stored.
__attribute__((target("avx2"))) inline void CopyKeyedVector(uint32_t* d, __m256i sv, __m256i k) {
    const __m256i keyed = _mm256_cmpeq_epi32(sv, k);
    if (_mm256_testz_si256(keyed, keyed)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), sv);
    } else if (!_mm256_testc_si256(keyed, _mm256_set1_epi32(-1))) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(sv, dv, keyed));
    }
}

__attribute__((target("avx2"))) void CopyKeyedAvx2(uint32_t* d, const uint32_t* s, int64_t n, uint32_t key,
                                                   int64_t* done) {
    const __m256i k = _mm256_set1_epi32(int32_t(key));
    int64_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j + 8));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j + 16));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j + 24));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(a, k), _mm256_cmpeq_epi32(b, k)),
                                            _mm256_or_si256(_mm256_cmpeq_epi32(c, k), _mm256_cmpeq_epi32(e, k)));
        if (_mm256_testz_si256(any, any)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j + 8), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j + 16), c);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j + 24), e);
            continue;
        }
        CopyKeyedVector(d + j, a, k);
        CopyKeyedVector(d + j + 8, b, k);
        CopyKeyedVector(d + j + 16, c, k);
        CopyKeyedVector(d + j + 24, e, k);
    }
    for (; j + 8 <= n; j += 8) CopyKeyedVector(d + j, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j)), k);
    *done = j;
}

void CopyKeyedSse2(uint32_t* d, const uint32_t* s, int64_t n, uint32_t key, int64_t* done) {
    const __m128i k = _mm_set1_epi32(int32_t(key));
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
        const __m128i keyed = _mm_cmpeq_epi32(sv, k);
        const int bits = _mm_movemask_epi8(keyed);
        if (bits == 0xFFFF) continue;
        if (bits) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
            sv = _mm_or_si128(_mm_andnot_si128(keyed, sv), _mm_and_si128(keyed, dv));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), sv);
    }
    *done = j;
}

} // namespace
#endif

void CopyKeyedRow(uint32_t* d, const uint32_t* s, int64_t n, uint32_t key) {
    int64_t j = 0;
#if defined(__x86_64__)
    if (HasAvx2())
        CopyKeyedAvx2(d, s, n, key, &j);
    else
        CopyKeyedSse2(d, s, n, key, &j);
#endif
    for (; j < n; ++j)
        if (s[j] != key) d[j] = s[j];
}

namespace {

// Each float weight is a 24-bit integer over 2^27, so the double sum wb B + wr R + wg G
// is exact: E / 2^27 with the integer E = kSepiaB B + kSepiaR R + kSepiaG G below 2^36.
// Every output channel is then a non-decreasing function of E alone.
constexpr double kSepiaScale = 134217728.0;
constexpr int64_t kSepiaB = int64_t(double(0.11f) * kSepiaScale), kSepiaR = int64_t(double(0.3f) * kSepiaScale),
                  kSepiaG = int64_t(double(0.59f) * kSepiaScale);
static_assert(double(kSepiaB) == double(0.11f) * kSepiaScale && double(kSepiaR) == double(0.3f) * kSepiaScale &&
              double(kSepiaG) == double(0.59f) * kSepiaScale);

inline uint32_t SepiaPixel(uint32_t p) {
    const int64_t e = kSepiaB * int64_t(p & 255) + kSepiaR * int64_t((p >> 16) & 255) + kSepiaG * int64_t((p >> 8) & 255);
    const double l = double(e) / kSepiaScale * double(0.003921569f);
    return uint32_t(240.0 * l) << 16 | uint32_t(200.0 * l) << 8 | uint32_t(145.0 * l);
}

#if defined(__x86_64__)
// With the constant k close to 1/255, the outputs are nearly the rational 16S/17, 40S/51
// and 29S/51 of S = E / 2^27; each true step lies a little below the rational one. In
// buckets q = 3E >> 21 (below 2^16) the rational outputs are floor(q / 204),
// floor(5q / 1224) and floor(29q / 9792), and no step lies inside a bucket whose rational
// outputs equal those of q + 1. Each output is taken from a 16-bit product as its bits
// from 7 up, and where it steps before q + 1 the product's bits below are all set: such
// pixels (about one in forty) take the double formula. Every colour is checked by a test.
constexpr bool SepiaDivisionsAreExact() {
    auto red = [](uint32_t q) { return (q * 41121u) >> 16; };
    auto green = [](uint32_t q) { return (((q * 40960u) >> 16) * 54828u) >> 16; };
    auto blue = [](uint32_t q) { return (((q * 29696u) >> 16) * 54828u) >> 16; };
    for (uint32_t q = 0; q < 65535; ++q) {
        if (red(q) >> 7 != q / 204 || green(q) >> 7 != 5 * q / 1224 || blue(q) >> 7 != 29 * q / 9792) return false;
        if (red(q + 1) >> 7 != red(q) >> 7 && (red(q) & 127) != 127) return false;
        if (green(q + 1) >> 7 != green(q) >> 7 && (green(q) & 127) != 127) return false;
        if (blue(q + 1) >> 7 != blue(q) >> 7 && (blue(q) & 127) != 127) return false;
    }
    return true;
}
static_assert(SepiaDivisionsAreExact());

// 3E as H 2^13 + L from 16-bit multiply-adds (each weight split at bit 13, the high
// part below 2^15); the bucket is (H + (L >> 13)) >> 8.
__attribute__((target("avx2"))) inline __m256i SepiaBucket(__m256i v) {
    constexpr int64_t b = 3 * kSepiaB, r = 3 * kSepiaR, g = 3 * kSepiaG;
    static_assert(r >> 13 < 32768 && g >> 13 < 32768 && 255 * (3 * kSepiaB + 3 * kSepiaR + 3 * kSepiaG) >> 21 < 65536);
    const __m256i highRB = _mm256_set1_epi32(int32_t((r >> 13) << 16 | (b >> 13)));
    const __m256i lowRB = _mm256_set1_epi32(int32_t((r & 8191) << 16 | (b & 8191)));
    const __m256i highG = _mm256_set1_epi32(int32_t(g >> 13)), lowG = _mm256_set1_epi32(int32_t(g & 8191));
    const __m256i rb = _mm256_and_si256(v, _mm256_set1_epi32(0x00FF00FF)), gv = _mm256_srli_epi16(v, 8);
    const __m256i h = _mm256_add_epi32(_mm256_madd_epi16(rb, highRB), _mm256_madd_epi16(gv, highG));
    const __m256i l = _mm256_add_epi32(_mm256_madd_epi16(rb, lowRB), _mm256_madd_epi16(gv, lowG));
    return _mm256_srli_epi32(_mm256_add_epi32(h, _mm256_srli_epi32(l, 13)), 8);
}

// Sixteen pixels a step in 16-bit lanes. The pixels that need the double formula are put
// right after each stretch of 512: a branch on them inside the loop would be mispredicted
// too often.
__attribute__((target("avx2"))) void SepiaAvx2(uint32_t* p, int64_t n, int64_t* done) {
    const __m256i toRed = _mm256_set1_epi16(int16_t(41121u)), toGreen = _mm256_set1_epi16(int16_t(40960u));
    const __m256i toBlue = _mm256_set1_epi16(29696), by153 = _mm256_set1_epi16(int16_t(54828u));
    const __m256i low7 = _mm256_set1_epi16(127);
    struct Pending {
        int64_t at;
        uint32_t lanes;
    };
    Pending pending[32];
    int64_t j = 0;
    const int64_t whole = n & ~int64_t(15);
    while (j < whole) {
        int count = 0;
        for (const int64_t end = std::min(whole, j + 512); j < end; j += 16) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j + 8));
            // Lanes 0-3 and 8-11 hold pixels 0-7 (from v0), 4-7 and 12-15 pixels 8-15.
            const __m256i q = _mm256_packus_epi32(SepiaBucket(v0), SepiaBucket(v1));
            const __m256i r = _mm256_mulhi_epu16(q, toRed);
            const __m256i g = _mm256_mulhi_epu16(_mm256_mulhi_epu16(q, toGreen), by153);
            const __m256i b = _mm256_mulhi_epu16(_mm256_mulhi_epu16(q, toBlue), by153);
            const __m256i red = _mm256_srli_epi16(r, 7);
            const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(g, 7), 8), _mm256_srli_epi16(b, 7));
            // Each output is a product's bits from 7 up; where the bits below are all set the
            // quotient may step before q + 1, and the pixel keeps its value for the double
            // formula after the stretch.
            const __m256i below = _mm256_max_epu16(_mm256_max_epu16(_mm256_and_si256(r, low7), _mm256_and_si256(g, low7)),
                                                   _mm256_and_si256(b, low7));
            const __m256i doubt = _mm256_cmpeq_epi16(below, low7);
            const __m256i o0 = _mm256_blendv_epi8(_mm256_unpacklo_epi16(gb, red), v0, _mm256_unpacklo_epi16(doubt, doubt));
            const __m256i o1 = _mm256_blendv_epi8(_mm256_unpackhi_epi16(gb, red), v1, _mm256_unpackhi_epi16(doubt, doubt));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + j), o0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + j + 8), o1);
            Pending& slot = pending[count];
            slot.at = j;
            slot.lanes = uint32_t(_mm256_movemask_epi8(doubt));
            count += slot.lanes != 0;
        }
        for (int i = 0; i < count; ++i)
            for (uint32_t lanes = pending[i].lanes; lanes; lanes &= lanes - 1) {
                const uint32_t k = uint32_t(__builtin_ctz(lanes)) / 2, px = (k & 3) | (k & 4) << 1 | (k & 8) >> 1;
                uint32_t& pixel = p[pending[i].at + px];
                pixel = SepiaPixel(pixel);
                lanes &= lanes - 1;
            }
    }
    *done = j;
}
#endif

} // namespace

namespace {

typedef int32_t V4i __attribute__((vector_size(16)));
// Without AVX2: four pixels a step in float. Its channel values lie within 1e-4 of the
// double ones (a relative error under 6 * 2^-24 on values up to 241), so where each lies
// further than 2^-10 from a whole number the truncations agree; the lanes nearer one
// (and only those) take the double formula.
void SepiaFloat(uint32_t* p, int64_t n, int64_t* done) {
    typedef float V4f __attribute__((vector_size(16)));
    const float eps = 1.0f / 1024;
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) {
        V4i v;
        std::memcpy(&v, p + j, sizeof v);
        const V4f b = __builtin_convertvector(v & 255, V4f), g = __builtin_convertvector((v >> 8) & 255, V4f);
        const V4f r = __builtin_convertvector((v >> 16) & 255, V4f);
        const V4f l = (0.11f * b + 0.3f * r + 0.59f * g) * 0.003921569f;
        const V4f xr = 240.0f * l, xg = 200.0f * l, xb = 145.0f * l;
        const V4i tr = __builtin_convertvector(xr, V4i), tg = __builtin_convertvector(xg, V4i);
        const V4i tb = __builtin_convertvector(xb, V4i);
        const V4f fr = xr - __builtin_convertvector(tr, V4f), fg = xg - __builtin_convertvector(tg, V4f);
        const V4f fb = xb - __builtin_convertvector(tb, V4f);
        // Black is exact in both (every product 0).
        const V4i near = ((fr < eps) | (fr > 1 - eps) | (fg < eps) | (fg > 1 - eps) | (fb < eps) | (fb > 1 - eps)) &
                         (l != 0);
        V4i out = tr << 16 | tg << 8 | tb;
        uint64_t lanes[2];
        std::memcpy(lanes, &near, sizeof lanes);
        if (lanes[0] | lanes[1])
            for (int k = 0; k < 4; ++k)
                if (near[k]) out[k] = int32_t(SepiaPixel(p[j + k]));
        std::memcpy(p + j, &out, sizeof out);
    }
    *done = j;
}

} // namespace

void SepiaRow(uint32_t* p, int64_t n) {
    int64_t j = 0;
#if defined(__x86_64__)
    if (HasAvx2())
        SepiaAvx2(p, n, &j);
    else
#endif
        SepiaFloat(p, n, &j);
    for (; j < n; ++j) p[j] = SepiaPixel(p[j]);
}

namespace {

typedef uint8_t V32u8 __attribute__((vector_size(32)));
typedef uint16_t V16u16 __attribute__((vector_size(32)));

// floor(x / 255) for x <= 65534, on lanes (a macro: vectors of 32 bytes are not passed to
// functions built without AVX).
#define VELM_DIV255(x) (((x) + 1 + ((x) >> 8)) >> 8)

} // namespace

namespace {

// f(d, s, m, out) on the 16-bit lanes of eight pixels at a time (results are channel
// values, so the narrowing loses nothing; the top byte comes out 0), f.Plain(d, s, m)
// on the rest. Inlined into each CPU build of its callers.
template <class F>
__attribute__((always_inline)) inline void BlendEight(uint32_t* d, const uint32_t* s, const uint32_t* m, int64_t n,
                                                      const F& f) {
    const V32u8 z = {};
    const V32u8 keep = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0,
                        0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    int64_t j = 0;
    for (; j + 8 <= n; j += 8) {
        V32u8 dv, sv, mv = z;
        std::memcpy(&dv, d + j, 32);
        std::memcpy(&sv, s + j, 32);
        if (m) std::memcpy(&mv, m + j, 32);
#define VELM_LO(v) (V16u16) __builtin_shufflevector(v, z, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 16, 48, \
                                                     17, 49, 18, 50, 19, 51, 20, 52, 21, 53, 22, 54, 23, 55)
#define VELM_HI(v) (V16u16) __builtin_shufflevector(v, z, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47, \
                                                     24, 56, 25, 57, 26, 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63)
        const V16u16 dl = VELM_LO(dv), dh = VELM_HI(dv), sl = VELM_LO(sv), sh = VELM_HI(sv), ml = VELM_LO(mv),
                     mh = VELM_HI(mv);
#undef VELM_LO
#undef VELM_HI
        V16u16 rl, rh;
        f(dl, sl, ml, rl);
        f(dh, sh, mh, rh);
        const V32u8 out = __builtin_shufflevector((V32u8)rl, (V32u8)rh, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40,
                                                  42, 44, 46, 16, 18, 20, 22, 24, 26, 28, 30, 48, 50, 52, 54, 56, 58,
                                                  60, 62) &
                          keep;
        std::memcpy(d + j, &out, 32);
    }
    for (; j < n; ++j) d[j] = f.Plain(d[j], s[j], m ? m[j] : 0);
}

// The plain form of a per-channel formula g(d, s, m) on one pixel.
template <class G>
uint32_t EachChannel(uint32_t d, uint32_t s, uint32_t m, G g) {
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8)
        r |= g((d >> shift) & 255u, (s >> shift) & 255u, (m >> shift) & 255u) << shift;
    return r;
}

struct MultiplyMasked {
    void operator()(const V16u16& d, const V16u16& s, const V16u16& m, V16u16& out) const {
        const V16u16 full = V16u16{} + 255, ds = d * s, sm = s * m;
        const V16u16 t = VELM_DIV255(ds), u = t * (full - m);
        out = VELM_DIV255(u) + VELM_DIV255(sm);
    }
    uint32_t Plain(uint32_t d, uint32_t s, uint32_t m) const {
        return EachChannel(d, s, m, [](uint32_t dc, uint32_t sc, uint32_t mc) {
            return (dc * sc / 255) * (255 - mc) / 255 + sc * mc / 255;
        });
    }
};

// Alphas in lane order blue, green, red, 0 for each pixel.
struct Alpha {
    V16u16 a, na;
    uint32_t packed;  // 0x00RRGGBB of the alphas
    void operator()(const V16u16& d, const V16u16& s, const V16u16&, V16u16& out) const { out = (s * a + d * na) >> 8; }
    uint32_t Plain(uint32_t d, uint32_t s, uint32_t) const {
        return EachChannel(d, s, packed, [](uint32_t dc, uint32_t sc, uint32_t ac) { return (sc * ac + dc * (255 - ac)) >> 8; });
    }
};

} // namespace

__attribute__((target_clones("avx2", "default"))) void MultiplyMaskedRow(uint32_t* d, const uint32_t* s,
                                                                           const uint32_t* m, int64_t n) {
    BlendEight(d, s, m, n, MultiplyMasked{});
}

__attribute__((target_clones("avx2", "default"))) void AlphaRow(uint32_t* d, const uint32_t* s, int64_t n,
                                                                  uint32_t alphas) {
    Alpha f;
    for (int k = 0; k < 16; ++k) {
        const uint16_t v = uint16_t(k % 4 == 3 ? 0 : (alphas >> (8 * (k % 4))) & 255u);
        f.a[k] = v;
        f.na[k] = uint16_t(255 - v);
    }
    f.packed = alphas;
    BlendEight(d, s, nullptr, n, f);
}
#undef VELM_DIV255

namespace {

// Channels spread over two words of sums: with at most 16 samples a side no channel's
// sum reaches 2^16, so none carries into the next. 32-bit: red and blue in one word,
// green in the other; RGB555: blue low and red from bit 16 in one, green in the other.
struct Mosaic32 {
    using P = uint32_t;
    static uint32_t First(uint32_t p) { return p & 0xFF00FFu; }
    static uint32_t Second(uint32_t p) { return p & 0xFF00u; }
    template <class Mean>
    static P Make(uint32_t first, uint32_t second, Mean mean) {
        return mean(first >> 16) << 16 | mean(second >> 8) << 8 | mean(first & 0xFFFFu);
    }
};

struct Mosaic555 {
    using P = uint16_t;
    static uint32_t First(uint16_t p) { return (p & 31u) | uint32_t(p & 0x7C00u) << 6; }
    static uint32_t Second(uint16_t p) { return (p >> 5) & 31u; }
    template <class Mean>
    static P Make(uint32_t first, uint32_t second, Mean mean) {
        return P(mean(first >> 16) << 10 | mean(second) << 5 | mean(first & 0xFFFFu));
    }
};

// Blocks of 2 with every pixel sampled: a block's one to four pixels summed in place, the
// mean a shift (the count is a power of two).
template <class F>
__attribute__((always_inline)) inline void MosaicPairs(typename F::P* pixels, int64_t pitch, const Rect& r,
                                                       int64_t x0, int64_t y0) {
    using P = typename F::P;
    for (int64_t by = y0; by < r.bottom; by += 2) {
        const int64_t top = std::max<int64_t>(by, r.top), bottom = std::min<int64_t>(by + 2, r.bottom);
        if (top >= bottom) continue;
        P* a = pixels + top * pitch;
        P* b = bottom - top == 2 ? a + pitch : a;
        const uint32_t rowShift = bottom - top == 2 ? 1 : 0;
        for (int64_t bx = x0; bx < r.right; bx += 2) {
            const int64_t left = std::max<int64_t>(bx, r.left), right = std::min<int64_t>(bx + 2, r.right);
            if (left >= right) continue;
            uint32_t first = 0, second = 0;
            for (int64_t x = left; x < right; ++x) {
                first += F::First(a[x]) + (rowShift ? F::First(b[x]) : 0);
                second += F::Second(a[x]) + (rowShift ? F::Second(b[x]) : 0);
            }
            const uint32_t shift = rowShift + (right - left == 2 ? 1 : 0);
            const P v = F::Make(first, second, [shift](uint32_t sum) { return sum >> shift; });
            for (int64_t x = left; x < right; ++x) a[x] = b[x] = v;
        }
    }
}

// A block row at a time: sums down the sampled rows for every column, then across each
// block's sampled columns; the first row of the block row filled, the others copied.
// Inlined, so each of the callers' CPU builds has its own.
template <class F>
__attribute__((always_inline)) inline void MosaicBlockRows(typename F::P* pixels, int64_t pitch, const Rect& r,
                                                           int64_t n, int64_t s, int64_t x0, int64_t y0) {
    using P = typename F::P;
    if (n == 2 && s == 1) {
        MosaicPairs<F>(pixels, pitch, r, x0, y0);
        return;
    }
    std::vector<uint32_t> rb, g, colRb, colG;
    std::vector<P> value;
    const size_t blocks = size_t((r.right - x0 + n - 1) / n);
    const size_t width = size_t(r.right - r.left);
    for (int64_t by = y0; by < r.bottom; by += n) {
        const int64_t top = std::max<int64_t>(by, r.top), bottom = std::min<int64_t>(by + n, r.bottom);
        if (top >= bottom) continue;
        colRb.assign(width, 0);
        colG.assign(width, 0);
        for (int64_t y = top; y < bottom; y += s) {
            const P* row = pixels + y * pitch + r.left;
            for (size_t x = 0; x < width; ++x) {
                colRb[x] += F::First(row[x]);
                colG[x] += F::Second(row[x]);
            }
        }
        rb.assign(blocks, 0);
        g.assign(blocks, 0);
        for (size_t b = 0; b < blocks; ++b) {
            const int64_t bx = x0 + int64_t(b) * n;
            const int64_t left = std::max<int64_t>(bx, r.left), right = std::min<int64_t>(bx + n, r.right);
            for (int64_t x = left; x < right; x += s) {
                rb[b] += colRb[size_t(x - r.left)];
                g[b] += colG[size_t(x - r.left)];
            }
        }
        const uint32_t rows = uint32_t((bottom - top + s - 1) / s);
        value.assign(blocks, 0);
        // floor(x / c) = (x * ceil(2^32 / c)) >> 32 for x < 2^16 and c <= 256.
        uint32_t lastCount = 0;
        uint64_t factor = 0;
        for (size_t b = 0; b < blocks; ++b) {
            const int64_t bx = x0 + int64_t(b) * n;
            const int64_t left = std::max<int64_t>(bx, r.left), right = std::min<int64_t>(bx + n, r.right);
            if (left >= right) continue;
            const uint32_t count = rows * uint32_t(s == 1 ? right - left : (right - left + s - 1) / s);
            if (count != lastCount) {
                lastCount = count;
                factor = ((uint64_t(1) << 32) + count - 1) / count;
            }
            value[b] = F::Make(rb[b], g[b], [factor](uint32_t sum) { return uint32_t((uint64_t(sum) * factor) >> 32); });
        }
        P* first = pixels + top * pitch;
        for (size_t b = 0; b < blocks; ++b) {
            const int64_t bx = x0 + int64_t(b) * n;
            const int64_t left = std::max<int64_t>(bx, r.left), right = std::min<int64_t>(bx + n, r.right);
            for (int64_t x = left; x < right; ++x) first[x] = value[b];
        }
        for (int64_t y = top + 1; y < bottom; ++y)
            std::memcpy(pixels + y * pitch + r.left, first + r.left, width * sizeof(P));
    }
}


} // namespace

namespace {

// Each column's channel sums down the rows [top, bottom) as four 16-bit words of one
// 64-bit word, blue lowest (at most 16 rows of 255 stay below 2^16).
inline uint64_t Spread(uint32_t p) {
    return (p & 255u) | uint64_t(p & 0xFF00u) << 8 | uint64_t(p & 0xFF0000u) << 16 | uint64_t(p >> 24) << 48;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void ColumnSumsAvx2(const uint32_t* first, int64_t pitch, int64_t rows, int64_t width,
                                                    uint64_t* sums) {
    int64_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
        const uint32_t* p = first + x;
        for (int64_t y = 0; y < rows; ++y, p += pitch) {
            lo = _mm256_add_epi16(lo, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
            hi = _mm256_add_epi16(hi, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x + 4), hi);
    }
    for (; x < width; ++x) {
        uint64_t sum = 0;
        for (int64_t y = 0; y < rows; ++y) sum += Spread(first[y * pitch + x]);
        sums[x] = sum;
    }
}
#endif

// Blocks of at most 16 sampled whole: column sums of a block row, then each block's
// columns added (no 16-bit word carries: at most 256 samples of 255), the means by
// reciprocal multiplies; the first row of the block row filled, the others copied.
void MosaicWhole32(uint32_t* pixels, int64_t pitch, const Rect& r, int64_t n, int64_t x0, int64_t y0) {
    const int64_t width = r.right - r.left;
    std::vector<uint64_t> sums(static_cast<size_t>(width));
    for (int64_t by = y0; by < r.bottom; by += n) {
        const int64_t top = std::max<int64_t>(by, r.top), bottom = std::min<int64_t>(by + n, r.bottom);
        if (top >= bottom) continue;
        uint32_t* first = pixels + top * pitch + r.left;
#if defined(__x86_64__)
        if (HasAvx2()) {
            ColumnSumsAvx2(first, pitch, bottom - top, width, sums.data());
        } else
#endif
        {
            std::fill(sums.begin(), sums.end(), 0);
            for (int64_t y = top; y < bottom; ++y)
                for (int64_t x = 0; x < width; ++x) sums[size_t(x)] += Spread(first[(y - top) * pitch + x]);
        }
        uint32_t lastCount = 0;
        uint64_t factor = 0;
        for (int64_t bx = x0; bx < r.right; bx += n) {
            const int64_t left = std::max<int64_t>(bx, r.left) - r.left, right = std::min<int64_t>(bx + n, r.right) - r.left;
            if (left >= right) continue;
            uint64_t sum = 0;
            for (int64_t x = left; x < right; ++x) sum += sums[size_t(x)];
            // floor(x / c) = (x * ceil(2^32 / c)) >> 32 for x < 2^16 and c <= 256.
            const uint32_t count = uint32_t((bottom - top) * (right - left));
            if (count != lastCount) {
                lastCount = count;
                factor = ((uint64_t(1) << 32) + count - 1) / count;
            }
            auto mean = [&](int shift) { return uint32_t((((sum >> shift) & 0xFFFFu) * factor) >> 32); };
            std::fill(first + left, first + right, mean(32) << 16 | mean(16) << 8 | mean(0));
        }
        for (int64_t y = top + 1; y < bottom; ++y) std::memcpy(first + (y - top) * pitch, first, size_t(width) * 4);
    }
}

} // namespace

__attribute__((target_clones("avx2", "default"))) void MosaicRows(uint32_t* pixels, int64_t pitch, const Rect& r,
                                                                    int64_t n, int64_t s, int64_t x0, int64_t y0) {
    if (s == 1 && n <= 16 && n != 2) return MosaicWhole32(pixels, pitch, r, n, x0, y0);
    MosaicBlockRows<Mosaic32>(pixels, pitch, r, n, s, x0, y0);
}

__attribute__((target_clones("avx2", "default"))) void MosaicRows(uint16_t* pixels, int64_t pitch, const Rect& r,
                                                                    int64_t n, int64_t s, int64_t x0, int64_t y0) {
    MosaicBlockRows<Mosaic555>(pixels, pitch, r, n, s, x0, y0);
}

} // namespace raster
