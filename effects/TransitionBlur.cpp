// The blur of the fades through a blurred picture: every second pixel of a window
// reaching five pixels back and four forward (fewer at the edges), the mean rounded up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "engine/raster/FastPaths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace transition_pixels;

namespace {

// The window read pixel by pixel.
template <class F>
void BlurWindow(const Locked<typename F::Pixel>& a, const Locked<typename F::Pixel>& b, int32_t w, int32_t h) {
    using P = typename F::Pixel;
    for (int32_t py = 0; py < h; ++py) {
        const int32_t y0 = std::max(py - 5, 0), y1 = std::min(py + 5, h);
        for (int32_t px = 0; px < w; ++px) {
            const int32_t x0 = std::max(px - 5, 0), x1 = std::min(px + 5, w);
            uint32_t r = 0, g = 0, bl = 0, count = 0;
            for (int32_t yy = y0; yy < y1; yy += 2) {
                const P* row = a.Row(yy);
                for (int32_t xx = x0; xx < x1; xx += 2) {
                    r += F::R(row[xx]);
                    g += F::G(row[xx]);
                    bl += F::B(row[xx]);
                    ++count;
                }
            }
            b.Row(py)[px] = F::Make((r + count - 1) / count, (g + count - 1) / count, (bl + count - 1) / count);
        }
    }
}

// The same blur split by parity: a pixel's samples along a line are the pixels 5, 3 and 1
// back and 1 and 3 forward (from 0 in steps of 2 near the start), so the window is
// separable. Each output row sums its sample rows into four 16-bit lanes a pixel (blue,
// green, red, top byte), sliding the sum of the row two above where it can, then sums
// the sample columns and divides. A sum is at most 25 * 255 + 24.
constexpr int32_t kLanes = 4;

// Samples of position p on a line of n: the first and how many.
inline int32_t SampleStart(int32_t p) { return p >= 5 ? p - 5 : 0; }
inline int32_t SampleCount(int32_t p, int32_t n) {
    const int32_t first = SampleStart(p), end = std::min(p + 5, n);
    return (end - first + 1) / 2;
}

// floor(x / c) = (x * factor) >> 19 for every sum a divisor c <= 25 meets.
constexpr auto kReciprocals = [] {
    std::array<uint32_t, 26> t{};
    for (uint32_t c = 1; c < t.size(); ++c) t[c] = ((1u << 19) + c - 1) / c;
    return t;
}();
inline uint32_t Reciprocal(uint32_t c) { return kReciprocals[c]; }
inline uint16_t Mean(uint32_t sum, uint32_t c, uint32_t factor) { return uint16_t(((sum + c - 1) * factor) >> 19); }

// floor(x / c) = mulhi(x, m) >> s over 0 <= x < 256 c: found once for each divisor.
struct Divider {
    uint16_t m = 0, s = 0;
};
const Divider* Dividers() {
    static const auto* table = [] {
        static Divider d[26];
        for (uint32_t c = 1; c <= 25; ++c)
            for (uint32_t s = 0; s < 16; ++s) {
                const uint64_t m = ((uint64_t(1) << (16 + s)) + c - 1) / c;
                if (m > 0xFFFF) break;
                bool exact = true;
                for (uint32_t x = 0; x < 256 * c && exact; ++x) exact = ((x * m) >> (16 + s)) == x / c;
                if (exact) {
                    d[c] = {uint16_t(m), uint16_t(s)};
                    break;
                }
            }
        return d;
    }();
    return table;
}

// A pixel's lanes.
inline void Widen(uint32_t p, uint16_t* l) {
    l[0] = uint16_t(p & 255u);
    l[1] = uint16_t((p >> 8) & 255u);
    l[2] = uint16_t((p >> 16) & 255u);
    l[3] = uint16_t(p >> 24);
}
inline void Widen(uint16_t p, uint16_t* l) {
    l[0] = uint16_t(p & 31u);
    l[1] = uint16_t((p >> 5) & 31u);
    l[2] = uint16_t((p >> 10) & 31u);
    l[3] = 0;
}
inline uint32_t Narrow(const uint16_t* l, uint32_t*) { return uint32_t(l[0]) | uint32_t(l[1]) << 8 | uint32_t(l[2]) << 16; }
inline uint16_t Narrow(const uint16_t* l, uint16_t*) { return uint16_t(l[0] | l[1] << 5 | l[2] << 10); }

#if defined(__x86_64__)
// Sixteen lanes of four pixels.
__attribute__((target("avx2"))) inline __m256i Widen4(const uint32_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2"))) inline __m256i Widen4(const uint16_t* p) {
    const __m256i x = _mm256_cvtepu16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m256i spread = _mm256_or_si256(x, _mm256_or_si256(_mm256_slli_epi64(x, 11), _mm256_slli_epi64(x, 22)));
    return _mm256_and_si256(spread, _mm256_set1_epi64x(0x0000001F001F001Fll));
}
#endif

// v = the lanes of `count` rows summed, from pixel `from` on, one lane at a time.
template <class P>
void SumRowsPlain(const P* const* rows, int32_t count, int32_t from, int32_t w, uint16_t* v) {
    for (int32_t x = from; x < w; ++x) {
        uint16_t s[kLanes] = {}, l[kLanes];
        for (int32_t k = 0; k < count; ++k) {
            Widen(rows[k][x], l);
            for (int32_t i = 0; i < kLanes; ++i) s[i] = uint16_t(s[i] + l[i]);
        }
        std::memcpy(v + x * kLanes, s, sizeof s);
    }
}

// v += lanes of `in` - lanes of `out`: the five-row sum moved down two rows. Lanes wrap,
// but every true sum fits.
template <class P>
void SlideRowsPlain(const P* out, const P* in, int32_t from, int32_t w, uint16_t* v) {
    for (int32_t x = from; x < w; ++x) {
        uint16_t lo[kLanes], li[kLanes];
        Widen(out[x], lo);
        Widen(in[x], li);
        for (int32_t i = 0; i < kLanes; ++i) v[x * kLanes + i] = uint16_t(v[x * kLanes + i] - lo[i] + li[i]);
    }
}

// The same four pixels a step.
template <class P>
__attribute__((target("avx2"))) void SumRowsAvx2(const P* const* rows, int32_t count, int32_t w, uint16_t* v) {
    int32_t x = 0;
#if defined(__x86_64__)
    for (; x + 4 <= w; x += 4) {
        __m256i s = Widen4(rows[0] + x);
        for (int32_t k = 1; k < count; ++k) s = _mm256_add_epi16(s, Widen4(rows[k] + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + x * kLanes), s);
    }
#endif
    SumRowsPlain(rows, count, x, w, v);
}

template <class P>
__attribute__((target("avx2"))) void SlideRowsAvx2(const P* out, const P* in, int32_t w, uint16_t* v) {
    int32_t x = 0;
#if defined(__x86_64__)
    for (; x + 4 <= w; x += 4) {
        auto* at = reinterpret_cast<__m256i*>(v + x * kLanes);
        _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_sub_epi16(_mm256_loadu_si256(at), Widen4(out + x)),
                                                 Widen4(in + x)));
    }
