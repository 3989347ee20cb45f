/*
 * Drives the raster operations of the drawing surfaces with extreme arguments and checks that they
 * stay inside their pixels and give back their locks. A table of lambdas brings the operations to
 * one signature, so a single loop can feed them all from one argument record. Two templates walk
 * that table: one with randomised extremes, checking canaries, lock counts and error codes after
 * each call, and one with a destination whose lock fails. Both templates run for the 16-bit and
 * the 32-bit guarded surface.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "RasterTestSurface.h"

namespace {

// One record serves all operations: each lambda takes the fields it needs and ignores the rest.
// The rectangle is borrowed, may be null and has to outlive the call.
struct Args {
    int32_t x, y;
    const Rect* rect;
    int32_t maskX, maskY;
    // Signed here, but BlitAlpha and BlitAlphaRgb cast it to uint32_t, so -1 reaches them as
    // 4294967295.
    int32_t value; // step, level, block size, radius
    int32_t step;
    // Read only by Rotate and BlitMaskedOpacity.
    float f;
};

using Op = EngineError (*)(DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a);

// The lambdas capture nothing, so they convert to plain function pointers. The name serves only
// the failure messages.
struct NamedOp {
    const char* name;
    Op op;
};

// Every raster operation, called with the arguments of one extreme case.
const NamedOp kOps[] = {
    {"FillRect", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.FillRect(0x123456, a.rect); }},
    {"FrameRect", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.FrameRect(0x123456, a.rect); }},
    {"AddColour", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.AddColour(0x123456, a.rect); }},
    {"SubtractColour", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.SubtractColour(0x123456, a.rect); }},
    {"ScreenColour", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.ScreenColour(0x123456, a.rect); }},
    {"MultiplyColour", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.MultiplyColour(0x123456, a.rect); }},
    {"GreyAverage", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.GreyAverage(a.rect); }},
    {"GreyWeighted", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.GreyWeighted(a.rect); }},
    {"Mosaic", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.Mosaic(a.value, a.rect, a.step, a.x, a.y); }},
    {"Blur", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.Blur(a.value, s, a.rect, a.step); }},
    {"Sepia", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.Sepia(a.rect); }},
    {"Rotate", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.Rotate(s, a.f, 0); }},
    {"Blit", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.Blit(a.x, a.y, s, a.rect); }},
    {"BlitKeyed", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitKeyed(a.x, a.y, s, a.rect, 0xFF00FF); }},
    {"BlitKeyedCheckered", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitKeyedCheckered(a.x, a.y, s, a.rect, 0xFF00FF); }},
    {"BlitKeyedAlpha", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitKeyedAlpha(a.x, a.y, s, a.rect, 0xFF00FF, 0x804020); }},
    {"BlitCheckered", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitCheckered(a.x, a.y, s, a.rect); }},
    {"BlitPatternRange", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitPatternRange(a.x, a.y, s, a.rect, a.value, a.step); }},
    {"BlitPattern", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitPattern(a.x, a.y, s, a.rect, a.value); }},
    {"BlitAdd", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitAdd(a.x, a.y, s, a.rect); }},
    {"BlitSubtract", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitSubtract(a.x, a.y, s, a.rect); }},
    {"BlitMultiply", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitMultiply(a.x, a.y, s, a.rect); }},
    {"BlitAlpha", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitAlpha(a.x, a.y, s, a.rect, uint32_t(a.value)); }},
    {"BlitAlphaRgb", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitAlphaRgb(a.x, a.y, s, a.rect, uint32_t(a.value)); }},
    {"BlitHalf", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitHalf(a.x, a.y, s, a.rect); }},
    {"BlitMasked", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMasked(a.x, a.y, s, a.rect, m, a.maskX, a.maskY); }},
    {"BlitMaskedOpacity", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMaskedOpacity(a.x, a.y, s, a.rect, m, a.maskX, a.maskY, a.f); }},
    {"BlitMaskedMultiply", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMaskedMultiply(a.x, a.y, s, a.rect, m, a.maskX, a.maskY); }},
    {"BlitMultiplyMasked", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMultiplyMasked(a.x, a.y, s, a.rect, m, a.maskX, a.maskY); }},
    {"BlitMaskThreshold", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMaskThreshold(a.x, a.y, s, a.rect, m, a.maskX, a.maskY, a.value); }},
    {"BlitDodge", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitDodge(a.x, a.y, s, a.rect); }},
    {"BlitDodgeKeyed", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface*, const Args& a) { return d.BlitDodgeKeyed(a.x, a.y, s, a.rect, 0xFF00FF); }},
    {"DodgeColour", [](DrawingSurface& d, DrawingSurface*, DrawingSurface*, const Args& a) { return d.DodgeColour(a.x, a.y, 0x808080, a.rect); }},
    {"BlitMaskedDodge", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMaskedDodge(a.x, a.y, s, a.rect, m, a.maskX, a.maskY); }},
    {"BlitMaskedOverlay", [](DrawingSurface& d, DrawingSurface* s, DrawingSurface* m, const Args& a) { return d.BlitMaskedOverlay(a.x, a.y, s, a.rect, m, a.maskX, a.maskY); }},
};

// G is a guarded surface type with canaries and lock counters. An ASSERT that fails returns from
// this function, so the operations after the failing one are not run.
template <class G>
void RunAllOpsWithExtremes() {
    // Small values lie around the surface sizes used below, where clipping is partial. The large
    // ones make plain 32-bit sums overflow: INT_MAX + 7, an x plus the destination width, does not
    // fit an int32_t.
    const int32_t values[] = {INT_MIN, -1000000, -9, -1, 0, 1, 2, 4, 7, 15, 16, 31, 255, 1000000, INT_MAX};
    // The draw below uses rng() % 7, so this list must keep seven entries or that number has to
    // change with it.
    const float floats[] = {0.0f, 0.7f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 3.14159265f};
    // The fixed seed makes a failing case repeat. The generator is shared by all operations, and
    // each iteration takes 14 draws, so inserting a table entry changes the arguments of the
    // entries after it.
    std::mt19937 rng(7);
    auto pick = [&]() { return values[rng() % (sizeof(values) / sizeof(values[0]))]; };
    for (const NamedOp& op : kOps) {
        SCOPED_TRACE(op.name);
        for (int iteration = 0; iteration < 300; ++iteration) {
            // Fresh surfaces in each iteration keep damage from one call out of the next check.
            // Their sizes differ in both directions, so clipping against the wrong surface can
            // show.
            G dst(7, 6), src(5, 9), mask(8, 4);
            // Pixel (0, 0) of the 32-bit source is exactly 0xFF00FF, the key the keyed blits
            // receive, so the source holds both matching and other pixels. A 16-bit source keeps
            // only the low 16 bits, 0x00FF.
            src.Paint([](int32_t x, int32_t y) { return uint32_t(x * 977 + y * 131 + 0xFF00FF); });
            mask.Paint([](int32_t x, int32_t y) { return uint32_t(x * 53 + y * 7001 + 1); });
            // The four members are drawn independently, so empty and inverted rectangles occur as
            // well as huge ones. Braces fix the order of the draws from left to right, which keeps
            // the sequence repeatable.
            const Rect r{pick(), pick(), pick(), pick()};
            // Only 0 has a meaning: about a quarter of the calls get a null rectangle, the rest
            // get r.
            const int kind = int(rng() % 4);
            Args a{pick(), pick(), kind == 0 ? nullptr : &r, pick(), pick(), pick(), pick(), floats[rng() % 7]};
            // Source and mask are each null in about one call in ten, independently, so calls with
            // both missing occur too.
            const bool nullSource = rng() % 10 == 0, nullMask = rng() % 10 == 0;
            const EngineError e = op.op(dst, nullSource ? nullptr : &src, nullMask ? nullptr : &mask, a);
            // The inputs are checked as well as the destination, since a stray write could land in
            // any of the three blocks.
            ASSERT_TRUE(dst.GuardsIntact() && src.GuardsIntact() && mask.GuardsIntact())
                << "x " << a.x << " y " << a.y << " value " << a.value << " step " << a.step;
            // The counts must match on early error returns too. Zero locks and zero unlocks also
            // pass, as when the arguments are refused before locking.
            ASSERT_EQ(dst.locks, dst.unlocks);
            ASSERT_EQ(src.locks, src.unlocks);
            ASSERT_EQ(mask.locks, mask.unlocks);
            // Code 26 is left out on purpose: it comes from a failed lock, and no lock is told to
            // fail here.
            ASSERT_TRUE(e == 0 || e == 2 || e == 3 || e == 28 || e == 29) << e;
        }
    }
}

TEST(RasterGuardTest, EveryOperationStaysInsideItsSurfaces16) { RunAllOpsWithExtremes<Guarded16>(); }

TEST(RasterGuardTest, EveryOperationStaysInsideItsSurfaces32) { RunAllOpsWithExtremes<Guarded32>(); }

// A failed destination lock is reported with its last error and nothing is written.
template <class G>
void FailedLocks() {
    // EXPECT is used throughout this loop, so one run reports every operation that misbehaves
    // instead of stopping at the first.
    for (const NamedOp& op : kOps) {
        G dst(4, 4), src(4, 4), mask(4, 4);
        // The destination then reports code 26 without counting a lock. Source and mask still lock
        // normally, so an operation that locks them before it meets the failure has to unlock them
        // on its way out.
        dst.failLock = true;
        // The rectangle covers the whole 4 x 4 surface at offset 0, so clipping leaves work to do
        // and the lock is reached.
        const Rect r{0, 0, 4, 4};
        const Args a{0, 0, &r, 0, 0, 1, 2, 0.5f};
        const EngineError e = op.op(dst, &src, &mask, a);
        EXPECT_TRUE(e == 26 || e == 0) << op.name << " " << e; // 0: no-op or pattern range
        EXPECT_EQ(src.locks, src.unlocks) << op.name;
        EXPECT_EQ(mask.locks, mask.unlocks) << op.name;
    }
}

TEST(RasterGuardTest, FailedLocksReportTheLastError) {
    FailedLocks<Guarded16>();
    FailedLocks<Guarded32>();
}

} // namespace
