/*
 * Pins how blits are cut to the surfaces they touch, and what they return when little or nothing
 * is left. The broad check is brute force: random placements built from extreme and near-edge
 * numbers go through Blit or BlitMaskThreshold, and the destination is then compared with a
 * mapping computed backwards in 64 bits. The other tests fix single rules with numbers traced by
 * hand: clamping a rect, empty areas, refused surfaces, failed locks and saturated results. Lock
 * counters on the test surfaces show that a blit releases what it locked, also when it fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "RasterTestSurface.h"
#include "engine/RectClip.h"

namespace {

// Left and top are only raised to 0, right and bottom only lowered to the size. So {-5, -5, -1,
// -2} keeps its right of -1: raising that to 0 too would turn an inverted rect into an empty one,
// which blits report differently.
TEST(RasterRectTest, ClipRectClampsOnlyTowardTheSurface) {
    struct Case {
        Rect in;
        Rect out;
    };
    const Case cases[] = {
        {{-10, -10, 10, 10}, {0, 0, 10, 10}},
        {{2, 3, 50, 60}, {2, 3, 20, 15}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 20, 15}},
        // Inverted and off-surface rectangles stay so; the loops then do nothing.
        {{30, 40, 5, 6}, {30, 40, 5, 6}},
        {{-5, -5, -1, -2}, {0, 0, -1, -2}},
    };
    Guarded32 s(20, 15);
    for (const Case& c : cases) {
        Rect r = c.in;
        s.ClipRect(&r);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
        const Rect resolved = s.ResolveRect(&c.in);
        EXPECT_EQ(resolved.right, c.out.right);
    }
    // A null rect stands for the whole surface, here 20 x 15.
    const Rect whole = s.ResolveRect(nullptr);
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.top, 0);
    EXPECT_EQ(whole.right, 20);
    EXPECT_EQ(whole.bottom, 15);
}

// The clip steps keep the mapping source -> destination and only cut, so the written
// pixels are exactly the intersection of the placed source rectangle with all surfaces.
template <class G>
void CheckAgainstIntersection(std::mt19937& rng, bool masked) {
    using P = typename G::Pixel;
    // Small values land on and around the edges of the surfaces; the extremes make sums such as x
    // + width leave the 32-bit range.
    const int32_t values[] = {INT_MIN, INT_MIN + 1, -1000000000, -20, -7, -3, -1, 0, 1, 2, 3,
                              5,       7,           9,           20,  1000000000, INT_MAX - 1, INT_MAX};
    auto pick = [&]() { return values[rng() % (sizeof(values) / sizeof(values[0]))]; };
    // The three sizes differ in both directions, so a clip against the wrong surface, or with
    // width and height swapped, changes the written pixels.
    G dst(9, 7), src(6, 5), mask(5, 8);
    // Channels 1, 1, 1 in either format. Source pixels have blue 9 and top bits set, so a copied
    // pixel can't pass for an untouched one.
    const P before = P(sizeof(P) == 2 ? 0x0421 : 0x00010101);
    src.Paint([](int32_t x, int32_t y) { return sizeof(P) == 2 ? 0x8000u | Rgb555(x + 1, y + 1, 9) : 0xFF000000u | Xrgb(x + 1, y + 1, 9); });
    // The mask is uniform, so only its extent and offset can decide which pixels are written.
    mask.FillAll(P(sizeof(P) == 2 ? Rgb555(5, 9, 0) : Xrgb(5, 9, 0)));
    for (int iteration = 0; iteration < 4000; ++iteration) {
        dst.FillAll(before);
        const int32_t x = pick(), y = pick(), mx = pick(), my = pick();
        const bool whole = rng() % 6 == 0;
        // The corners are drawn independently, so many rects are inverted and must write nothing.
        const Rect r{pick(), pick(), pick(), pick()};
        const Rect* rp = whole ? nullptr : &r;
        SCOPED_TRACE(testing::Message() << "x " << x << " y " << y << " rect " << r.left << "," << r.top << ","
                                        << r.right << "," << r.bottom << (whole ? " (null)" : "") << " mask "
                                        << mx << "," << my);
        const EngineError e = masked ? dst.BlitMaskThreshold(x, y, &src, rp, &mask, mx, my, 0) : dst.Blit(x, y, &src, rp);
        ASSERT_TRUE(dst.GuardsIntact());
        const Rect sr = whole ? Rect{0, 0, 6, 5} : r;
        bool any = false;
        for (int32_t Y = 0; Y < 7; ++Y)
            for (int32_t X = 0; X < 9; ++X) {
                // Runs the mapping backwards, from destination to source. With x = -3 and left =
                // 2, destination column 0 shows source column 0 + 3 + 2 = 5, the last of 6. In 32
                // bits, X - x would overflow for x = INT_MIN.
                const int64_t sx = int64_t(X) - x + sr.left, sy = int64_t(Y) - y + sr.top;
                // For an inverted rect the lower bound lies at or above the upper one, so no pixel
                // counts as inside.
                bool inside = sx >= std::max<int64_t>(sr.left, 0) && sx < std::min<int64_t>(sr.right, 6) &&
                              sy >= std::max<int64_t>(sr.top, 0) && sy < std::min<int64_t>(sr.bottom, 5);
                if (masked) {
                    // The mask offset belongs to the placement (x, y), not to the rect's corner,
                    // so sr.left and sr.top take no part here.
                    const int64_t kx = int64_t(X) - x + mx, ky = int64_t(Y) - y + my;
                    inside = inside && kx >= 0 && kx < 5 && ky >= 0 && ky < 8;
                }
                any = any || inside;
                const P expected = inside ? src.At(int32_t(sx), int32_t(sy)) : before;
                ASSERT_EQ(dst.At(X, Y), expected) << "at " << X << "," << Y;
            }
        // Once a pixel is due, the call must report success. With none due, both 0 and 29 pass
        // here; ResultOfEmptyAreas pins which one applies.
        if (any) {
            ASSERT_EQ(e, 0);
        }
        ASSERT_TRUE(e == 0 || e == 29) << e;
        ASSERT_EQ(dst.locks, dst.unlocks);
        ASSERT_EQ(src.locks, src.unlocks);
    }
}

TEST(RasterClipTest, BlitWritesExactlyTheIntersection) {
    std::mt19937 rng(1234);
    CheckAgainstIntersection<Guarded16>(rng, false);
    // The generator runs on from the 16-bit pass, so the 32-bit family gets different placements.
    CheckAgainstIntersection<Guarded32>(rng, false);
}

TEST(RasterClipTest, MaskedBlitWritesExactlyTheIntersection) {
    std::mt19937 rng(99);
    CheckAgainstIntersection<Guarded16>(rng, true);
    CheckAgainstIntersection<Guarded32>(rng, true);
}

TEST(RasterClipTest, BlitOffsetLeftAndRight) {
    Guarded32 dst(30, 4), src(30, 4);
    src.Paint([](int32_t x, int32_t y) { return Xrgb(x, y, 1); });
    // Source columns 10 to 29 land on 0 to 19. The source has blue 1 throughout, so a 0 at column
    // 20 proves that nothing was written there.
    EXPECT_EQ(dst.Blit(-10, 0, &src, nullptr), 0);
    EXPECT_EQ(dst.At(0, 2), Xrgb(10, 2, 1));
    EXPECT_EQ(dst.At(19, 3), Xrgb(29, 3, 1));
    EXPECT_EQ(dst.At(20, 0), 0u);
    dst.FillAll(0);
    EXPECT_EQ(dst.Blit(10, 0, &src, nullptr), 0);
    EXPECT_EQ(dst.At(9, 0), 0u);
    EXPECT_EQ(dst.At(10, 1), Xrgb(0, 1, 1));
    EXPECT_EQ(dst.At(29, 1), Xrgb(19, 1, 1));
}

// 29 only when both extents end up negative; a single empty extent still locks.
TEST(RasterClipTest, ResultOfEmptyAreas) {
    struct Case {
        Rect source;
        EngineError result;
        int32_t locks;
    };
    const Case cases[] = {
        {{10, 10, 20, 20}, 29, 0}, // outside in both directions
        {{10, 0, 20, 3}, 0, 1},    // outside to the right only
        {{0, 10, 3, 20}, 0, 1},    // below only
        {{2, 2, 2, 2}, 0, 1},      // empty, not inverted
        {{3, 3, 1, 1}, 29, 0},     // inverted both ways
        {{3, 0, 1, 2}, 0, 1},      // inverted across only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.left << "," << c.source.top);
        // New surfaces for each case start the lock counters at zero. For {10, 10, 20, 20} the 6 x
        // 6 source cuts right and bottom to 6, so both extents are 6 - 10 = -4 and the result is
        // 29 without a lock.
        Guarded16 dst(8, 8), src(6, 6);
        src.FillAll(0x1234);
        EXPECT_EQ(dst.Blit(0, 0, &src, &c.source), c.result);
        EXPECT_EQ(dst.locks, c.locks);
        EXPECT_EQ(dst.unlocks, c.locks);
        EXPECT_EQ(dst.Pixels(), std::vector<uint16_t>(64, 0));
    }
}

TEST(RasterClipTest, BadSurfacesAndFailedLocks) {
    Guarded32 dst(4, 4), src(4, 4), mask(4, 4);
    Guarded16 other(4, 4);
    EXPECT_EQ(dst.Blit(0, 0, nullptr, nullptr), 3);
    EXPECT_EQ(dst.BlitMasked(0, 0, &src, nullptr, nullptr, 0, 0), 3);
    EXPECT_EQ(dst.BlitMasked(0, 0, nullptr, nullptr, &mask, 0, 0), 3);
    // A surface of the other family would be read with the wrong pixel size.
    EXPECT_EQ(dst.Blit(0, 0, &other, nullptr), 27);
    EXPECT_EQ(dst.BlitMasked(0, 0, &src, nullptr, &other, 0, 0), 27);
    EXPECT_EQ(other.Blit(0, 0, &src, nullptr), 27);
    // Null and mismatched surfaces are refused before anything is locked, so there is nothing to
    // undo.
    EXPECT_EQ(dst.locks + src.locks + mask.locks + other.locks, 0);

    src.FillAll(7);
    // A failing mask lock must still release the surfaces locked before it. The counters are
    // compared with each other and not with a fixed number, which leaves the locking order open.
    mask.failLock = true;
    EXPECT_EQ(dst.BlitMasked(0, 0, &src, nullptr, &mask, 0, 0), 26);
    EXPECT_EQ(dst.locks, dst.unlocks);
    EXPECT_EQ(src.locks, src.unlocks);
    src.failLock = true;
    EXPECT_EQ(dst.Blit(0, 0, &src, nullptr), 26);
    EXPECT_EQ(dst.locks, dst.unlocks);
    dst.failLock = true;
    src.failLock = false;
    EXPECT_EQ(dst.Blit(0, 0, &src, nullptr), 26);
    EXPECT_EQ(src.locks, src.unlocks);
    // The source holds 7, so zeros here prove that none of the three failed blits wrote a pixel.
    EXPECT_EQ(dst.Pixels(), std::vector<uint32_t>(16, 0));
}

TEST(RasterClipTest, StaticClipHelpersSaturateExtremeValues) {
    Guarded32 dst(10, 10), src(10, 10), mask(10, 10);
    // Raising top from INT_MIN to 0 adds 2^31 to y, giving 4294967295. Wrapped to 32 bits that
    // would be -1, a place just beside the surface, instead of one far below it.
    int32_t x = INT_MIN, y = INT_MAX;
    Rect r{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
    DrawingSurface::ClipBlit(&x, &y, &r, &src, &dst);
    // 64-bit steps: left and y pass 2^31, bottom falls below -2^31; stored saturated.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, INT_MAX);
    EXPECT_EQ(r.left, INT_MAX);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, INT_MIN);
    int32_t mx = -3, my = 2;
    x = -2;
    y = 1;
    r = Rect{0, 0, 10, 10};
    // After both cuts 7 columns remain, from 3 to 10. They start at x = 1 and mask x = 0 and fit
    // both 10-pixel widths, so right stays 10.
    DrawingSurface::ClipMaskedBlit(&x, &y, &r, &src, &dst, &mx, &my, &mask);
    // x < 0 moves left and mask x by 2; mask x still < 0 moves left and x by 1 more.
    EXPECT_EQ(x, 1);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 8); // mask y 2 + 8 rows reaches the mask's height
    EXPECT_EQ(y, 1);
}

} // namespace
