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

using namespace transition_pixels;

namespace {

struct CrossFadeKind {
    int32_t steps;
    int32_t alphaStep;
    int32_t interval;
    bool presentsDest;
};

constexpr CrossFadeKind kCrossFades[] = {
    {4, 64, 100, false},   // 20
    {8, 32, 100, true},    // 21
    {16, 16, 100, true},   // 22
    {32, 8, 100, true},    // 23
    {4, 64, 10, false},    // 24
};

struct SpinKind {
    int32_t steps;
    int32_t firstAngle;  // degrees per (i + 1) at step 1
    int32_t angleStep;
    int32_t alphaStep;
};

constexpr SpinKind kSpins[] = {
    {15, -10, -3, 16},  // 33
    {15, 10, 3, 16},    // 34
    {31, -10, -2, 8},   // 35
    {31, 10, 2, 8},     // 36
};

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

constexpr uint32_t kBlendAlphas[] = {64, 128, 192};  // 25, 26, 27

// The blur of the fades 30 and 31: every second pixel of a window reaching five pixels
// back and four forward (fewer at the edges), the mean rounded up.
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

// The same blur as sums that split by parity: a pixel's samples along a line are the
// pixels 5, 3 and 1 back and 1 and 3 forward (from 0 in steps of 2 near the start), so
// the window is separable. Channels are widened to four 16-bit lanes a pixel (blue,
// green, red, 0); a sum is at most 25 * 255 + 24 and floor(x / c) for c <= 25 is
// (x * ceil(2^19 / c)) >> 19 within 32 bits.
constexpr int32_t kLanes = 4;

// Samples of position p on a line of n: the first and how many.
inline int32_t SampleStart(int32_t p) { return p >= 5 ? p - 5 : 0; }
inline int32_t SampleCount(int32_t p, int32_t n) {
    const int32_t first = SampleStart(p), end = std::min(p + 5, n);
    return (end - first + 1) / 2;
}

// out = the sums of every pixel's sample columns, lane by lane.
__attribute__((target_clones("avx2", "default"))) void SumColumns(const uint16_t* in, uint16_t* out, int32_t w) {
    auto edge = [&](int32_t p) {
        for (int32_t l = 0; l < kLanes; ++l) {
            uint16_t sum = 0;
            for (int32_t q = SampleStart(p), k = SampleCount(p, w); k > 0; q += 2, --k) sum = uint16_t(sum + in[q * kLanes + l]);
            out[p * kLanes + l] = sum;
        }
    };
    const int32_t first = std::min(5, w), last = std::max(first, w - 3);  // [first, last): all five inside
    for (int32_t p = 0; p < first; ++p) edge(p);
    for (int64_t l = int64_t(first) * kLanes; l < int64_t(last) * kLanes; ++l)
        out[l] = uint16_t(in[l - 20] + in[l - 12] + in[l - 4] + in[l + 4] + in[l + 12]);
    for (int32_t p = last; p < w; ++p) edge(p);
}

// out = ceil(sum / c) of `count` rows, lane by lane, with c = columns(p) * divisorRows
// (the rows may hold sums of several rows already); the interior columns [5, w - 3)
// share c = 5 * divisorRows.
__attribute__((target_clones("avx2", "default"))) void MeanOfRows(const uint16_t* const* __restrict rows, int32_t count,
                                                                    int32_t divisorRows, int32_t w,
                                                                    uint16_t* __restrict out) {
    auto mean = [](uint32_t sum, uint32_t c) { return uint16_t(((sum + c - 1) * (((1u << 19) + c - 1) / c)) >> 19); };
    auto edge = [&](int32_t p) {
        const uint32_t c = uint32_t(SampleCount(p, w) * divisorRows);
        for (int32_t l = p * kLanes; l < (p + 1) * kLanes; ++l) {
            uint32_t sum = 0;
            for (int32_t k = 0; k < count; ++k) sum += rows[k][l];
            out[l] = mean(sum, c);
        }
    };
    const int32_t lo = std::min(5, w), hi = std::max(lo, w - 3);
    for (int32_t p = 0; p < lo; ++p) edge(p);
    const uint32_t c = uint32_t(5 * divisorRows), add = c - 1, factor = ((1u << 19) + c - 1) / c;
    const int64_t begin = int64_t(lo) * kLanes, end = int64_t(hi) * kLanes;
    // floor(x / 25) = (x * 41944) >> 20 for x < 43690: a multiply-high and a shift.
    auto div25 = [](uint16_t sum) { return uint16_t(uint16_t((uint32_t(sum) * 41944u) >> 16) >> 4); };
    if (divisorRows == 5 && count == 1) {
        const uint16_t* r0 = rows[0];
        for (int64_t l = begin; l < end; ++l) out[l] = div25(uint16_t(r0[l] + 24));
    } else if (divisorRows == 5 && count == 5) {
        const uint16_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4];
        for (int64_t l = begin; l < end; ++l) out[l] = div25(uint16_t(r0[l] + r1[l] + r2[l] + r3[l] + r4[l] + 24));
    } else {
        for (int64_t l = begin; l < end; ++l) {
            uint32_t sum = 0;
            for (int32_t k = 0; k < count; ++k) sum += rows[k][l];
            out[l] = uint16_t(((sum + add) * factor) >> 19);
        }
    }
    for (int32_t p = hi; p < w; ++p) edge(p);
}

