/*
 * Pins the pixel arithmetic of the 16-bit and 32-bit blit families on small surfaces whose guards
 * reveal writes out of bounds. Tables of known answers cover each operation once, then separate
 * tests take the extremes: full and empty alpha, keys, step patterns, opacity rounding and
 * overlapping copies. The dodge and the packed 32-bit blends are also compared with plain
 * per-channel formulas. The families differ in scale, colour order and supported operations, so an
 * expected value from one can't be carried over to the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "RasterTestSurface.h"

namespace {

// Destination, source and mask pixels with distinct channels and set top bits, so a
// swapped channel, a wrong shift or a kept top byte shows.
template <class G>
struct Trio {
    G d{3, 2}, s{3, 2}, m{3, 2};
};

// Wraps blits with different parameter lists in one call shape, so one loop can run them all; a
// case ignores the surfaces it doesn't need.
template <class G>
struct OpCase {
    const char* name;
    std::function<EngineError(G& d, G& s, G& m)> run;
    typename G::Pixel expected;
};

template <class G>
void RunTable(const std::vector<OpCase<G>>& cases, typename G::Pixel d, typename G::Pixel s, typename G::Pixel m) {
    for (const OpCase<G>& c : cases) {
        SCOPED_TRACE(c.name);
        // New surfaces for each case, because the blits write into the destination and a shared
        // one would carry results over.
        Trio<G> t;
        t.d.FillAll(d);
        t.s.FillAll(s);
        t.m.FillAll(m);
        EXPECT_EQ(c.run(t.d, t.s, t.m), 0);
        // All six pixels must agree, so an operation that stops early or skips the last column
        // fails.
        EXPECT_EQ(t.d.Pixels(), std::vector<typename G::Pixel>(6, c.expected));
        EXPECT_TRUE(t.d.GuardsIntact());
    }
}

// d = (20, 10, 3), s = (5, 25, 31), m = (31, 16, 0), each with bit 15 set.
TEST(RasterBlit16Test, KnownAnswersPerOperation) {
    using G = Guarded16;
    // Blended results are expected without bit 15, while plain and keyed copies keep the source
    // word whole. Untouched destinations keep their bit as well.
    const uint16_t d = 0x8000 | Rgb555(20, 10, 3), s = 0x8000 | Rgb555(5, 25, 31), m = 0x8000 | Rgb555(31, 16, 0);
    // Weights are out of 31 and results truncate. BlitAlphaRgb sums first: green is (25*16 +
    // 10*15) / 31 = 17. BlitHalf halves each side before adding, so blue is 1 + 15 = 16, not 17.
    // BlitMultiplyMasked truncates its terms separately: green is 8*15/31 + 25*16/31 = 3 + 12 =
    // 15.
    const std::vector<OpCase<G>> cases = {
        {"Blit", [](G& a, G& b, G&) { return a.Blit(0, 0, &b, nullptr); }, s},
        {"BlitKeyed", [](G& a, G& b, G&) { return a.BlitKeyed(0, 0, &b, nullptr, 0xFF00FF); }, s},
        {"BlitAdd", [](G& a, G& b, G&) { return a.BlitAdd(0, 0, &b, nullptr); }, Rgb555(25, 31, 31)},
        {"BlitSubtract", [](G& a, G& b, G&) { return a.BlitSubtract(0, 0, &b, nullptr); }, Rgb555(15, 0, 0)},
        {"BlitMultiply", [](G& a, G& b, G&) { return a.BlitMultiply(0, 0, &b, nullptr); }, Rgb555(3, 8, 3)},
        // 0x00RRGGBB alpha: red 31, green 16, blue 8.
        {"BlitAlphaRgb", [](G& a, G& b, G&) { return a.BlitAlphaRgb(0, 0, &b, nullptr, 0xFF8040); }, Rgb555(5, 17, 10)},
        {"BlitKeyedAlpha", [](G& a, G& b, G&) { return a.BlitKeyedAlpha(0, 0, &b, nullptr, 0xFF00FF, 0xFF8040); },
         Rgb555(5, 17, 10)},
        {"BlitHalf", [](G& a, G& b, G&) { return a.BlitHalf(0, 0, &b, nullptr); }, Rgb555(12, 17, 16)},
        {"BlitMasked", [](G& a, G& b, G& c) { return a.BlitMasked(0, 0, &b, nullptr, &c, 0, 0); }, Rgb555(5, 17, 3)},
        {"BlitMaskedDodge", [](G& a, G& b, G& c) { return a.BlitMaskedDodge(0, 0, &b, nullptr, &c, 0, 0); },
         Rgb555(5, 17, 3)},
        {"BlitMaskedOpacity", [](G& a, G& b, G& c) { return a.BlitMaskedOpacity(0, 0, &b, nullptr, &c, 0, 0, 0.5f); },
         Rgb555(12, 13, 3)},
        {"BlitMultiplyMasked", [](G& a, G& b, G& c) { return a.BlitMultiplyMasked(0, 0, &b, nullptr, &c, 0, 0); },
         Rgb555(5, 15, 3)},
        {"BlitMaskThreshold 0", [](G& a, G& b, G& c) { return a.BlitMaskThreshold(0, 0, &b, nullptr, &c, 0, 0, 0); }, s},
        {"BlitMaskThreshold 1", [](G& a, G& b, G& c) { return a.BlitMaskThreshold(0, 0, &b, nullptr, &c, 0, 0, 1); }, d},
        // Operations this family does not implement touch nothing.
        {"BlitMaskedMultiply", [](G& a, G& b, G& c) { return a.BlitMaskedMultiply(0, 0, &b, nullptr, &c, 0, 0); }, d},
        {"BlitDodge", [](G& a, G& b, G&) { return a.BlitDodge(0, 0, &b, nullptr); }, d},
        {"BlitDodgeKeyed", [](G& a, G& b, G&) { return a.BlitDodgeKeyed(0, 0, &b, nullptr, 0); }, d},
        {"DodgeColour", [](G& a, G&, G&) { return a.DodgeColour(0, 0, 0x808080, nullptr); }, d},
        {"BlitMaskedOverlay", [](G& a, G& b, G& c) { return a.BlitMaskedOverlay(0, 0, &b, nullptr, &c, 0, 0); }, d},
    };
    // An opacity of 0.5 turns the mask into (15, 8, 0) by truncation, so red becomes (20*16 +
    // 5*15) / 31 = 12. In this family BlitMaskedDodge is expected to give the same result as
    // BlitMasked.
    RunTable(cases, d, s, m);
}

// d = (200, 100, 30), s = (50, 150, 255), m = (255, 128, 0), each with a top byte.
TEST(RasterBlit32Test, KnownAnswersPerOperation) {
    using G = Guarded32;
    // The three top bytes differ, so a result shows whose byte was kept: a copy carries the
    // source's, a blend ends with zero.
    const uint32_t d = 0xAB000000u | Xrgb(200, 100, 30), s = 0xCD000000u | Xrgb(50, 150, 255),
                   m = 0x11000000u | Xrgb(255, 128, 0);
    // Most blends weigh by 255 but shift by 8, so they land slightly low: a full red mask turns 50
    // into 50*255 >> 8 = 49. BlitHalf acts as alpha 127: (50*127 + 200*128) >> 8 = 124. BlitAlpha
    // given 0x37F matches it, because only the low byte 0x7F counts. BlitMaskedMultiply multiplies
    // the masked blend by the source again: 124*150 >> 8 = 72 for green.
    const std::vector<OpCase<G>> cases = {
        {"Blit", [](G& a, G& b, G&) { return a.Blit(0, 0, &b, nullptr); }, s},
        {"BlitKeyed", [](G& a, G& b, G&) { return a.BlitKeyed(0, 0, &b, nullptr, 0xFF00FF); }, s},
        {"BlitAdd", [](G& a, G& b, G&) { return a.BlitAdd(0, 0, &b, nullptr); }, Xrgb(250, 250, 255)},
        {"BlitSubtract", [](G& a, G& b, G&) { return a.BlitSubtract(0, 0, &b, nullptr); }, Xrgb(150, 0, 0)},
        {"BlitMultiply", [](G& a, G& b, G&) { return a.BlitMultiply(0, 0, &b, nullptr); }, Xrgb(39, 58, 29)},
        // COLORREF alpha: red 255, green 192, blue 64.
        {"BlitAlphaRgb", [](G& a, G& b, G&) { return a.BlitAlphaRgb(0, 0, &b, nullptr, 0x40C0FF); }, Xrgb(49, 137, 86)},
        {"BlitKeyedAlpha", [](G& a, G& b, G&) { return a.BlitKeyedAlpha(0, 0, &b, nullptr, 0xFF00FF, 0x40C0FF); },
         Xrgb(49, 137, 86)},
        {"BlitHalf", [](G& a, G& b, G&) { return a.BlitHalf(0, 0, &b, nullptr); }, Xrgb(124, 124, 141)},
        {"BlitAlpha", [](G& a, G& b, G&) { return a.BlitAlpha(0, 0, &b, nullptr, 0x37F); }, Xrgb(124, 124, 141)},
        {"BlitMasked", [](G& a, G& b, G& c) { return a.BlitMasked(0, 0, &b, nullptr, &c, 0, 0); }, Xrgb(49, 124, 29)},
        {"BlitMaskedOpacity", [](G& a, G& b, G& c) { return a.BlitMaskedOpacity(0, 0, &b, nullptr, &c, 0, 0, 0.5f); },
         Xrgb(124, 112, 29)},
        {"BlitMaskedMultiply", [](G& a, G& b, G& c) { return a.BlitMaskedMultiply(0, 0, &b, nullptr, &c, 0, 0); },
         Xrgb(9, 72, 28)},
        {"BlitMultiplyMasked", [](G& a, G& b, G& c) { return a.BlitMultiplyMasked(0, 0, &b, nullptr, &c, 0, 0); },
         Xrgb(50, 103, 30)},
        {"BlitMaskThreshold 0", [](G& a, G& b, G& c) { return a.BlitMaskThreshold(0, 0, &b, nullptr, &c, 0, 0, 0); }, s},
        {"BlitMaskThreshold 1", [](G& a, G& b, G& c) { return a.BlitMaskThreshold(0, 0, &b, nullptr, &c, 0, 0, 1); }, d},
        {"BlitDodge", [](G& a, G& b, G&) { return a.BlitDodge(0, 0, &b, nullptr); }, Xrgb(248, 242, 255)},
        {"BlitDodgeKeyed", [](G& a, G& b, G&) { return a.BlitDodgeKeyed(0, 0, &b, nullptr, 0xFF00FF); },
         Xrgb(248, 242, 255)},
        // COLORREF (50, 150, 255) as red, green, blue.
        {"DodgeColour", [](G& a, G&, G&) { return a.DodgeColour(0, 0, 0xFF9632, nullptr); }, Xrgb(248, 242, 255)},
        {"BlitMaskedDodge", [](G& a, G& b, G& c) { return a.BlitMaskedDodge(0, 0, &b, nullptr, &c, 0, 0); },
         Xrgb(247, 142, 30)},
        {"BlitMaskedOverlay", [](G& a, G& b, G& c) { return a.BlitMaskedOverlay(0, 0, &b, nullptr, &c, 0, 0); },
         Xrgb(167, 167, 167)},
    };
    // BlitMaskedDodge scales the source by the mask before dodging. For green, 150*128 >> 8 = 75,
    // then 101*255 / (256 - 75) = 142; blending a finished dodge with the mask would give 170.
    // BlitMaskedOverlay yields grey, with one value in all three channels.
    RunTable(cases, d, s, m);
}

TEST(RasterBlitTest, FullAndEmptyAlphaAndMask) {
    Guarded16 d16(2, 1), s16(2, 1), m16(2, 1);
    Guarded32 d32(2, 1), s32(2, 1), m32(2, 1);
    // Alpha 255: the 16-bit tables give the source exactly, the 32-bit shift 254.
    s16.FillAll(Rgb555(31, 17, 3));
    // The 16-bit weight is 31 of 31, so the value comes back unchanged.
    EXPECT_EQ(d16.BlitAlpha(0, 0, &s16, nullptr, 255), 0);
    EXPECT_EQ(d16.At(1, 0), Rgb555(31, 17, 3));
    s32.FillAll(Xrgb(255, 255, 255));
    EXPECT_EQ(d32.BlitAlpha(0, 0, &s32, nullptr, 255), 0);
    // 255*255 >> 8 is 254, one short of the source even at the highest alpha.
    EXPECT_EQ(d32.At(1, 0), Xrgb(254, 254, 254));

    // Mask 0 leaves a 16-bit channel alone and takes a 32-bit 255 to 254; a full mask
    // gives the 16-bit source.
    d16.FillAll(Rgb555(9, 31, 0));
    m16.FillAll(Rgb555(0, 0, 31));
    EXPECT_EQ(d16.BlitMasked(0, 0, &s16, nullptr, &m16, 0, 0), 0);
    // Only blue has a mask, so it alone takes the source's 3 while red and green stay.
    EXPECT_EQ(d16.At(0, 0), Rgb555(9, 31, 3));
    d32.FillAll(Xrgb(255, 255, 255));
    s32.FillAll(Xrgb(0, 0, 77));
    m32.FillAll(0);
    EXPECT_EQ(d32.BlitMasked(0, 0, &s32, nullptr, &m32, 0, 0), 0);
    // The source's blue of 77 has weight 0 and must not show; the drop to 254 comes from the shift
    // alone.
    EXPECT_EQ(d32.At(0, 0), Xrgb(254, 254, 254));

    // Multiply-masked: a full mask shows the source exactly in both families, an empty
    // one the product.
    d16.FillAll(Rgb555(20, 31, 16));
    s16.FillAll(Rgb555(10, 7, 16));
    // Red and green are fully masked and blue not at all, so one pixel shows both ends of the
    // formula.
    m16.FillAll(Rgb555(31, 31, 0));
    EXPECT_EQ(d16.BlitMultiplyMasked(0, 0, &s16, nullptr, &m16, 0, 0), 0);
    EXPECT_EQ(d16.At(0, 0), Rgb555(10, 7, 8)); // blue: 16*16/31 = 8
    d32.FillAll(Xrgb(100, 255, 128));
    s32.FillAll(Xrgb(51, 7, 128));
    m32.FillAll(Xrgb(255, 255, 0));
    EXPECT_EQ(d32.BlitMultiplyMasked(0, 0, &s32, nullptr, &m32, 0, 0), 0);
    EXPECT_EQ(d32.At(0, 0), Xrgb(51, 7, 64)); // blue: 128*128/255 = 64
}

TEST(RasterBlitTest, KeysAreReadPerFamily) {
    // 32-bit: COLORREF, top byte dropped from the key, whole-pixel compare.
    Guarded32 d32(4, 1), s32(4, 1);
    // The first two pixels differ only in the top byte, and the last two are each other with red
    // and blue swapped, which tells a wrong byte order from a right one.
    const uint32_t src32[4] = {0x00FF00FFu, 0xFFFF00FFu, 0x00112233u, 0x00332211u};
    s32.Paint([&](int32_t x, int32_t) { return src32[x]; });
    d32.FillAll(5);
    // The key's top byte is dropped but the pixel's isn't: pixel 0 matches and is skipped, while
    // pixel 1 counts as a different colour and is copied.
    EXPECT_EQ(d32.BlitKeyed(0, 0, &s32, nullptr, 0xFFFF00FF), 0);
    EXPECT_EQ(d32.Pixels(), (std::vector<uint32_t>{5, 0xFFFF00FFu, 0x00112233u, 0x00332211u}));
    d32.FillAll(5);
    // Read as a COLORREF, this key has red 0x11 and blue 0x33, so it matches the pixel 0x00112233
    // and not the one that looks the same as the number.
    EXPECT_EQ(d32.BlitKeyed(0, 0, &s32, nullptr, 0x332211), 0);
    EXPECT_EQ(d32.Pixels(), (std::vector<uint32_t>{0x00FF00FFu, 0xFFFF00FFu, 5, 0x00332211u}));

    // 16-bit: 0x00RRGGBB, the top five bits of each byte, whole-word compare.
    Guarded16 d16(3, 1), s16(3, 1);
    // The key 0x112233 reduces to (2, 4, 6) after dropping three bits per byte. The third pixel
    // has the same colour but bit 15 set, so it doesn't match.
    const uint16_t src16[3] = {Rgb555(2, 4, 6), Rgb555(6, 4, 2), uint16_t(0x8000 | Rgb555(2, 4, 6))};
    s16.Paint([&](int32_t x, int32_t) { return src16[x]; });
    d16.FillAll(1);
    EXPECT_EQ(d16.BlitKeyed(0, 0, &s16, nullptr, 0x112233), 0);
    EXPECT_EQ(d16.Pixels(), (std::vector<uint16_t>{1, src16[1], src16[2]}));
    d16.FillAll(1);
    // Full alpha reproduces the source colour, but the third pixel goes through the blend and
    // loses bit 15, unlike in the plain keyed copy above.
    EXPECT_EQ(d16.BlitKeyedAlpha(0, 0, &s16, nullptr, 0x112233, 0xFFFFFF), 0);
    EXPECT_EQ(d16.Pixels(), (std::vector<uint16_t>{1, src16[1], Rgb555(2, 4, 6)}));
}

TEST(RasterBlitTest, CheckeredParityFollowsDestinationX) {
    Guarded32 d(6, 3), s(6, 3);
    s.FillAll(9);
    // At x = 1 row 0 starts at column offset 1, i.e. destination x 2.
    EXPECT_EQ(d.BlitCheckered(1, 0, &s, nullptr), 0);
    // A pixel is written where destination x plus row is even. Column 0 stays empty throughout
    // because the blit starts at x = 1.
    const std::vector<uint32_t> expected = {0, 0, 9, 0, 9, 0, /**/ 0, 9, 0, 9, 0, 9, /**/ 0, 0, 9, 0, 9, 0};
    EXPECT_EQ(d.Pixels(), expected);
    Guarded16 d16(4, 2), s16(4, 2);
    // Column 2 holds the key colour, so the write that row 0's pattern would make there is
    // skipped.
    s16.Paint([](int32_t x, int32_t) { return x == 2 ? 0x7C1F : 3; });
    EXPECT_EQ(d16.BlitKeyedCheckered(0, 0, &s16, nullptr, 0xFF00FF), 0);
    EXPECT_EQ(d16.Pixels(), (std::vector<uint16_t>{3, 0, 0, 0, 0, 3, 0, 3}));
}

