// Effects that replace the picture region by region on the fixed 800 x 600 screen:
// interlaced lines, random tiles, stripes, splits, soft-edged wipes, the column wipe, band
// fades and slides.
#include <algorithm>
#include <cstdint>
#include <new>

#include "app/AppContext.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "platform/Clock.h"
#include "platform/Random.h"

using namespace transition_pixels;

namespace {

// The loops below use these bounds for surfaces of any size, so locked access needs CoversScreen
// to have passed on all three surfaces first.
constexpr int32_t W = kScreenWidth;
constexpr int32_t H = kScreenHeight;

// A band still wholly above the screen comes out empty: {0, -32, 800, 0} becomes {0, 0, 800, 0}.
Rect ClipToScreen(Rect r) {
    return Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, W), std::min(r.bottom, H)};
}

// The band of the soft wipes per family: width, weight maximum and shift.
struct SoftBand {
    int32_t width;
    // Equals width − 1, so line k of the band can use k itself as the old picture's weight: 0 at
    // the new picture's edge, max at the far edge. The shift divides by max + 1, so even full
    // weight rounds down (255 · 255 >> 8 = 254), and a wipe has to end with an exact copy.
    uint32_t max;
    uint32_t shift;
    uint32_t diagonalSpeed;  // columns per 2000 ms of the diagonal wipe
};
// The diagonal speed is 800 + 600 + band width. At 2000 ms the 16-bit front is at w = 1432, and on
// the bottom row at 1432 − 599 = 833, past the right edge.
constexpr SoftBand kBand16{32, 31, 5, 1432};
constexpr SoftBand kBand32{256, 255, 8, 1656};

template <class F>
void DiagonalFrame(Surface* back, Surface* old, Surface* fresh, const SoftBand& band, int64_t w, int64_t previous) {
    using P = typename F::Pixel;
    // The locks end with this function, so the surfaces are unlocked again before the caller
    // presents. If one lock fails, the frame is left undrawn.
    Locked<P> b(back), o(old), n(fresh);
    if (!b || !o || !n)
        return;
    for (int32_t r = 0; r < H; ++r) {
        P* bRow = b.Row(r);
        const P* oRow = o.Row(r);
        const P* nRow = n.Row(r);
        // The front f moves one column left per row, which makes the edge diagonal. Columns from
        // the last frame's front up to f are copied plainly, overwriting the blend left there.
        // With w = 100, previous = 60 and row 10, columns 50 to 89 are copied and the band starts
        // at 90. `previous` must be the w of the frame drawn before, or blended columns would
        // remain.
        const int64_t f = w - r;
        const int64_t from = std::max<int64_t>(f - (w - previous), 0), to = std::min<int64_t>(f, W);
        for (int64_t c = from; c < to; ++c) bRow[c] = nRow[c];
        // Clips the band to the row: f = −10 starts at k = 10, which is column 0, and f >= 800
        // leaves nothing to blend. The blend reads the snapshot, not back, because back already
        // holds the blend of earlier frames.
        const int64_t k0 = std::max<int64_t>(0, -f), k1 = std::min<int64_t>(band.width, W - f);
        for (int64_t k = k0; k < k1; ++k)
            bRow[f + k] = Weigh<F>(oRow[f + k], nRow[f + k], uint32_t(k), band.max, band.shift);
    }
}

// One step of the soft wipes: the band lines i .. i + width − 1 that lie on the screen.
template <class F>
void SoftStep(Surface* back, Surface* old, Surface* fresh, const SoftBand& band, int32_t i, bool rows) {
    using P = typename F::Pixel;
    // Same locking rule as in DiagonalFrame: released on return, and a failed lock skips the step.
    Locked<P> b(back), o(old), n(fresh);
    if (!b || !o || !n)
        return;
    if (rows) {
        // Starting at −i skips lines above the screen, so the first step, i = −width, draws
        // nothing. A row is blended again on each step while the band passes, with a smaller k
        // each time, and so moves towards the new picture.
        for (int32_t k = std::max(0, -i); k < band.width && i + k < H; ++k) {
            const int32_t j = i + k;
            P* bRow = b.Row(j);
            const P* oRow = o.Row(j);
            const P* nRow = n.Row(j);
            for (int32_t c = 0; c < W; ++c) bRow[c] = Weigh<F>(oRow[c], nRow[c], uint32_t(k), band.max, band.shift);
        }
        return;
    }
    // The column range is the same for each row, so it is clipped once here.
    const int32_t k0 = std::max(0, -i), k1 = std::min(band.width, W - i);
    for (int32_t r = 0; r < H; ++r) {
        P* bRow = b.Row(r);
        const P* oRow = o.Row(r);
        const P* nRow = n.Row(r);
        for (int32_t k = k0; k < k1; ++k)
            bRow[i + k] = Weigh<F>(oRow[i + k], nRow[i + k], uint32_t(k), band.max, band.shift);
    }
}