// The running sum of five rows two apart moved down two rows: sum += in - out. Lanes
// wrap, but every true sum fits.
__attribute__((target_clones("avx2", "default"))) void SlideSum(uint16_t* __restrict sum, const uint16_t* __restrict out,
                                                                  const uint16_t* __restrict in, size_t n) {
    for (size_t l = 0; l < n; ++l) sum[l] = uint16_t(sum[l] - out[l] + in[l]);
}

__attribute__((target_clones("avx2", "default"))) void SumFive(uint16_t* __restrict sum, const uint16_t* const* rows,
                                                                 size_t n) {
    const uint16_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4];
    for (size_t l = 0; l < n; ++l) sum[l] = uint16_t(r0[l] + r1[l] + r2[l] + r3[l] + r4[l]);
}

// Pixels to lanes and back. The 32-bit family widens its bytes as they lie; the top
// byte's lane is summed, then cleared.
__attribute__((target_clones("avx2", "default"))) void WidenRow(const uint32_t* row, int32_t w, uint16_t* lanes) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(row);
    for (int64_t i = 0; i < int64_t(w) * kLanes; ++i) lanes[i] = bytes[i];
}

// A pixel's four lanes as one 64-bit word, so the loops run as vectors.
__attribute__((target_clones("avx2", "default"))) void WidenRow(const uint16_t* __restrict row, int32_t w,
                                                                  uint16_t* __restrict lanes) {
    for (int32_t x = 0; x < w; ++x) {
        const uint64_t p = row[x];
        const uint64_t v = (p & 31u) | ((p >> 5) & 31u) << 16 | ((p >> 10) & 31u) << 32;
        std::memcpy(lanes + x * kLanes, &v, sizeof v);
    }
}

// Byte by byte as the lanes lie (a pack), then the top byte cleared.
__attribute__((target_clones("avx2", "default"))) void NarrowRow(const uint16_t* __restrict lanes, int32_t w,
                                                                   uint32_t* __restrict row) {
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    for (int64_t i = 0; i < int64_t(w) * kLanes; ++i) bytes[i] = uint8_t(lanes[i]);
    for (int32_t x = 0; x < w; ++x) row[x] &= 0xFFFFFFu;
}

// Every lane holds a mean of five-bit values (at most 31), so shifts alone place them.
__attribute__((target_clones("avx2", "default"))) void NarrowRow(const uint16_t* __restrict lanes, int32_t w,
                                                                   uint16_t* __restrict row) {
    for (int32_t x = 0; x < w; ++x) {
        uint64_t v;
        std::memcpy(&v, lanes + x * kLanes, sizeof v);
        row[x] = uint16_t(v | v >> 11 | v >> 22);
    }
}

template <class F>
void BlurSeparable(const Locked<typename F::Pixel>& a, const Locked<typename F::Pixel>& b, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0)
        return;
    const size_t n = size_t(w) * kLanes;
    // The column sums of the last rows, in a ring: an output row reads rows up to 4
    // below and 5 above it. Kept between blurs (the window thread alone blurs).
    constexpr int32_t kRing = 16;
    static std::vector<uint16_t> wide, ring, down;
    wide.resize(n);
    down.resize(n);
    ring.resize(n * kRing);
    // The five-row sums of each row parity, slid down two rows at a time; the first row
    // each holds.
    static std::vector<uint16_t> five;
    five.resize(2 * n);
    int32_t fiveFrom[2] = {INT32_MIN, INT32_MIN};
    auto at = [&](int32_t row) { return &ring[size_t(row % kRing) * n]; };
    int32_t summed = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (; summed < std::min(y + 5, h); ++summed) {
            WidenRow(a.Row(summed), w, wide.data());
            SumColumns(wide.data(), at(summed), w);
        }
        const uint16_t* rows[5];
        const int32_t count = SampleCount(y, h), from = SampleStart(y);
        for (int32_t k = 0; k < count; ++k) rows[k] = at(from + 2 * k);
        if (count == 5) {
            uint16_t* sum = &five[size_t(y & 1) * n];
            if (fiveFrom[y & 1] == from - 2)
                SlideSum(sum, at(from - 2), rows[4], n);
            else
                SumFive(sum, rows, n);
            fiveFrom[y & 1] = from;
            const uint16_t* one[1] = {sum};
            MeanOfRows(one, 1, 5, w, down.data());
        } else {
            fiveFrom[y & 1] = INT32_MIN;
            MeanOfRows(rows, count, count, w, down.data());
        }
        NarrowRow(down.data(), w, b.Row(y));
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
        BlurSeparable<F>(a, b, w, h);
    else
        BlurWindow<F>(a, b, w, h);
}

}  // namespace

