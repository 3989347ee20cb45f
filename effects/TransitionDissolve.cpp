// Effects that mix the old and the new picture as a whole: dissolves, cross-fades, single
// blends, fades through a blurred picture, spinning fades and mosaics.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/AppContext.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "engine/raster/FastPaths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace transition_pixels;

namespace {

// Timing and opacity of one cross-fade, picked by CrossFade with type - 20, so the row order of
// kCrossFades is tied to the type numbers.
struct CrossFadeKind {
    // The loop draws steps - 1 blends and Finish supplies the last picture; 4 steps means three
    // blends.
    int32_t steps;
    // In the table steps * alphaStep is 256, so the blends stop one step short of that: for type
    // 20 they use 64, 128 and 192.
    int32_t alphaStep;
    int32_t interval;
    // When set, the blended steps present the caller's dest if there is one; otherwise they
    // present the area.
    bool presentsDest;
};

constexpr CrossFadeKind kCrossFades[] = {
    {4, 64, 100, false},   // 20
    {8, 32, 100, true},    // 21
    {16, 16, 100, true},   // 22
    {32, 8, 100, true},    // 23
    {4, 64, 10, false},    // 24
};

// One spinning fade, picked by SpinFade with type - 33. Rows come in pairs that differ in the sign
// of the angles, so the two turn in opposite directions.
struct SpinKind {
    int32_t steps;
    int32_t firstAngle;  // degrees per (i + 1) at step 1
    // Added to the angle factor after each step. The factor is also multiplied by i + 1, so the
    // turn speeds up: type 34 shows 20, 39 and 60 degrees at its first three steps.
    int32_t angleStep;
    int32_t alphaStep;
};

constexpr SpinKind kSpins[] = {
    {15, -10, -3, 16},  // 33
    {15, 10, 3, 16},    // 34
    {31, -10, -2, 8},   // 35
    {31, 10, 2, 8},     // 36
};

// Block sizes for coarsening the old picture and then refining the new one, picked by MosaicFade
// with type - 60. The counts matter because unused entries of the arrays are 0 and must not be
// used as block sizes.
struct MosaicKind {
    int32_t oldBlocks[8];
    int32_t oldCount;
    int32_t oldInterval;
    int32_t newBlocks[8];
    int32_t newCount;
    int32_t newInterval;
};

constexpr MosaicKind kMosaics[] = {
    {{8, 16, 32, 64}, 4, 30, {128, 64, 32, 16, 8}, 5, 30},                                   // 60
    {{2, 4, 8, 16, 32, 64, 128, 256}, 8, 160, {256, 128, 64, 32, 16, 8, 4}, 7, 100},        // 61
};

// Indexed by type - 25; each of these types shows one fixed mix.
constexpr uint32_t kBlendAlphas[] = {64, 128, 192};  // 25, 26, 27

#if defined(__x86_64__)
// Each 128-bit half of a widened vector is one block's two columns: their mean in both.
__attribute__((target("avx2"))) inline __m256i PairMeans32(__m128i ha, __m128i hb) {
    // Adds the two rows column by column in 16-bit lanes; four bytes total at most 1020, so
    // nothing overflows.
    const __m256i s = _mm256_add_epi16(_mm256_cvtepu8_epi16(ha), _mm256_cvtepu8_epi16(hb));
    // Shifting each half down by 8 bytes lays the block's right pixel over its left one, so the
    // low four lanes hold the sum of all four pixels, then divided by 4. The upper lanes are left
    // incomplete and the unpack drops them.
    const __m256i m = _mm256_srli_epi16(_mm256_add_epi16(s, _mm256_bsrli_epi128(s, 8)), 2);
    return _mm256_unpacklo_epi64(m, m);
}

// The block means of one five-bit channel in both 16-bit lanes of each 32-bit pair.
__attribute__((target("avx2"))) inline __m256i PairMeans555(__m256i ra, __m256i rb, int shift) {
    const __m256i five = _mm256_set1_epi16(31), low = _mm256_set1_epi32(0xFFFF);
    const __m128i by = _mm_cvtsi32_si128(shift);
    const __m256i s = _mm256_add_epi16(_mm256_and_si256(_mm256_srl_epi16(ra, by), five),
                                       _mm256_and_si256(_mm256_srl_epi16(rb, by), five));
    // Folds the right column's sum onto the left one's, masks off the leftover upper lane, then
    // divides by 4. Four five-bit values reach at most 124, so no carry leaves the lower lane.
    const __m256i m = _mm256_srli_epi32(_mm256_and_si256(_mm256_add_epi32(s, _mm256_srli_epi32(s, 16)), low), 2);
    return _mm256_or_si256(m, _mm256_slli_epi32(m, 16));
}

// The blocks of 2 from x on a pixel at a time: channels of 8 bits, or 5 in 16-bit pixels.
template <class P>
void MosaicPairTail(P* a, P* b, P* keepA, P* keepB, int32_t x, int32_t n) {
    // The same loop serves both pixel sizes. Bits above the three channels come out as 0, as they
    // do in the vector loops.
    constexpr int32_t bits = sizeof(P) == 2 ? 5 : 8;
    constexpr uint32_t mask = (1u << bits) - 1;
    for (; x < n; x += 2) {
        // The keep rows must be written before the pair is overwritten below, since they are the
        // remaining copy of the old picture. x + 1 is touched too, hence the need for an even n.
        keepA[x] = a[x], keepA[x + 1] = a[x + 1], keepB[x] = b[x], keepB[x + 1] = b[x + 1];
        uint32_t v = 0;
        for (int32_t shift = 0; shift < 3 * bits; shift += bits)
            v |= ((((a[x] >> shift) & mask) + ((a[x + 1] >> shift) & mask) + ((b[x] >> shift) & mask) +
                   ((b[x + 1] >> shift) & mask)) >> 2) << shift;
        // The four pixels of the block take the same value; channel values 10, 11, 12 and 14 sum
        // to 47 and give 11.
        a[x] = a[x + 1] = b[x] = b[x + 1] = P(v);
    }
}

// The mosaic of blocks of 2 from the top-left corner over two rows of n pixels (n even),
// each row copied to its keep row first: per channel the floor of the mean of the four.
__attribute__((target("avx2"))) void MosaicPairRows(uint32_t* a, uint32_t* b, uint32_t* keepA, uint32_t* keepB,
                                                    int32_t n) {
    const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keepA + x), ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keepB + x), rb);
        const __m256i lo = PairMeans32(_mm256_castsi256_si128(ra), _mm256_castsi256_si128(rb));
        const __m256i hi = PairMeans32(_mm256_extracti128_si256(ra, 1), _mm256_extracti128_si256(rb, 1));
        // The pack works within 128-bit halves and leaves the blocks in the order 0, 2, 1, 3; the
        // permute restores 0, 1, 2, 3. The mask clears the top byte.
        const __m256i v = _mm256_and_si256(_mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8), mask);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + x), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + x), v);
    }
    MosaicPairTail(a, b, keepA, keepB, x, n);
}