// Each step's source holds step + 1; the final value names the step that wrote a pixel.
template <class G>
std::vector<typename G::Pixel> DissolveMap(int32_t x) {
    // The source is one pixel larger than the destination, so at x = -1 the remaining nine columns
    // still reach the right edge. A pixel no step touches stays 0, and one touched twice shows the
    // later step.
    G d(9, 9), s(10, 10);
    for (int32_t step = 0; step < 16; ++step) {
        s.FillAll(typename G::Pixel(step + 1));
        EXPECT_EQ(d.BlitPattern(x, 0, &s, nullptr, step), 0);
    }
    EXPECT_TRUE(d.GuardsIntact());
    return d.Pixels();
}

TEST(RasterBlitTest, DissolveStepsCoverEachBlockOnceFromTheClippedCorner) {
    // Step n writes the cell at column col[n], row row[n] of each 4 x 4 block, so step 0 takes the
    // cell at (1, 1).
    const int32_t col[16] = {1, 3, 1, 3, 0, 2, 0, 2, 1, 3, 1, 3, 0, 2, 0, 2};
    const int32_t row[16] = {1, 3, 3, 1, 0, 2, 2, 0, 0, 2, 2, 0, 1, 3, 3, 1};
    int32_t stepAt[4][4];
    for (auto& r : stepAt)
        for (int32_t& v : r) v = -1;
    for (int32_t step = 0; step < 16; ++step) {
        // Guards the table itself: sixteen steps without a repeated cell must fill the whole
        // block.
        ASSERT_EQ(stepAt[row[step]][col[step]], -1);
        stepAt[row[step]][col[step]] = step;
    }
    // x = -1 clips one source column, yet the phase is anchored to the clipped area.
    for (int32_t x : {0, 2, -1}) {
        SCOPED_TRACE(x);
        const std::vector<uint32_t> map32 = DissolveMap<Guarded32>(x);
        const std::vector<uint16_t> map16 = DissolveMap<Guarded16>(x);
        // First destination column the blit can write. The pattern is counted from here, not from
        // the surface's edge or the unclipped x.
        const int32_t x0 = std::max(x, 0);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t dx = 0; dx < 9; ++dx) {
                // With x = 2, destination column 3 has phase 1; in row 1 that is the cell of step
                // 0, so the value is 1. Nine isn't a multiple of four, so cut-off blocks at the
                // edges are covered as well.
                const uint32_t expected = dx < x0 ? 0u : uint32_t(stepAt[y % 4][(dx - x0) % 4] + 1);
                ASSERT_EQ(map32[size_t(y * 9 + dx)], expected) << dx << "," << y;
                ASSERT_EQ(map16[size_t(y * 9 + dx)], expected) << dx << "," << y;
            }
    }
}