struct BandFadeKind {
    bool rows;
    // Delay between neighbouring bands, in steps. A smaller value makes more bands run at the same
    // time.
    int32_t startStep;    // start_j = startStep · j
    int32_t endBase;      // end_j = endBase + startStep · j
    // The counter is already 2 at a band's first line, so 16 gives alpha 32 there and reaches the
    // cap at the fifteenth line (16 · 16 = 256, used as 255).
    int32_t alphaStep;    // alpha = alphaStep · counter
    int32_t steps;
    // True presents each line as soon as it is blended; false presents the whole area once per
    // step.
    bool presentEachLine;
};

constexpr BandFadeKind kBandFades[] = {
    {true, 2, 15, 16, 108, false},   // 80
    {false, 2, 20, 13, 118, false},  // 81
    {true, 1, 15, 16, 69, true},     // 82
    {false, 1, 20, 13, 80, true},    // 83
};
// Rows need 40 bands of 15 lines plus the extra one that BandFade sets up for the top. Columns
// need 41 because bands move left: the last starts at 819 and enters the screen at column 799.
constexpr int32_t kBandCount = 41;

// Steps of the slides down, up, right and left (84 to 87).
constexpr int32_t kSlideSteps[] = {30, 30, 40, 41};

}  // namespace

void Transition::Interlace(int32_t, int32_t, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    // Type 40 draws rows; the other types sent here draw columns.
    const bool rows = type == 40;
    stepInterval = 30;
    StartClock();
    // Pass p draws lines p, p + 20, p + 40 and so on. After 20 passes each line has been replaced
    // once, so no closing copy is needed.
    for (int32_t p = 0; p < 20; ++p) {
        if (rows) {
            for (int32_t r = p; r < H; r += 20) {
                const Rect line{0, r, W, r + 1};
                back->Blit(0, r, image, &line);
            }
        } else {
            for (int32_t c = p; c < W; c += 20) {
                const Rect line{c, 0, c + 1, H};
                back->Blit(c, 0, image, &line);
            }
        }
        Show(&area);
        WaitStep();
    }
}

void Transition::RandomTiles(int32_t, int32_t, const TransitionParams*, const Rect*) {
    constexpr int32_t kTiles = 320;
    DrawingSurface* back = Back();
    int32_t* order = new (std::nothrow) int32_t[kTiles];
    if (!order)
        FailAllocation();
    for (int32_t t = 0; t < kTiles; ++t) order[t] = t;
    // Swapping keeps `order` a permutation, so each rank from 0 to 319 belongs to exactly one
    // tile.
    for (int32_t s = 0; s < 1000; ++s) {
        const int32_t a = platform::Rand() % kTiles;
        const int32_t b = platform::Rand() % kTiles;
        std::swap(order[a], order[b]);
    }
    stepInterval = 30;
    StartClock();
    for (int32_t v = 0; v < kTiles; ++v) {
        for (int32_t t = 0; t < kTiles; ++t) {
            // Rank is the tile's turn. Each v draws a window of ten ranks, so at the first present
            // (v = 9) ranks 0 to 18 are drawn, and ten more are added per present after that.
            if (order[t] < v || order[t] > v + 9)
                continue;
            // Tiles are numbered row by row, 20 to a row: tile 45 is at column 5, row 2, so l =
            // 200 and u = 80.
            const int32_t l = (t % 20) * 40, u = (t / 20) * 40;
            const Rect tile{l, u, l + 40, u + 40};
            back->Blit(l, u, image, &tile);
        }
        if (v % 10 == 9) {
            Show(&area);
            WaitStep();
        }
    }
    delete[] order;
}

void Transition::Stripes(int32_t, int32_t, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 10;
    StartClock();
    for (int32_t k = 0; k <= 50; ++k) {
        // The two sets interlock: u takes columns 0, 16 .. 784 going right, r takes 792, 776 .. 8
        // going left, each 8 wide. The screen is complete at k = 49; at k = 50 both stripes lie
        // outside it (800 and −8).
        const int32_t u = 16 * k, r = 792 - 16 * k;
        const Rect left{u, 0, u + 8, H}, right{r, 0, r + 8, H};
        back->Blit(u, 0, image, &left);
        back->Blit(r, 0, image, &right);
        Show(&area);
        WaitStep();
    }
}