__attribute__((target("avx2"))) void MosaicPairRows(uint16_t* a, uint16_t* b, uint16_t* keepA, uint16_t* keepB,
                                                    int32_t n) {
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keepA + x), ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keepB + x), rb);
        // Each mean is at most 31, so the three channels shift into their own five bits without
        // overlapping.
        const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(PairMeans555(ra, rb, 10), 10),
                                                          _mm256_slli_epi16(PairMeans555(ra, rb, 5), 5)),
                                          PairMeans555(ra, rb, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + x), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + x), v);
    }
    MosaicPairTail(a, b, keepA, keepB, x, n);
}
#endif

// Mosaic (2) of the whole of back, an even-sided surface, with back copied into keep (its
// size and family) in the same pass; false when it cannot run here.
template <class P>
bool MosaicPairsKeeping(DrawingSurface* back, DrawingSurface* keep) {
#if defined(__x86_64__)
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    // Odd sides would leave partial blocks at the edges, which the pair code cannot handle. The
    // failing returns all come before the first write, so the caller can still take its snapshot
    // from an intact back buffer.
    if (!raster::HasAvx2() || w % 2 || h % 2 || keep->GetWidth() != w || keep->GetHeight() != h ||
        keep->GetFormat() != back->GetFormat())
        return false;
    Locked<P> b(back), k(keep);
    if (!b || !k)
        return false;
    for (int32_t y = 0; y < h; y += 2) MosaicPairRows(b.Row(y), b.Row(y + 1), k.Row(y), k.Row(y + 1), w);
    return true;
#else
    (void)back;
    (void)keep;
    return false;
#endif
}

}  // namespace