#endif
    SlideRowsPlain(out, in, x, w, v);
}

// One output row from its row sums: pixel p sums the columns of its samples and takes the
// mean rounded up, c = columns × rowCount.
template <class P>
void MeanScalar(const uint16_t* v, int32_t p, int32_t w, int32_t rowCount, P* out) {
    const int32_t first = SampleStart(p), n = SampleCount(p, w);
    const uint32_t c = uint32_t(n * rowCount), factor = Reciprocal(c);
    // A pixel's four lanes summed as one word: no lane's sum carries into the next.
    uint64_t sum = 0;
    for (int32_t k = 0; k < n; ++k) {
        uint64_t lanes;
        std::memcpy(&lanes, v + (first + 2 * k) * kLanes, sizeof lanes);
        sum += lanes;
    }
    uint16_t m[kLanes];
    for (int32_t i = 0; i < kLanes; ++i) m[i] = Mean(uint16_t(sum >> (16 * i)), c, factor);
    out[p] = Narrow(m, out);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i Load(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The means of four interior pixels from x on (all five sample columns inside).
__attribute__((target("avx2"))) inline __m256i Means4(const uint16_t* v, int32_t x, __m256i add, __m256i m,
                                                      __m128i s) {
    const uint16_t* at = v + x * kLanes;
    __m256i sum = _mm256_add_epi16(_mm256_add_epi16(Load(at - 20), Load(at - 12)), _mm256_add_epi16(Load(at - 4), Load(at + 4)));
    sum = _mm256_add_epi16(_mm256_add_epi16(sum, Load(at + 12)), add);
    return _mm256_srl_epi16(_mm256_mulhi_epu16(sum, m), s);
}

__attribute__((target("avx2"))) inline void StoreMeans8(__m256i lo, __m256i hi, uint32_t* out) {
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(bytes, _mm256_set1_epi32(0xFFFFFF)));
}

__attribute__((target("avx2"))) inline void StoreMeans8(__m256i lo, __m256i hi, uint16_t* out) {
    // blue + 32 green and 1024 red per pair of lanes, then both halves of each pixel.
    const __m256i k = _mm256_set1_epi64x(0x0000040000200001ll);
    const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(lo, k), _mm256_madd_epi16(hi, k));
    const __m256i ordered = _mm256_permute4x64_epi64(sums, 0xD8);
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(ordered, ordered), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(words));
}
#endif

