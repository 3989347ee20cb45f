#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "RasterTestSurface.h"

namespace {

TEST(RasterFillTest, FillRectConvertsColourRefPerFamily) {
    // COLORREF 0x??332211: red 0x11, green 0x22, blue 0x33; the top byte is ignored.
    Guarded32 s32(20, 15);
    s32.FillAll(0xAA000000u);
    EXPECT_EQ(s32.FillRect(0xFF332211u, nullptr), 0);
    EXPECT_EQ(s32.Pixels(), std::vector<uint32_t>(300, 0x00112233u));
    Guarded16 s16(20, 15);
    s16.FillAll(0x8000);
    const Rect corner{-10, -10, 10, 10};
    EXPECT_EQ(s16.FillRect(0x332211, &corner), 0);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(s16.At(x, y), x < 10 && y < 10 ? Rgb555(2, 4, 6) : 0x8000) << x << "," << y;
    EXPECT_TRUE(s16.GuardsIntact());
}

TEST(RasterFillTest, FrameRectOutlinesInsideAndRefusesEmptyOutlines) {
    Guarded32 s(6, 5);
    const Rect r{1, 1, 5, 4};
    EXPECT_EQ(s.FrameRect(0x0000FF, &r), 0);
    const uint32_t o = 0xFF0000u;
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, /**/ 0, o, o, o, o, 0, /**/ 0, o, 0, 0, o, 0,
                                            /**/ 0, o, o, o, o, 0, /**/ 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(s.Pixels(), expected);

    // One pixel wide: a vertical line (the rain streaks).
    Guarded16 line(3, 4);
    const Rect thin{1, -2, 2, 9};
    EXPECT_EQ(line.FrameRect(0xFFFFFF, &thin), 0);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(line.At(1, y), Rgb555(31, 31, 31));
    EXPECT_EQ(line.At(0, 0), 0);

    // No rows, or rows without columns (also wholly off the surface): 28, nothing drawn.
    const Rect empties[] = {{0, 2, 6, 2}, {0, 4, 6, 1}, {3, 0, 3, 5}, {10, 0, 12, 5}, {-8, 0, -2, 5},
                            {0, 9, 6, 12}, {INT_MIN, INT_MIN, INT_MIN, INT_MAX}};
    for (const Rect& e : empties) {
        Guarded32 t(6, 5);
        EXPECT_EQ(t.FrameRect(0xFFFFFF, &e), 28) << e.left << "," << e.top << "," << e.right << "," << e.bottom;
        EXPECT_EQ(t.Pixels(), std::vector<uint32_t>(30, 0));
        EXPECT_TRUE(t.GuardsIntact());
    }
}

template <class G>
struct FilterCase {
    const char* name;
    std::function<EngineError(G&)> run;
    typename G::Pixel in;
    typename G::Pixel out;
};

template <class G>
void RunFilters(const std::vector<FilterCase<G>>& cases) {
    for (const FilterCase<G>& c : cases) {
        SCOPED_TRACE(c.name);
        G s(3, 2);
        s.FillAll(c.in);
        EXPECT_EQ(c.run(s), 0);
        EXPECT_EQ(s.Pixels(), std::vector<typename G::Pixel>(6, c.out));
    }
}

// Colour 0x00102030: red 0x30, green 0x20, blue 0x10.
TEST(RasterFillTest, Filters16) {
    using G = Guarded16;
    const uint16_t p = 0x8000 | Rgb555(20, 10, 3), white = 0x7FFF;
    RunFilters<G>({
        {"AddColour", [](G& s) { return s.AddColour(0x102030, nullptr); }, p, Rgb555(26, 14, 5)},
        {"SubtractColour", [](G& s) { return s.SubtractColour(0x102030, nullptr); }, p, Rgb555(14, 6, 1)},
        {"ScreenColour", [](G& s) { return s.ScreenColour(0x102030, nullptr); }, p, Rgb555(22, 12, 4)},
        {"MultiplyColour", [](G& s) { return s.MultiplyColour(0x102030, nullptr); }, p, Rgb555(3, 1, 0)},
        {"MultiplyColour grey", [](G& s) { return s.MultiplyColour(0x888888, nullptr); }, white, Rgb555(17, 17, 17)},
        {"MultiplyColour white", [](G& s) { return s.MultiplyColour(0xFFFFFF, nullptr); }, Rgb555(20, 10, 3),
         Rgb555(20, 10, 3)},
        {"GreyAverage", [](G& s) { return s.GreyAverage(nullptr); }, p, Rgb555(11, 11, 11)},
        {"GreyWeighted", [](G& s) { return s.GreyWeighted(nullptr); }, p, Rgb555(12, 12, 12)},
        {"GreyWeighted white", [](G& s) { return s.GreyWeighted(nullptr); }, white, Rgb555(30, 30, 30)},
        {"Sepia white", [](G& s) { return s.Sepia(nullptr); }, white, Rgb555(29, 24, 17)},
        {"Sepia", [](G& s) { return s.Sepia(nullptr); }, p, Rgb555(11, 9, 6)},
        // Double arithmetic on the float weights; all-float gives green 4 here.
        {"Sepia precision", [](G& s) { return s.Sepia(nullptr); }, Rgb555(0, 7, 9), Rgb555(4, 3, 2)},
    });
}

TEST(RasterFillTest, Filters32) {
    using G = Guarded32;
    const uint32_t p = 0xAB000000u | Xrgb(200, 100, 30), white = 0xFFFFFFFFu;
    RunFilters<G>({
        {"AddColour", [](G& s) { return s.AddColour(0x102030, nullptr); }, p, Xrgb(248, 132, 46)},
        {"SubtractColour", [](G& s) { return s.SubtractColour(0x102030, nullptr); }, p, Xrgb(152, 68, 14)},
        {"ScreenColour", [](G& s) { return s.ScreenColour(0x102030, nullptr); }, p, Xrgb(210, 119, 44)},
        {"MultiplyColour", [](G& s) { return s.MultiplyColour(0x102030, nullptr); }, p, Xrgb(37, 12, 1)},
        {"MultiplyColour grey", [](G& s) { return s.MultiplyColour(0x888888, nullptr); }, white, Xrgb(135, 135, 135)},
        {"MultiplyColour white", [](G& s) { return s.MultiplyColour(0xFFFFFF, nullptr); }, white, Xrgb(254, 254, 254)},
        {"GreyAverage", [](G& s) { return s.GreyAverage(nullptr); }, p, Xrgb(110, 110, 110)},
        {"GreyWeighted", [](G& s) { return s.GreyWeighted(nullptr); }, p, Xrgb(128, 128, 128)},
        {"GreyWeighted white", [](G& s) { return s.GreyWeighted(nullptr); }, white, Xrgb(253, 253, 253)},
        {"Sepia white", [](G& s) { return s.Sepia(nullptr); }, white, Xrgb(240, 200, 145)},
        {"Sepia", [](G& s) { return s.Sepia(nullptr); }, p, Xrgb(115, 95, 69)},
        // Double arithmetic on the float weights; all-float gives red 43 here.
        {"Sepia precision", [](G& s) { return s.Sepia(nullptr); }, Xrgb(1, 75, 20), Xrgb(44, 36, 26)},
    });
}

// 16 x 16 block, white at even (x, y), black elsewhere; n = 16, s = 1. The 32-bit family
// lowers the step to 2 (n / s > 15) and samples only white; 16-bit averages 64 of 256.
TEST(RasterMosaicTest, StepRulePerFamily) {
    Guarded32 s32(16, 16);
    s32.Paint([](int32_t x, int32_t y) { return x % 2 == 0 && y % 2 == 0 ? 0xFFFFFFu : 0u; });
    EXPECT_EQ(s32.Mosaic(16, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(s32.Pixels(), std::vector<uint32_t>(256, 0xFFFFFFu));
    Guarded16 s16(16, 16);
    s16.Paint([](int32_t x, int32_t y) { return x % 2 == 0 && y % 2 == 0 ? 0x7FFF : 0; });
    EXPECT_EQ(s16.Mosaic(16, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(s16.Pixels(), std::vector<uint16_t>(256, Rgb555(7, 7, 7)));
}

TEST(RasterMosaicTest, BlocksAlignToTheOriginAndClipToTheRect) {
    // Origin (800, 600) with n = 24: 800 = 33 * 24 + 8, so columns split at 8, 32, ...
    Guarded32 s(40, 3);
    s.Paint([](int32_t x, int32_t) { return Xrgb(0, 0, uint32_t(x)); });
    EXPECT_EQ(s.Mosaic(24, nullptr, 1, 800, 600), 0);
    EXPECT_EQ(s.At(0, 0), Xrgb(0, 0, 3));    // [0, 8): (0 + ... + 7) / 8
    EXPECT_EQ(s.At(7, 2), Xrgb(0, 0, 3));
    // n / s = 24 > 15, so the 32-bit step becomes 3: samples 0, 3, 6 | 8, 11, ... 29 | 32, 35, 38.
    EXPECT_EQ(s.At(8, 0), Xrgb(0, 0, 18));
    EXPECT_EQ(s.At(31, 0), Xrgb(0, 0, 18));
    EXPECT_EQ(s.At(32, 1), Xrgb(0, 0, 35));
    // Negative origins align by floor, not by C's truncating remainder.
    Guarded16 t(10, 1);
    t.Paint([](int32_t x, int32_t) { return Rgb555(0, 0, uint32_t(x)); });
    EXPECT_EQ(t.Mosaic(4, nullptr, 1, -3, 0), 0); // blocks [0, 1), [1, 5), [5, 9), [9, 10)
    EXPECT_EQ(t.Pixels(), (std::vector<uint16_t>{0, 2, 2, 2, 2, 6, 6, 6, 6, 9}));
    // The first block of a rect starting at (5, 5) with n = 8 is [5, 8) x [5, 8).
    Guarded32 u(12, 12);
    u.Paint([](int32_t x, int32_t y) { return Xrgb(uint32_t(x), uint32_t(y), 0); });
    const Rect r{5, 5, 12, 12};
    EXPECT_EQ(u.Mosaic(8, &r, 1, 0, 0), 0);
    EXPECT_EQ(u.At(5, 5), Xrgb(6, 6, 0));
    EXPECT_EQ(u.At(7, 7), Xrgb(6, 6, 0));
    EXPECT_EQ(u.At(8, 8), Xrgb(9, 9, 0)); // [8, 12): 9.5
    EXPECT_EQ(u.At(4, 4), Xrgb(4, 4, 0));
}

TEST(RasterMosaicTest, BadArgumentsAndEmptyRects) {
    Guarded32 s(8, 8);
    s.Paint([](int32_t x, int32_t y) { return Xrgb(uint32_t(x), uint32_t(y), 1); });
    const std::vector<uint32_t> before = s.Pixels();
    EXPECT_EQ(s.Mosaic(0, nullptr, 1, 0, 0), 2);
    EXPECT_EQ(s.Mosaic(-4, nullptr, 1, 0, 0), 2);
    EXPECT_EQ(s.Mosaic(4, nullptr, 0, 0, 0), 2);
    EXPECT_EQ(s.Mosaic(4, nullptr, -1, 0, 0), 2);
    const Rect rects[] = {{3, 3, 3, 7}, {6, 6, 2, 2}, {9, 0, 20, 8}, {INT_MIN, INT_MAX, INT_MIN, INT_MAX}};
    for (const Rect& r : rects) EXPECT_EQ(s.Mosaic(3, &r, 1, INT_MIN, INT_MAX), 0);
    EXPECT_EQ(s.Mosaic(INT_MAX, nullptr, INT_MAX, INT_MIN, INT_MIN), 0); // one block, one sample
    EXPECT_EQ(s.At(7, 7), Xrgb(0, 0, 1));
    EXPECT_EQ(s.locks, s.unlocks);
    s.Paint([&](int32_t x, int32_t y) { return before[size_t(y * 8 + x)]; });
    EXPECT_TRUE(s.GuardsIntact());
}

// A 1-pixel-wide column whose rows hold 10, 20, 40, 80, 160, 250 in blue.
template <class G>
void PaintColumn(G& s) {
    const uint32_t v[6] = {10, 20, 40, 80, 160, 250};
    s.Paint([&](int32_t, int32_t y) { return v[y]; });
}

TEST(RasterBlurTest, SampleRowsAreCongruentAtTheEdges) {
    Guarded32 src(1, 6), dst(1, 6);
    PaintColumn(src);
    EXPECT_EQ(dst.Blur(2, &src, nullptr, 2), 0);
    // y = 0: rows 0, 2; y = 1: rows 1, 3 (a start at the top row would give 0, 2);
    // y = 3: rows 1, 3, 5; y = 4: rows 2, 4; y = 5: rows 3, 5.
    EXPECT_EQ(dst.Pixels(), (std::vector<uint32_t>{25, 50, 70, 116, 100, 165}));
    // A radius below the step becomes 0: each pixel on its own.
    EXPECT_EQ(dst.Blur(1, &src, nullptr, 2), 0);
    EXPECT_EQ(dst.Pixels(), src.Pixels());
    // Blurring a surface into itself reads the original pixels.
    EXPECT_EQ(src.Blur(2, &src, nullptr, 2), 0);
    EXPECT_EQ(src.Pixels(), (std::vector<uint32_t>{25, 50, 70, 116, 100, 165}));
}

TEST(RasterBlurTest, BoxAverage16AndBadArguments) {
    Guarded16 src(3, 3), dst(3, 3), small(2, 2);
    src.Paint([](int32_t x, int32_t y) { return Rgb555(uint32_t(x * 10), uint32_t(y * 10), 31); });
    EXPECT_EQ(dst.Blur(1, &src, nullptr, 1), 0);
    EXPECT_EQ(dst.At(1, 1), Rgb555(10, 10, 31));
    EXPECT_EQ(dst.At(0, 0), Rgb555(5, 5, 31));
    EXPECT_EQ(dst.Blur(0, &src, nullptr, 1), 2);
    EXPECT_EQ(dst.Blur(1, nullptr, nullptr, 1), 3);
    EXPECT_EQ(dst.Blur(1, &src, nullptr, 0), 2);
    Guarded32 other(3, 3);
    EXPECT_EQ(dst.Blur(1, &other, nullptr, 1), 27);
    // The rect is cut to the source's size too.
    dst.FillAll(0x7FFF);
    EXPECT_EQ(dst.Blur(INT_MAX, &small, nullptr, 1), 0);
    EXPECT_EQ(dst.At(2, 2), 0x7FFF);
    EXPECT_EQ(dst.At(1, 1), 0);
}

TEST(RasterRotateTest, ZeroCopiesAndOutsideKeepsTheTarget) {
    Guarded32 src(5, 4), dst(7, 6);
    src.Paint([](int32_t x, int32_t y) { return 0xFF000000u | Xrgb(uint32_t(x), uint32_t(y), 3); });
    dst.FillAll(0xDEADBEEFu);
    EXPECT_EQ(src.Rotate(&dst, 0.0f, 0), 0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(dst.At(x, y), x < 5 && y < 4 ? src.At(x, y) : 0xDEADBEEFu) << x << "," << y;
    // A target smaller than the source is written only inside.
    Guarded16 big(9, 9), tiny(3, 2);
    big.FillAll(0x1234);
    EXPECT_EQ(big.Rotate(&tiny, 0.3f, 0), 0);
    EXPECT_TRUE(tiny.GuardsIntact());
}

// A quarter turn of a 3 x 3 surface under double trigonometry of the float angle, per
// pixel: sin is just below 1 and cos just below 0, so truncation toward zero picks the
// neighbour on several pixels. This is the formula's own look, pinned as a golden.
TEST(RasterRotateTest, QuarterTurnGolden) {
    Guarded32 src(3, 3), dst(3, 3);
    src.Paint([](int32_t x, int32_t y) { return uint32_t(y * 3 + x + 1); });
    dst.FillAll(99);
    EXPECT_EQ(src.Rotate(&dst, 1.5707964f, 0), 0);
    EXPECT_EQ(dst.Pixels(), (std::vector<uint32_t>{3, 5, 8, 2, 5, 4, 1, 1, 4}));
}

TEST(RasterRotateTest, BadTargets) {
    Guarded32 s(3, 3), other32(3, 3);
    Guarded16 other16(3, 3);
    EXPECT_EQ(s.Rotate(nullptr, 0.0f, 0), 3);
    EXPECT_EQ(s.Rotate(&s, 0.0f, 0), 2);
    EXPECT_EQ(s.Rotate(&other16, 0.0f, 0), 27);
    EXPECT_EQ(s.Rotate(&other32, std::numeric_limits<float>::quiet_NaN(), 0), 2);
    other32.failLock = true;
    EXPECT_EQ(s.Rotate(&other32, 0.0f, 0), 26);
    EXPECT_EQ(s.locks, s.unlocks);
}

} // namespace