void Transition::Dissolve(int32_t x, int32_t y, const TransitionParams*, const Rect* dest) {
    DrawingSurface* back = Back();
    // Sixteen patterns are split evenly over the steps: type 10 draws four a step, type 11 two,
    // the rest one.
    const int32_t steps = type == 10 ? 4 : type == 11 ? 8 : 16;
    const int32_t perStep = 16 / steps;
    const Rect* shown = type == 12 && dest ? dest : &area;
    stepInterval = 100;
    StartClock();
    for (int32_t s = 0; s < steps; ++s) {
        // Pattern numbers run on from step to step without repeats: with four a step, step 2 draws
        // 8 to 11.
        for (int32_t q = 0; q < perStep; ++q) back->BlitPattern(x, y, image, &area, s * perStep + q);
        Show(shown);
        WaitStep();
    }
}

void Transition::CrossFade(int32_t x, int32_t y, const TransitionParams*, const Rect* dest) {
    const CrossFadeKind& k = kCrossFades[type - 20];
    DrawingSurface* back = Back();
    stepInterval = k.interval;
    // Without a copy of the old picture there is nothing to blend from, so the effect is cut to
    // showing the new picture at once.
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    const Rect* shown = k.presentsDest && dest ? dest : &area;
    StartClock();
    for (int32_t i = 1; i < k.steps; ++i) {
        // Restoring the old picture first makes each blend start from the same base; otherwise the
        // opacities would compound.
        back->Blit(x, y, work, &area);
        back->BlitAlpha(x, y, image, &area, uint32_t(k.alphaStep * i));
        Show(shown);
        WaitStep();
    }
    Finish(x, y);
}

void Transition::SingleBlend(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    back->Blit(x, y, work, &area);
    back->BlitAlpha(x, y, image, &area, kBlendAlphas[type - 25]);
    Show(&area);
    // The mix is meant to stay on the back buffer, so Finish, which would draw the new picture
    // over it, is not called on this path and the work surface is freed here.
    work->Destroy();
}

void Transition::BlurFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 100;
    const int32_t w = back->GetWidth(), h = back->GetHeight();
    DrawingSurface* b = CreateTemporary(true);  // the blur writes every pixel
    // Over the whole screen the faint blend is made row by row as the blur reads it, and
    // for 30 the old picture is kept and the first step drawn in the same pass.
    const bool whole = raster::FastPaths() && b && BlitCoversAll(back, x, y, &area);
    const bool keep = whole && type == 30 && work && work->CreateForOverwrite(w, h) == 0;
    // A type 31 run keeps no copy and passes alpha 0, which leaves back untouched. Otherwise back
    // receives the blur at 16, which is already step 1 of the loop below. A false result means
    // nothing was drawn, so the slower path can still snapshot the old picture.
    const bool fused = whole && (type == 31 || keep) &&
                       BlurBlendedForTransition(back, image, b, keep ? work : nullptr, keep ? 16 : 0);
    DrawingSurface* a = fused ? nullptr : SnapshotToTemporary(x, y, &area);
    if (!fused && (!a || !b)) {
        ReleaseTemporary(a);
        ReleaseTemporary(b);
        Finish(x, y);
        return;
    }
    if (!fused) {
        // The blur is taken from the old picture with a faint trace of the new one in it, not from
        // the old picture alone.
        a->BlitAlpha(x, y, image, &area, 15);
        BlurForTransition(a, b);
    }
    if (type == 31) {
        StartClock();
        for (DrawingSurface* from : {b, static_cast<DrawingSurface*>(image)})
            for (int32_t p = 0; p < 16; ++p) {
                // Sixteen patterns bring in the blurred picture, then sixteen more the new one, 32
                // steps in all.
                back->BlitPattern(x, y, from, &area, p);
                Show(&area);
                WaitStep();
            }
    } else if (fused || SnapshotToWork(x, y)) {
        // After a fused pass work already holds the old picture. Taking the snapshot again would
        // copy a back buffer that has the first blend in it, which is why fused is tested first.
        StartClock();
        // The back buffer holds the old picture until the first blend.
        const bool inPlace = x == area.left && y == area.top;
        for (int32_t i = 1; i <= 15; ++i) {
            // A fused pass has drawn step 1, so it is only presented here. Later steps restore the
            // old picture before blending the blur at 32, 48 and so on up to 240.
            if (i > 1 || !fused) {
                if (i > 1 || !inPlace)
                    back->Blit(x, y, work, &area);
                back->BlitAlpha(x, y, b, &area, uint32_t(16 * i));
            }
            Show(&area);
            WaitStep();
        }
        // Replaces the last blend, at 240, with the blurred picture itself, the base of the second
        // half.
        back->Blit(x, y, b, &area);
        Show(&area);
        for (int32_t i = 1; i <= 63; ++i) {
            back->Blit(x, y, b, &area);
            // Opacity climbs from 4 to 252 over 63 steps, and Finish then puts up the unblended
            // new picture.
            back->BlitAlpha(x, y, image, &area, uint32_t(4 * i));
            Show(&area);
            WaitStep();
        }
        Finish(x, y);
    } else {
        Finish(x, y);
    }
    ReleaseTemporary(a);
    ReleaseTemporary(b);
}