TEST(RasterBlitTest, PatternStepsAndRanges) {
    Guarded32 d(5, 5), s(5, 5);
    s.FillAll(4);
    // A step outside 0 to 15 is refused rather than wrapped, unlike the bounds of a range below.
    for (int32_t step : {-1, 16, std::numeric_limits<int32_t>::min()}) EXPECT_EQ(d.BlitPattern(0, 0, &s, nullptr, step), 2);
    // The end is exclusive, so equal bounds are an empty range that succeeds without drawing; a
    // reversed one is an error.
    EXPECT_EQ(d.BlitPatternRange(0, 0, &s, nullptr, 4, 4), 0);
    EXPECT_EQ(d.BlitPatternRange(0, 0, &s, nullptr, 5, 4), 2);
    // Neither the refused calls nor the empty range may even lock the destination.
    EXPECT_EQ(d.locks, 0);
    EXPECT_EQ(d.Pixels(), std::vector<uint32_t>(25, 0));
    // The whole range, even far outside 0-15, ends with the source everywhere.
    EXPECT_EQ(d.BlitPatternRange(0, 0, &s, nullptr, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()), 0);
    // The distance between these bounds doesn't fit in int32_t, so it can't be computed in that
    // type. The range contains steps 0 to 15, which by themselves fill each 4 x 4 block.
    EXPECT_EQ(d.Pixels(), std::vector<uint32_t>(25, 4));
}