void BlurForTransition(Surface* from, Surface* to) {
    if (IsFamily16(from))
        BlurBetween<raster::Rgb555>(from, to);
    else
        BlurBetween<raster::Xrgb32>(from, to);
}

void Transition::Dissolve(int32_t x, int32_t y, const TransitionParams*, const Rect* dest) {
    DrawingSurface* back = Back();
    const int32_t steps = type == 10 ? 4 : type == 11 ? 8 : 16;
    const int32_t perStep = 16 / steps;
    const Rect* shown = type == 12 && dest ? dest : &area;
    stepInterval = 100;
    StartClock();
    for (int32_t s = 0; s < steps; ++s) {
        for (int32_t q = 0; q < perStep; ++q) back->BlitPattern(x, y, image, &area, s * perStep + q);
        Show(shown);
        WaitStep();
    }
}

void Transition::CrossFade(int32_t x, int32_t y, const TransitionParams*, const Rect* dest) {
    const CrossFadeKind& k = kCrossFades[type - 20];
    DrawingSurface* back = Back();
    stepInterval = k.interval;
    if (!SnapshotToWork(x, y)) {
        Finish(x, y);
        return;
    }
    const Rect* shown = k.presentsDest && dest ? dest : &area;
    StartClock();
    for (int32_t i = 1; i < k.steps; ++i) {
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
    work->Destroy();
}

void Transition::BlurFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 100;
    DrawingSurface* a = SnapshotToTemporary(x, y, &area);
    DrawingSurface* b = CreateTemporary();  // the blur writes every pixel
    if (!a || !b) {
        ReleaseTemporary(a);
        ReleaseTemporary(b);
        Finish(x, y);
        return;
    }
    a->BlitAlpha(x, y, image, &area, 15);
    BlurForTransition(a, b);
    if (type == 31) {
        StartClock();
        for (DrawingSurface* from : {b, static_cast<DrawingSurface*>(image)})
            for (int32_t p = 0; p < 16; ++p) {
                back->BlitPattern(x, y, from, &area, p);
                Show(&area);
                WaitStep();
            }
    } else if (SnapshotToWork(x, y)) {
        StartClock();
        // The back buffer holds the old picture until the first blend.
        const bool inPlace = x == area.left && y == area.top;
        for (int32_t i = 1; i <= 15; ++i) {
            if (i > 1 || !inPlace)
                back->Blit(x, y, work, &area);
            back->BlitAlpha(x, y, b, &area, uint32_t(16 * i));
            Show(&area);
            WaitStep();
        }
        back->Blit(x, y, b, &area);
        Show(&area);
        for (int32_t i = 1; i <= 63; ++i) {
            back->Blit(x, y, b, &area);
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
        const float angle = float(a * (i + 1)) * 0.01745f;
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
    DrawingSurface* old = SnapshotToTemporary(x, y, &area);
    if (!old) {
        Finish(x, y);
        return;
    }
    stepInterval = k.oldInterval;
    StartClock();
    for (int32_t i = 0; i < k.oldCount; ++i) {
        back->Mosaic(k.oldBlocks[i], &screen, 1, 0, 0);
        Show(&area);
        WaitStep();
        back->Blit(x, y, old, &area);
    }
    back->Blit(x, y, image, &screen);
    stepInterval = k.newInterval;
    for (int32_t i = 0; i < k.newCount; ++i) {
        back->Mosaic(k.newBlocks[i], &screen, 1, kScreenWidth, kScreenHeight);
        Show(&area);
        WaitStep();
        back->Blit(x, y, image, &area);
    }
    back->Blit(x, y, image, &area);
    Show(&area);
    ReleaseTemporary(old);
}