void Transition::CentreSplit(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 30;
    // The halves are redrawn from this snapshot because back is overwritten at each step. Without
    // it the animation is skipped and only the final copy is shown.
    DrawingSurface* old = SnapshotToTemporary(x, y, &area);
    if (old) {
        StartClock();
        for (int32_t k = 0; k < 20; ++k) {
            // Each half moves outwards by u and loses u columns at its outer edge, while the new
            // picture shows in place in the gap. At u = 100 the gap is columns 300 to 499. The
            // loop stops at u = 380, so the copy after it uncovers the rest.
            const int32_t u = 20 * k, n = 400 - u;
            const Rect leftHalf{u, 0, 400, H}, rightHalf{400, 0, W - u, H}, opening{n, 0, 400 + u, H};
            back->Blit(0, 0, old, &leftHalf);
            back->Blit(400 + u, 0, old, &rightHalf);
            back->Blit(n, 0, image, &opening);
            Show(&area);
            WaitStep();
        }
    }
    back->Blit(x, y, image, &area);
    Show(&area);
    ReleaseTemporary(old);
}

void Transition::BandedSplit(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 30;
    DrawingSurface* old = SnapshotToTemporary(x, y, &area);
    if (old) {
        StartClock();
        for (int32_t m = 0; m < 40; ++m) {
            for (int32_t b = 0; b < 5; ++b) {
                // Each band starts four steps after the one above it. Band 4 opens from m = 16 and
                // is fully open (s = 400) at m = 36. Outside 0 to 400 a band is left alone: it is
                // either still the old picture or already the new one.
                const int32_t s = 20 * m - 80 * b, top = 120 * b, bottom = top + 120;
                if (s < 0 || s > 400)
                    continue;
                const Rect leftHalf{s, top, 400, bottom}, rightHalf{400, top, W - s, bottom},
                    opening{400 - s, top, 400 + s, bottom};
                back->Blit(0, top, old, &leftHalf);
                back->Blit(400 + s, top, old, &rightHalf);
                back->Blit(400 - s, top, image, &opening);
            }
            Show(&area);
            WaitStep();
        }
    }
    back->Blit(x, y, image, &area);
    Show(&area);
    ReleaseTemporary(old);
}

void Transition::DiagonalWipe(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    // The order matters: work is filled by the snapshot, so its size and format can be checked
    // only afterwards.
    if (!CoversScreen(image, back) || !CoversScreen(back, back) || !SnapshotToWork(x, y) ||
        !CoversScreen(work, back)) {
        Finish(x, y);
        return;
    }
    const bool family16 = IsFamily16(back);
    const SoftBand& band = family16 ? kBand16 : kBand32;
    // Paced by the clock alone: no waits, no music service, no messages.
    const uint32_t start = platform::TimeGetTime();
    // Low enough that the first frame copies from column 0 on each row, whatever w is by then.
    int64_t previous = -999;
    for (;;) {
        // Unsigned subtraction stays right when the millisecond clock wraps.
        const uint32_t elapsed = platform::TimeGetTime() - start;
        const int64_t w = int64_t(uint64_t(elapsed) * band.diagonalSpeed / 2000);
        if (family16)
            DiagonalFrame<raster::Rgb555>(back, work, image, band, w, previous);
        else
            DiagonalFrame<raster::Xrgb32>(back, work, image, band, w, previous);
        previous = w;
        Show(&area);
        // Tests the time this frame was drawn with, not a new reading, so the last frame has the
        // front past the bottom right corner.
        if (elapsed >= 2000)
            break;
    }
    Finish(x, y);
}

void Transition::SoftWipe(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    if (!CoversScreen(image, back) || !CoversScreen(back, back) || !SnapshotToWork(x, y) ||
        !CoversScreen(work, back)) {
        Finish(x, y);
        return;
    }
    const bool rows = type == 47;
    const bool family16 = IsFamily16(back);
    const SoftBand& band = family16 ? kBand16 : kBand32;
    // The 16-bit forms go one line at a time as fast as they draw; the 32-bit forms step
    // by 8 rows or 16 columns every 30 ms.
    const int32_t first = -band.width;
    const int32_t stride = family16 ? 1 : rows ? 8 : 16;
    // The rows of the 32-bit form end exactly on 592 (−256 + 106 · 8); its columns end on 784, the
    // last multiple of 16 below 800.
    const int32_t last = family16 ? (rows ? H - 1 : W - 1) : (rows ? 592 : W - 1);
    if (!family16) {
        stepInterval = 30;
        StartClock();
    }
    Rect shown = rows ? Rect{0, 0, W, band.width} : Rect{0, 0, band.width, H};
    for (int32_t i = first; i <= last; i += stride) {
        if (family16)
            SoftStep<raster::Rgb555>(back, work, image, band, i, rows);
        else
            SoftStep<raster::Xrgb32>(back, work, image, band, i, rows);
        // The band of the step before.
        const Rect clipped = ClipToScreen(shown);
        Show(&clipped);
        // Kept for the next pass, which presents it after drawing one stride further on. By then
        // the lines the band has left behind have had their last blend. The loop does not present
        // the last band itself.
        shown = rows ? Rect{0, i, W, i + band.width} : Rect{i, 0, i + band.width, H};
        if (!family16)
            WaitStep();
    }
    Finish(x, y);
}