TEST(RasterBlitTest, ThresholdLevelRangePerFamily) {
    Guarded16 d16(1, 1), s16(1, 1), m16(1, 1);
    s16.FillAll(0x1111);
    m16.FillAll(Rgb555(0, 0, 31));
    // The mask's blue is 31, the most five bits can hold, and level 255 lets nothing through: the
    // level isn't scaled down to this family's range.
    EXPECT_EQ(d16.BlitMaskThreshold(0, 0, &s16, nullptr, &m16, 0, 0, 255), 0);
    EXPECT_EQ(d16.At(0, 0), 0);
    EXPECT_EQ(d16.BlitMaskThreshold(0, 0, &s16, nullptr, &m16, 0, 0, 31), 0);
    EXPECT_EQ(d16.At(0, 0), 0x1111);
    Guarded32 d32(1, 1), s32(1, 1), m32(1, 1);
    s32.FillAll(0xFF123456u);
    m32.FillAll(Xrgb(0, 0, 255));
    // Blue 255 doesn't pass at level 31 but does at 255. Together with the tables above, each
    // pinned result fits a test for equality with the mask's blue, so don't assume that a higher
    // mask value passes a lower level.
    EXPECT_EQ(d32.BlitMaskThreshold(0, 0, &s32, nullptr, &m32, 0, 0, 31), 0);
    EXPECT_EQ(d32.At(0, 0), 0u);
    EXPECT_EQ(d32.BlitMaskThreshold(0, 0, &s32, nullptr, &m32, 0, 0, 255), 0);
    EXPECT_EQ(d32.At(0, 0), 0xFF123456u);
}