template <class P>
__attribute__((target("avx2"))) void MeanRowAvx2(const uint16_t* v, int32_t w, int32_t rowCount, P* out) {
    const int32_t lo = std::min(5, w), hi = std::max(lo, w - 3);  // [lo, hi): all five columns inside
    for (int32_t p = 0; p < lo; ++p) MeanScalar(v, p, w, rowCount, out);
    int32_t p = lo;
#if defined(__x86_64__)
    const uint32_t c = uint32_t(5 * rowCount);
    const Divider d = Dividers()[c];
    const __m256i add = _mm256_set1_epi16(int16_t(c - 1)), m = _mm256_set1_epi16(int16_t(d.m));
    const __m128i s = _mm_cvtsi32_si128(d.s);
    for (; d.m && p + 8 <= hi; p += 8) StoreMeans8(Means4(v, p, add, m, s), Means4(v, p + 4, add, m, s), out + p);
#endif
    for (; p < hi; ++p) MeanScalar(v, p, w, rowCount, out);
    for (p = hi; p < w; ++p) MeanScalar(v, p, w, rowCount, out);
}

// Lane by lane, for processors without AVX2.
template <class P>
void MeanRowPlain(const uint16_t* v, int32_t w, int32_t rowCount, P* out) {
    for (int32_t p = 0; p < w; ++p) MeanScalar(v, p, w, rowCount, out);
}

// The blur of the rows `source` (y) gives, into `to`; done (y) after each row. Rows are
// asked for in rising order, none more than 7 above the row being made.
template <class P, class Source, class Done>
void BlurSeparable(Source&& source, Done&& done, const Locked<P>& to, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0)
        return;
    const bool avx2 = raster::HasAvx2();
    // The row sums of each parity of output row; the first sample row each holds.
    std::vector<uint16_t> sums(size_t(w) * kLanes * 2);
    int32_t from[2] = {-1, -1};
    for (int32_t y = 0; y < h; ++y) {
        uint16_t* v = &sums[size_t(y & 1) * size_t(w) * kLanes];
        const int32_t count = SampleCount(y, h), first = SampleStart(y);
        if (count == 5 && from[y & 1] == first - 2) {
            const P* out = source(first - 2);
            const P* in = source(first + 8);
            avx2 ? SlideRowsAvx2(out, in, w, v) : SlideRowsPlain(out, in, 0, w, v);
        } else {
            const P* rows[5];
            for (int32_t k = 0; k < count; ++k) rows[k] = source(first + 2 * k);
            avx2 ? SumRowsAvx2(rows, count, w, v) : SumRowsPlain(rows, count, 0, w, v);
        }
        from[y & 1] = count == 5 ? first : -1;
        avx2 ? MeanRowAvx2(v, w, count, to.Row(y)) : MeanRowPlain(v, w, count, to.Row(y));
        done(y);
    }
}