void Transition::SpinFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    const SpinKind& k = kSpins[type - 33];
    DrawingSurface* back = Back();
    stepInterval = 4;
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    StartClock();
    int32_t a = k.firstAngle;
    for (int32_t i = 1; i <= k.steps; ++i) {
        // Converts degrees to radians. For type 34 at step 2 the factor is 13, so the angle is 39
        // degrees, about 0.68.
        const float angle = float(a * (i + 1)) * 0.01745f;
        // Turns the kept old picture afresh at each step, so one rotation is not built on the
        // result of another.
        work->Rotate(back, angle, 0);
        back->BlitAlpha(x, y, image, &area, uint32_t(k.alphaStep * i));
        Show(&area);
        WaitStep();
        a += k.angleStep;
    }
    Finish(x, y);
}

void Transition::MosaicFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    const MosaicKind& k = kMosaics[type - 60];
    DrawingSurface* back = Back();
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    // A first mosaic of 2 over the whole screen is drawn in the pass that copies the old picture.
    const bool whole = raster::FastPaths() && raster::HasAvx2() && k.oldBlocks[0] == 2 &&
                       BlitCoversAll(back, x, y, &area) && back->GetWidth() == kScreenWidth &&
                       back->GetHeight() == kScreenHeight;
    DrawingSurface* old = whole ? CreateTemporary(true) : nullptr;
    // On success old holds the untouched picture and back already shows the blocks of 2, both from
    // one pass.
    const bool fused = old && (IsFamily16(back) ? MosaicPairsKeeping<uint16_t>(back, old)
                                                : MosaicPairsKeeping<uint32_t>(back, old));
    if (!fused) {
        ReleaseTemporary(old);
        // Back still holds the old picture here, because a failed fused attempt writes no pixels.
        old = SnapshotToTemporary(x, y, &area);
    }
    if (!old) {
        Finish(x, y);
        return;
    }
    stepInterval = k.oldInterval;
    StartClock();
    for (int32_t i = 0; i < k.oldCount; ++i) {
        // The fused pass has already drawn the first mosaic; running it again would average the
        // averages.
        if (i > 0 || !fused)
            back->Mosaic(k.oldBlocks[i], &screen, 1, 0, 0);
        Show(&area);
        WaitStep();
        // Puts the sharp old picture back after presenting, so the next, larger blocks are
        // averaged from full detail.
        back->Blit(x, y, old, &area);
    }
    back->Blit(x, y, image, &screen);
    stepInterval = k.newInterval;
    for (int32_t i = 0; i < k.newCount; ++i) {
        back->Mosaic(k.newBlocks[i], &screen, 1, kScreenWidth, kScreenHeight);
        Show(&area);
        WaitStep();
        // Restores the sharp new picture without presenting it, ready for the next, smaller
        // blocks.
        back->Blit(x, y, image, &area);
    }
    back->Blit(x, y, image, &area);
    // The last step presented was still a mosaic, of 8 for type 60 or 4 for type 61, so the sharp
    // picture needs this present to be seen.
    Show(&area);
    ReleaseTemporary(old);
}