// a = m * opacity in double: 10 * 0.7f is 6.99999..., so a = 6 (float would give 7).
// Opacity is kept in 0..1; NaN counts as 0.
TEST(RasterBlitTest, MaskedOpacityPrecisionAndRange) {
    struct Case {
        float opacity;
        uint32_t expected32; // s 255 over d 0, mask 10: (255 * a) >> 8
        uint16_t expected16; // s 31 over d 0, mask 10 (5 bits): 31 * a / 31 = a
    };
    // At 0.7 the 32-bit result is 255*6 >> 8 = 5. Values above 1, infinity included, must act as
    // 1, and negative ones as 0, since an unclamped weight would leave the channel's range.
    const Case cases[] = {
        {0.7f, 5, 6},
        {1.0f, 9, 10},
        {2.0f, 9, 10},
        {-1.0f, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {std::numeric_limits<float>::infinity(), 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        Guarded32 d32(1, 1), s32(1, 1), m32(1, 1);
        s32.FillAll(Xrgb(255, 255, 255));
        m32.FillAll(Xrgb(10, 10, 10));
        EXPECT_EQ(d32.BlitMaskedOpacity(0, 0, &s32, nullptr, &m32, 0, 0, c.opacity), 0);
        EXPECT_EQ(d32.At(0, 0), Xrgb(c.expected32, c.expected32, c.expected32));
        Guarded16 d16(1, 1), s16(1, 1), m16(1, 1);
        s16.FillAll(Rgb555(31, 31, 31));
        m16.FillAll(Rgb555(10, 10, 10));
        EXPECT_EQ(d16.BlitMaskedOpacity(0, 0, &s16, nullptr, &m16, 0, 0, c.opacity), 0);
        EXPECT_EQ(d16.At(0, 0), Rgb555(c.expected16, c.expected16, c.expected16));
    }
}

// The integer dodge equals the floating-point formula in float and in double.
TEST(RasterBlitTest, DodgeMatchesTheFloatingPointFormulaEverywhere) {
    // One blit covers all 65536 pairs: the column is the destination value and the row is the
    // source value. Blue runs through the rows backwards and green has source 0, so mixed-up
    // channels show.
    Guarded32 d(256, 256), s(256, 256);
    d.Paint([](int32_t x, int32_t y) { return Xrgb(x, x, x); });
    s.Paint([](int32_t x, int32_t y) { return Xrgb(y, 0, 255 - y); });
    ASSERT_EQ(d.BlitDodge(0, 0, &s, nullptr), 0);
    // The divisor runs from 256 down to 1, so it is never zero. Large quotients are cut to 255,
    // and the +1 lets even a black destination brighten: p = 0 with k = 255 gives 255.
    auto dodgeF = [](uint32_t p, uint32_t k) {
        const float v = std::floor((float(p + 1) / float(256 - k)) * 255.0f);
        return std::min(255u, uint32_t(v));
    };
    auto dodgeD = [](uint32_t p, uint32_t k) {
        const double v = std::floor((double(p + 1) / double(256 - k)) * 255.0);
        return std::min(255u, uint32_t(v));
    };
    for (uint32_t k = 0; k < 256; ++k)
        for (uint32_t p = 0; p < 256; ++p) {
            // Red is compared without masking, so the top byte of the result has to be zero too.
            const uint32_t got = d.At(int32_t(p), int32_t(k));
            ASSERT_EQ(got >> 16, dodgeF(p, k)) << p << "," << k;
            ASSERT_EQ(got >> 16, dodgeD(p, k)) << p << "," << k;
            // The blue source was painted as 255 - y, hence the mirrored argument.
            ASSERT_EQ(got & 255u, dodgeF(p, 255 - k)) << p << "," << k;
            ASSERT_EQ((got >> 8) & 255u, dodgeF(p, 0));
        }
}

TEST(RasterBlitTest, OverlayPinnedValues) {
    struct Case {
        uint32_t maskRed, sourceRed, destRed, expected;
    };
    // (0, 0, 128) gives 2 only with the single-precision 1/255.
    const Case cases[] = {{0, 0, 128, 2}, {255, 50, 200, 167}, {255, 255, 100, 199}, {128, 200, 127, 99},
                          {255, 255, 255, 255}, {10, 20, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destRed);
        Guarded32 d(1, 1), s(1, 1), m(1, 1);
        // Green and blue of destination and source stay fixed while red varies, yet the result is
        // one grey value: only the red channels may influence it.
        d.FillAll(Xrgb(c.destRed, 9, 9));
        s.FillAll(Xrgb(c.sourceRed, 200, 200));
        m.FillAll(Xrgb(c.maskRed, 1, 0)); // non-zero as a whole pixel
        EXPECT_EQ(d.BlitMaskedOverlay(0, 0, &s, nullptr, &m, 0, 0), 0);
        EXPECT_EQ(d.At(0, 0), Xrgb(c.expected, c.expected, c.expected));
    }
    // A mask pixel that is zero as a whole leaves the destination alone (dodge too).
    Guarded32 d(1, 1), s(1, 1), m(1, 1);
    // The top byte is set so that a pixel rewritten with the same colour would still be noticed.
    // The mask is left unfilled, which makes it zero.
    d.FillAll(0xEE123456u);
    s.FillAll(Xrgb(255, 255, 255));
    EXPECT_EQ(d.BlitMaskedOverlay(0, 0, &s, nullptr, &m, 0, 0), 0);
    EXPECT_EQ(d.BlitMaskedDodge(0, 0, &s, nullptr, &m, 0, 0), 0);
    EXPECT_EQ(d.At(0, 0), 0xEE123456u);
}

TEST(RasterBlitTest, DodgeColourClipsAndReports29) {
    Guarded32 d(4, 4);
    d.FillAll(Xrgb(100, 100, 100));
    // Right and bottom lie before left and top, so the rectangle is inverted and encloses nothing.
    const Rect both{5, 5, 0, 0};
    EXPECT_EQ(d.DodgeColour(0, 0, 0, &both), 29);
    const Rect area{0, 0, 100, 100};
    // The low byte of the colour is red, here 128. The area reaches past the surface on the right
    // and below and starts one row above it, so just columns 2 and 3 of all four rows change.
    EXPECT_EQ(d.DodgeColour(2, -1, 0x000080, &area), 0);
    EXPECT_EQ(d.At(1, 3), Xrgb(100, 100, 100));
    EXPECT_EQ(d.At(2, 0), Xrgb(201, 100, 100)); // red 101*255/128, the others 101*255/256
    EXPECT_EQ(d.At(3, 3), Xrgb(201, 100, 100));
    EXPECT_TRUE(d.GuardsIntact());
}

// The 32-bit blends work on packed lanes; this holds them to a per-pixel reading of the
// formulas on random data with saturated channels, uneven per-channel alphas and odd
// widths (so the tail path runs).
TEST(RasterBlitTest, PackedBlendsMatchPerPixelFormulas) {
    // A fixed seed, so a failing case comes back on the next run.
    std::mt19937 rng(5);
    auto channel = [&]() -> uint32_t {
        // One value in eight is forced to 0 and one to 255, since carries and borrows between
        // packed channels show up at the extremes.
        const uint32_t r = rng() % 8;
        return r == 0 ? 0u : r == 1 ? 255u : rng() % 256;
    };
    // The top byte is random as well, because leftovers in it must not leak into a blended result.
    auto pixel = [&]() { return (rng() % 256) << 24 | channel() << 16 | channel() << 8 | channel(); };
    using Formula = uint32_t (*)(uint32_t d, uint32_t s, uint32_t m, uint32_t a);
    struct Case {
        const char* name;
        std::function<EngineError(Guarded32&, Guarded32&, Guarded32&, uint32_t alpha, uint32_t key)> run;
        Formula f; // per channel; a is the channel's alpha
        bool keyed;
    };
    // The formulas round differently: most shift by 8 once after summing, BlitMaskedMultiply
    // shifts twice, and BlitMultiplyMasked divides each product by 255 separately. Merging its two
    // terms before dividing would change results by one.
    const Case cases[] = {
        {"BlitAdd", [](Guarded32& d, Guarded32& s, Guarded32&, uint32_t, uint32_t) { return d.BlitAdd(0, 0, &s, nullptr); },
         [](uint32_t d, uint32_t s, uint32_t, uint32_t) { return std::min(d + s, 255u); }, false},
        {"BlitSubtract", [](Guarded32& d, Guarded32& s, Guarded32&, uint32_t, uint32_t) { return d.BlitSubtract(0, 0, &s, nullptr); },
         [](uint32_t d, uint32_t s, uint32_t, uint32_t) { return d > s ? d - s : 0u; }, false},
        {"BlitMultiply", [](Guarded32& d, Guarded32& s, Guarded32&, uint32_t, uint32_t) { return d.BlitMultiply(0, 0, &s, nullptr); },
         [](uint32_t d, uint32_t s, uint32_t, uint32_t) { return (d * s) >> 8; }, false},
        {"BlitAlphaRgb", [](Guarded32& d, Guarded32& s, Guarded32&, uint32_t a, uint32_t) { return d.BlitAlphaRgb(0, 0, &s, nullptr, a); },
         [](uint32_t d, uint32_t s, uint32_t, uint32_t a) { return (s * a + d * (255 - a)) >> 8; }, false},
        {"BlitKeyedAlpha", [](Guarded32& d, Guarded32& s, Guarded32&, uint32_t a, uint32_t k) { return d.BlitKeyedAlpha(0, 0, &s, nullptr, k, a); },
         [](uint32_t d, uint32_t s, uint32_t, uint32_t a) { return (s * a + d * (255 - a)) >> 8; }, true},
        {"BlitMasked", [](Guarded32& d, Guarded32& s, Guarded32& m, uint32_t, uint32_t) { return d.BlitMasked(0, 0, &s, nullptr, &m, 0, 0); },
         [](uint32_t d, uint32_t s, uint32_t m, uint32_t) { return (d * (255 - m) + s * m) >> 8; }, false},
        {"BlitMaskedOpacity", [](Guarded32& d, Guarded32& s, Guarded32& m, uint32_t, uint32_t) { return d.BlitMaskedOpacity(0, 0, &s, nullptr, &m, 0, 0, 0.7f); },
         [](uint32_t d, uint32_t s, uint32_t m, uint32_t) {
             // Multiplied in double and truncated, because a float product could round up to the
             // next whole alpha.
             const uint32_t a = uint32_t(double(m) * double(0.7f));
             return (d * (255 - a) + s * a) >> 8;
         }, false},
        {"BlitMaskedMultiply", [](Guarded32& d, Guarded32& s, Guarded32& m, uint32_t, uint32_t) { return d.BlitMaskedMultiply(0, 0, &s, nullptr, &m, 0, 0); },
         [](uint32_t d, uint32_t s, uint32_t m, uint32_t) { return (((d * (255 - m) + s * m) >> 8) * s) >> 8; }, false},
        {"BlitMultiplyMasked", [](Guarded32& d, Guarded32& s, Guarded32& m, uint32_t, uint32_t) { return d.BlitMultiplyMasked(0, 0, &s, nullptr, &m, 0, 0); },
         [](uint32_t d, uint32_t s, uint32_t m, uint32_t) { return ((d * s / 255) * (255 - m)) / 255 + s * m / 255; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Includes widths below and just above a pair of pixels, and 130 for a long run that still
        // isn't a multiple of four.
        for (int32_t width : {1, 2, 3, 5, 8, 13, 130}) {
            Guarded32 d(width, 3), s(width, 3), m(width, 3);
            d.Paint([&](int32_t, int32_t) { return pixel(); });
            // Plants the exact key colour in column 1, which random pixels would hardly ever hit.
            // Width 1 has no such column and runs without a planted key.
            s.Paint([&](int32_t x, int32_t) { return x == 1 ? 0x00FF00FFu : pixel(); });
            m.Paint([&](int32_t, int32_t) { return pixel(); });
            // Copied before the call, since the blit overwrites the destination it reads from.
            const std::vector<uint32_t> before = d.Pixels(), src = s.Pixels(), mask = m.Pixels();
            const uint32_t alpha = channel() << 16 | channel() << 8 | channel(); // COLORREF order
            ASSERT_EQ(c.run(d, s, m, alpha, 0xFF00FF), 0);
            // Red sits in the low byte of the alpha but in bits 16 to 23 of a pixel, so the two
            // are unpacked in opposite order.
            const uint32_t ab = alpha >> 16, ag = (alpha >> 8) & 255u, ar = alpha & 255u;
            for (size_t i = 0; i < before.size(); ++i) {
                const uint32_t dp = before[i], sp = src[i], mp = mask[i];
                uint32_t want = c.f((dp >> 16) & 255u, (sp >> 16) & 255u, (mp >> 16) & 255u, ar) << 16 |
                                c.f((dp >> 8) & 255u, (sp >> 8) & 255u, (mp >> 8) & 255u, ag) << 8 |
                                c.f(dp & 255u, sp & 255u, mp & 255u, ab);
                // A skipped pixel keeps its top byte too, whereas a blended one is expected with
                // zero there. The comparison uses the whole pixel, so the key colour with another
                // top byte is blended.
                if (c.keyed && sp == 0x00FF00FFu) want = dp;
                ASSERT_EQ(d.Pixels()[i], want) << "width " << width << " pixel " << i;
            }
            EXPECT_TRUE(d.GuardsIntact());
        }
    }
}

// Plain copies within one surface are overlap-safe in either direction.
TEST(RasterBlitTest, OverlappingSelfBlitCopies) {
    // Each sign defeats one simple copying order: with 1, going from top left reads cells already
    // overwritten, and with -1, going from bottom right does.
    for (int32_t shift : {1, -1}) {
        Guarded32 s(5, 4);
        s.Paint([](int32_t x, int32_t y) { return uint32_t(y * 5 + x); });
        const std::vector<uint32_t> before = s.Pixels();
        EXPECT_EQ(s.Blit(shift, shift, &s, nullptr), 0);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const int32_t sx = x - shift, sy = y - shift;
                const bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
                // With shift 1, cell (2, 1) takes the old value of (1, 0), which is 1. Row 0 and
                // column 0 have no source cell and must keep their own values.
                ASSERT_EQ(s.At(x, y), inside ? before[size_t(sy * 5 + sx)] : before[size_t(y * 5 + x)]) << x << "," << y;
            }
    }
}

} // namespace