// Over the pixels both surfaces have.
template <class F>
void BlurBetween(Surface* from, Surface* to) {
    Locked<typename F::Pixel> a(from), b(to);
    if (!a || !b)
        return;
    const int32_t w = std::min(from->GetWidth(), to->GetWidth());
    const int32_t h = std::min(from->GetHeight(), to->GetHeight());
    if (raster::FastPaths())
        BlurSeparable(([&](int32_t y) -> const typename F::Pixel* { return a.Row(y); }), [](int32_t) {}, b, w, h);
    else
        BlurWindow<F>(a, b, w, h);
}

// The 16-bit alpha blit's blend, (d (31 - a) + s a) / 31 per five-bit channel, into out.
inline uint16_t Mix555(uint16_t d, uint16_t s, uint32_t a) {
    uint32_t v = 0;
    for (int32_t shift = 0; shift < 15; shift += 5)
        v |= (((d >> shift) & 31u) * (31 - a) + ((s >> shift) & 31u) * a) / 31 << shift;
    return uint16_t(v);
}

__attribute__((target("avx2"))) void Mix555RowAvx2(uint16_t* out, const uint16_t* d, const uint16_t* s, uint32_t a,
                                                   int32_t n) {
    int32_t x = 0;
#if defined(__x86_64__)
    const __m256i five = _mm256_set1_epi16(31), wa = _mm256_set1_epi16(int16_t(a)), wd = _mm256_set1_epi16(int16_t(31 - a));
    const __m256i div31 = _mm256_set1_epi16(2115);  // floor(x / 31) for x <= 961
    for (; x + 16 <= n; x += 16) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        __m256i v = _mm256_setzero_si256();
        for (int shift = 0; shift < 15; shift += 5) {
            const __m128i by = _mm_cvtsi32_si128(shift);
            const __m256i dc = _mm256_and_si256(_mm256_srl_epi16(dv, by), five);
            const __m256i sc = _mm256_and_si256(_mm256_srl_epi16(sv, by), five);
            const __m256i mix = _mm256_mulhi_epu16(
                _mm256_add_epi16(_mm256_mullo_epi16(dc, wd), _mm256_mullo_epi16(sc, wa)), div31);
            v = _mm256_or_si256(v, _mm256_sll_epi16(mix, by));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), v);
    }
#endif
    for (; x < n; ++x) out[x] = Mix555(d[x], s[x], a);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i MixLanes(__m256i d, __m256i s, __m256i wd, __m256i wa) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, wd), _mm256_mullo_epi16(s, wa)), 8);
}
#endif

// The 32-bit alpha blit's blend, (s a + d (255 - a)) >> 8 per channel, into out; the top
// byte (which the blur drops) is left as it comes.
__attribute__((target("avx2"))) void Mix32RowAvx2(uint32_t* out, const uint32_t* d, const uint32_t* s, uint32_t a,
                                                  int32_t n) {
    int32_t x = 0;
#if defined(__x86_64__)
    const __m256i wa = _mm256_set1_epi16(int16_t(a)), wd = _mm256_set1_epi16(int16_t(255 - a)), zero = _mm256_setzero_si256();
    for (; x + 8 <= n; x += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i lo = MixLanes(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), wd, wa);
        const __m256i hi = MixLanes(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), wd, wa);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        uint32_t v = 0;
        for (int32_t shift = 0; shift < 24; shift += 8)
            v |= ((((s[x] >> shift) & 255u) * a + ((d[x] >> shift) & 255u) * (255 - a)) >> 8) << shift;
        out[x] = v;
    }
}

// A row copied with stores that bypass the caches (the copy is read again only at a later
// step), when both rows allow them; false otherwise.
__attribute__((target("avx2"))) bool StreamRow(void* to, const void* from, size_t bytes) {
#if defined(__x86_64__)
    if (reinterpret_cast<uintptr_t>(to) % 16 || bytes % 16)
        return false;
    auto* d = static_cast<__m128i*>(to);
    const auto* s = static_cast<const __m128i*>(from);
    for (size_t i = 0; i < bytes / 16; ++i) _mm_stream_si128(d + i, _mm_loadu_si128(s + i));
    return true;
#else
    (void)to, (void)from, (void)bytes;
    return false;
#endif
}

// Rows of back blended with the image at 15, made eight at a time into a strip of 32 rows
// as the blur reaches them: the same raster operations as on a whole surface. Rows of
// back go to `keep` first; once in the strip and blurred, back can take the blur.
constexpr int32_t kStripRows = 32, kChunkRows = 8;