void Transition::ColumnWipe(int32_t, int32_t, const TransitionParams*, const Rect*) {
    DrawingSurface* back = Back();
    stepInterval = 10;
    StartClock();
    // Goes from right to left in 40 columns that cover the screen, presenting just the column that
    // changed.
    for (int32_t c = 780; c >= 0; c -= 20) {
        const Rect column{c, 0, c + 20, H};
        back->Blit(c, 0, image, &column);
        Show(&column);
        WaitStep();
    }
}

void Transition::BandFade(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    // The type must be 80 to 83, as it indexes the table directly.
    const BandFadeKind& k = kBandFades[type - 80];
    DrawingSurface* back = Back();
    int32_t position[kBandCount], counter[kBandCount], startStep[kBandCount], endStep[kBandCount];
    for (int32_t j = 0; j < kBandCount; ++j) {
        position[j] = k.rows ? 15 * j - 1 : 19 + 20 * j;
        counter[j] = 1;
        startStep[j] = k.startStep * j;
        endStep[j] = k.endBase + k.startStep * j;
    }
    if (k.rows) {
        // The last row band starts above the screen and runs first.
        position[kBandCount - 1] = -1;
        startStep[kBandCount - 1] = -15;
        endStep[kBandCount - 1] = 0;
    }
    // Lets a band run on across its neighbour's lines at full alpha. In type 80, band 0 fades rows
    // 0 to 14 and then sets rows 15 to 29, which band 1 had blended only in part.
    const int32_t tail = k.rows ? 15 : 20;
    stepInterval = 10;
    StartClock();
    for (int32_t step = 0; step < k.steps; ++step) {
        for (int32_t j = 0; j < kBandCount; ++j) {
            if (step <= startStep[j] || step > endStep[j] + tail)
                continue;
            // Position and counter advance before drawing, even while the line is off the screen,
            // so the fade keeps in step with the movement.
            position[j] += k.rows ? 1 : -1;
            ++counter[j];
            const int32_t p = position[j];
            if (p < 0)
                continue;
            const int32_t a = k.alphaStep * counter[j];
            const uint32_t alpha = a >= 256 ? 255u : uint32_t(a);
            const Rect line = k.rows ? Rect{0, p, W, p + 1} : Rect{p, 0, p + 1, H};
            back->BlitAlpha(line.left, line.top, image, &line, alpha);
            if (k.presentEachLine) {
                const Rect clipped = ClipToScreen(line);
                Show(&clipped);
            }
        }
        if (!k.presentEachLine)
            Show(&area);
        WaitStep();
    }
    // The top rows (and one column of 81) are never blended at full alpha; the run ends on
    // the new picture all the same.
    back->Blit(x, y, image, &area);
    Show(&area);
}

void Transition::Slide(int32_t x, int32_t y, const TransitionParams*, const Rect*) {
    // The type must be 84 to 87. Only 87 has the extra step that reaches the full offset (d =
    // 800); the others stop 20 pixels short and the closing copy finishes them.
    const int32_t steps = kSlideSteps[type - 84];
    DrawingSurface* back = Back();
    stepInterval = 20;
    DrawingSurface* old = SnapshotToTemporary(x, y, &area);
    if (old) {
        StartClock();
        for (int32_t s = 0; s < steps; ++s) {
            const int32_t d = 20 * s;
            switch (type) {
            case 84: {
                // The old picture moves down by d and the new one's bottom d rows follow it in
                // from the top. The other cases do the same from their own edge; at d = 0 the new
                // part is empty.
                const Rect o{0, 0, W, H - d}, n{0, H - d, W, H};
                back->Blit(0, d, old, &o);
                back->Blit(0, 0, image, &n);
                break;
            }
            case 85: {
                const Rect o{0, d, W, H}, n{0, 0, W, d};
                back->Blit(0, 0, old, &o);
                back->Blit(0, H - d, image, &n);
                break;
            }
            case 86: {
                const Rect o{0, 0, W - d, H}, n{W - d, 0, W, H};
                back->Blit(d, 0, old, &o);
                back->Blit(0, 0, image, &n);
                break;
            }
            default: {
                const Rect o{d, 0, W, H}, n{0, 0, d, H};
                back->Blit(0, 0, old, &o);
                back->Blit(W - d, 0, image, &n);
                break;
            }
            }
            Show(&area);
            WaitStep();
        }
    }
    back->Blit(x, y, image, &area);
    Show(&area);
    ReleaseTemporary(old);
}