// False when it could draw nothing (a surface that does not lock).
template <class P>
bool BlurBlended(DrawingSurface* back, DrawingSurface* image, DrawingSurface* strip, DrawingSurface* to,
                 DrawingSurface* keep, uint32_t alpha) {
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    Locked<P> b(to), s(strip);
    if (!b || !s)
        return false;
    // Blended here in one pass (the alpha blit blends over a copy; 16-bit: eight pixels a step).
    const bool mix = raster::HasAvx2();
    auto five = [](uint32_t a) { return raster::Rgb555::R(raster::Rgb555::FromRgb(a * 0x010101u)); };
    int32_t made = 0;  // rows below this are in the strip
    auto source = [&](int32_t y) -> const P* {
        while (made <= y) {
            const int32_t at = made % kStripRows, end = std::min(made + kChunkRows, h);
            const Rect rows{0, made, w, end};
            Locked<P> from(back), over(image);
            if (keep) {
                Locked<P> kept(keep);
                bool streamed = mix && kept && from;
                for (int32_t r = made; streamed && r < end; ++r)
                    streamed = StreamRow(kept.Row(r), from.Row(r), size_t(w) * sizeof(P));
                if (!streamed)
                    keep->Blit(0, made, back, &rows);
            }
            if (mix && from && over) {
                for (int32_t r = made; r < end; ++r) {
                    if constexpr (sizeof(P) == 2)
                        Mix555RowAvx2(s.Row(r % kStripRows), from.Row(r), over.Row(r), five(15), w);
                    else
                        Mix32RowAvx2(s.Row(r % kStripRows), from.Row(r), over.Row(r), 15, w);
                }
                made = end;
                continue;
            }
            strip->Blit(0, at, back, &rows);
            strip->BlitAlpha(0, at, image, &rows, 15);
            made = end;
        }
        return s.Row(y % kStripRows);
    };
    int32_t blended = 0;  // rows of back below this hold the blur blended over them
    auto done = [&](int32_t y) {
        if (alpha == 0 || (y + 1 < h && (y + 1) % kChunkRows != 0))
            return;
        if constexpr (sizeof(P) == 2) {
            Locked<P> over(back);
            if (mix && over) {
                for (int32_t r = blended; r <= y; ++r) Mix555RowAvx2(over.Row(r), over.Row(r), b.Row(r), five(alpha), w);
                blended = y + 1;
                return;
            }
        }
        const Rect rows{0, blended, w, y + 1};
        back->BlitAlpha(0, blended, to, &rows, alpha);
        blended = y + 1;
    };
    BlurSeparable<P>(source, done, b, w, h);
#if defined(__x86_64__)
    if (mix)
        _mm_sfence();  // the streamed copy is complete before anything reads it
#endif
    return true;
}

}  // namespace

void BlurForTransition(Surface* from, Surface* to) {
    if (IsFamily16(from))
        BlurBetween<raster::Rgb555>(from, to);
    else
        BlurBetween<raster::Xrgb32>(from, to);
}

bool BlurBlendedForTransition(DrawingSurface* back, DrawingSurface* image, DrawingSurface* to, DrawingSurface* keep,
                              uint32_t alpha) {
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    auto sized = [&](const DrawingSurface* s) {
        return s->GetFormat() == back->GetFormat() && s->GetWidth() == w && s->GetHeight() == h;
    };
    const bool fits = image->GetFormat() == back->GetFormat() && image->GetWidth() >= w && image->GetHeight() >= h &&
                      sized(to) && (!keep || sized(keep)) && w > 0 && h > 0;
    Presenter* owner = back->GetOwner();
    DrawingSurface* strip = fits && owner ? owner->CreateDrawingSurface(0) : nullptr;
    if (!strip)
        return false;
    bool made = strip->Create(w, kStripRows) == 0 && strip->GetFormat() == back->GetFormat();
    if (made)
        made = IsFamily16(back) ? BlurBlended<uint16_t>(back, image, strip, to, keep, alpha)
                                : BlurBlended<uint32_t>(back, image, strip, to, keep, alpha);
    owner->ReleaseSurface(strip);
    return made;
}
