/*
 * Runs each drawing operation with the fast paths off, then on with AVX2 allowed and refused, and
 * demands identical pixels. A table wraps the operations in one signature, so the typed tests can
 * drive them all from one argument set, for 16-bit and 32-bit surfaces alike. Each run starts from
 * its own copy of the same destination, since many operations read what they overwrite. The
 * switches in raster are shared state: they must be set before each run and put back afterwards.
 * The last test covers the 32-bit sepia over all 24-bit colours.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RasterTestSurface.h"
#include "engine/raster/FastPaths.h"

// Every fast path against the plain per-pixel path on random surfaces: sizes around the
// vector widths, pitches with padding, clipped and unclipped places, keys in runs and
// alone, random alphas and masks. The pixels (and the guards around them) must agree.
namespace {

// One argument set for the whole table; an operation takes what it needs and ignores the rest.
// maskX and maskY also serve as the mosaic's origin, and step is shared by Mosaic and Blur.
struct Args {
    int32_t x = 0, y = 0, maskX = 0, maskY = 0;
    Rect rect{};
    bool wholeSource = false;
    uint32_t key = 0, alpha = 0, colour = 0;
    int32_t n = 1, step = 1, radius = 1;
    float angle = 0;
    const Rect* Source() const { return wholeSource ? nullptr : &rect; }
};

// d is the surface written and compared, s the source and m the mask. Operations that work in
// place leave s and m unnamed.
template <class G>
using Op = std::function<EngineError(G& d, G& s, G& m, const Args& a)>;

template <class G>
struct NamedOp {
    const char* name;
    Op<G> run;
};

template <class G>
std::vector<NamedOp<G>> Operations() {
    // A new operation needs only an entry here to be covered by both typed tests. Rotate is the
    // odd one: it is called on the source and takes the target as its argument, so s and d change
    // places.
    return {
        {"Blit", [](G& d, G& s, G&, const Args& a) { return d.Blit(a.x, a.y, &s, a.Source()); }},
        {"BlitKeyed", [](G& d, G& s, G&, const Args& a) { return d.BlitKeyed(a.x, a.y, &s, a.Source(), a.key); }},
        {"BlitKeyedAlpha",
         [](G& d, G& s, G&, const Args& a) { return d.BlitKeyedAlpha(a.x, a.y, &s, a.Source(), a.key, a.alpha); }},
        {"BlitAdd", [](G& d, G& s, G&, const Args& a) { return d.BlitAdd(a.x, a.y, &s, a.Source()); }},
        {"BlitSubtract", [](G& d, G& s, G&, const Args& a) { return d.BlitSubtract(a.x, a.y, &s, a.Source()); }},
        {"BlitMultiply", [](G& d, G& s, G&, const Args& a) { return d.BlitMultiply(a.x, a.y, &s, a.Source()); }},
        {"BlitAlpha", [](G& d, G& s, G&, const Args& a) { return d.BlitAlpha(a.x, a.y, &s, a.Source(), a.alpha); }},
        {"BlitAlphaRgb",
         [](G& d, G& s, G&, const Args& a) { return d.BlitAlphaRgb(a.x, a.y, &s, a.Source(), a.alpha); }},
        {"BlitMasked",
         [](G& d, G& s, G& m, const Args& a) { return d.BlitMasked(a.x, a.y, &s, a.Source(), &m, a.maskX, a.maskY); }},
        {"BlitMultiplyMasked",
         [](G& d, G& s, G& m, const Args& a) {
             return d.BlitMultiplyMasked(a.x, a.y, &s, a.Source(), &m, a.maskX, a.maskY);
         }},
        {"FillRect", [](G& d, G&, G&, const Args& a) { return d.FillRect(a.colour, a.wholeSource ? nullptr : &a.rect); }},
        {"Sepia", [](G& d, G&, G&, const Args& a) { return d.Sepia(a.wholeSource ? nullptr : &a.rect); }},
        {"AddColour", [](G& d, G&, G&, const Args& a) { return d.AddColour(a.colour, a.wholeSource ? nullptr : &a.rect); }},
        {"SubtractColour",
         [](G& d, G&, G&, const Args& a) { return d.SubtractColour(a.colour, a.wholeSource ? nullptr : &a.rect); }},
        {"ScreenColour",
         [](G& d, G&, G&, const Args& a) { return d.ScreenColour(a.colour, a.wholeSource ? nullptr : &a.rect); }},
        {"MultiplyColour",
         [](G& d, G&, G&, const Args& a) { return d.MultiplyColour(a.colour, a.wholeSource ? nullptr : &a.rect); }},
        {"Mosaic",
         [](G& d, G&, G&, const Args& a) {
             return d.Mosaic(a.n, a.wholeSource ? nullptr : &a.rect, a.step, a.maskX, a.maskY);
         }},
        // Blocks of 2 sampled whole take a path of their own.
        {"Mosaic 2",
         [](G& d, G&, G&, const Args& a) { return d.Mosaic(2, a.wholeSource ? nullptr : &a.rect, 1, a.maskX, a.maskY); }},
        {"Blur",
         [](G& d, G& s, G&, const Args& a) { return d.Blur(a.radius, &s, a.wholeSource ? nullptr : &a.rect, a.step); }},
        {"Rotate", [](G& d, G& s, G&, const Args& a) { return s.Rotate(&d, a.angle, 0); }},
    };
}

template <class G>
class FastPathTest : public ::testing::Test {
protected:
    using P = typename G::Pixel;
    // A failed ASSERT leaves the test at once, possibly with the fast paths off or AVX2 refused.
    // Resetting here keeps that from reaching the next test, which would then compare the plain
    // path with itself.
    void TearDown() override {
        raster::SetFastPaths(true);
        raster::SetAvx2(true);
    }

    static bool Is16() { return sizeof(P) == 2; }

    // A surface of random pixels, with runs of `keyPixel` so whole vectors of keys, of
    // no keys and of both occur.
    static std::unique_ptr<G> Random(std::mt19937& rng, int32_t w, int32_t h, P keyPixel) {
        // Adds 0 to 4 pixels of padding per row, so code that takes the width for the pitch drifts
        // from the second row on.
        auto g = std::make_unique<G>(w, h, int32_t(rng() % 5));
        bool inRun = false;
        g->Paint([&](int32_t, int32_t) {
            // Flipping with a chance of 1 in 9 gives runs of about 9 pixels on average, with
            // single pixels and much longer runs among them.
            if (rng() % 9 == 0) inRun = !inRun;
            return inRun ? keyPixel : P(rng());
        });
        return g;
    }
};

using Families = ::testing::Types<Guarded16, Guarded32>;
TYPED_TEST_SUITE(FastPathTest, Families);

TYPED_TEST(FastPathTest, GiveThePlainPathsPixels) {
    using G = TypeParam;
    using P = typename G::Pixel;
    std::mt19937 rng(2024);
    const float angles[] = {0.0f, 0.1745f, -0.349f, 1.5708f, 3.14159f, -2.5f, 0.9f};
    for (const NamedOp<G>& op : Operations<G>()) {
        SCOPED_TRACE(op.name);
        for (int trial = 0; trial < 150; ++trial) {
            const int32_t dw = 1 + int32_t(rng() % 45), dh = 1 + int32_t(rng() % 7);
            const int32_t sw = 1 + int32_t(rng() % 45), sh = 1 + int32_t(rng() % 7);
            Args a;
            // 32-bit keys are COLORREFs, 16-bit ones 0x00RRGGBB; magenta reads the same both ways.
            a.key = trial % 3 ? 0xFF00FF : uint32_t(rng()) & 0xF8F8F8;
            // Builds the pixel that the key matches in this family. In 16 bits, 0xFF00FF gives 31
            // << 10 | 31 = 0x7C1F; in 32 bits red and blue swap, so 0x102030 becomes 0x302010.
            // Random keys have the low three bits of each channel clear, so five bits hold them
            // without loss.
            const P keyPixel = this->Is16() ? P(((a.key >> 19) & 31) << 10 | ((a.key >> 11) & 31) << 5 | ((a.key >> 3) & 31))
                                            : P((a.key & 0xFF) << 16 | (a.key & 0xFF00) | ((a.key >> 16) & 0xFF));
            a.alpha = uint32_t(rng()) & 0xFFFFFF;
            // Every fifth trial takes an end of the alpha range, in turn 0 (trial 0) and 0xFFFFFF
            // (trial 5), as random values would hardly ever hit either.
            if (trial % 5 == 0) a.alpha = (trial / 5 % 2) ? 0xFFFFFF : 0;
            a.colour = trial % 4 == 0 ? 0 : uint32_t(rng()) & 0xFFFFFF;
            // x runs from -10 to 49 and y from -3 to 8, while the destination has at most 45 x 7
            // pixels. So places are cut on each side, and some miss the surface altogether.
            a.x = int32_t(rng() % 60) - 10;
            a.y = int32_t(rng() % 12) - 3;
            a.maskX = int32_t(rng() % 50) - 5;
            a.maskY = int32_t(rng() % 10) - 2;
            a.wholeSource = trial % 4 == 1;
            // Opposite corners are independent, so empty and inverted rects occur and must give
            // the same error code on both paths.
            a.rect = Rect{int32_t(rng() % 50) - 5, int32_t(rng() % 9) - 2, int32_t(rng() % 55) - 5,
                          int32_t(rng() % 10) - 2};
            // n = 16 with step 1 is the one pair here with n / step above 15, where the 32-bit
            // mosaic changes its step.
            a.n = 1 + int32_t(rng() % 16);
            a.step = 1 + int32_t(rng() % 4);
            // The radius may be smaller than the step, which Blur treats as a radius of 0.
            a.radius = 1 + int32_t(rng() % 6);
            // Odd trials walk through the list, which holds zero and near quarter and half turns;
            // even ones take -10.00 to 9.99 radians, so several full turns occur too.
            a.angle = trial % 2 ? angles[trial / 2 % 7] : float(int32_t(rng() % 2000) - 1000) * 0.01f;
            // The pixels have a generator of their own, seeded by the trial, so the draws for the
            // arguments don't shift them.
            std::mt19937 pixels{uint32_t(trial)};
            auto d0 = this->Random(pixels, dw, dh, keyPixel);
            auto s = this->Random(pixels, sw, sh, keyPixel);
            auto m = this->Random(pixels, 1 + int32_t(pixels() % 50), 1 + int32_t(pixels() % 8), keyPixel);
            // Both copies get the same pitch as the random destination.
            auto copy = [&](const G& from) {
                // The last constructor argument is the padding, so the pitch less the width
                // reproduces the original row layout.
                auto to = std::make_unique<G>(dw, dh, from.GetPitch() - dw);
                to->Paint([&](int32_t x, int32_t y) { return from.At(x, y); });
                return to;
            };
            // d0 itself is never drawn on; it stays the common starting point for the plain run
            // and both fast ones.
            auto dPlain = copy(*d0);
            raster::SetFastPaths(false);
            const EngineError ePlain = op.run(*dPlain, *s, *m, a);
            raster::SetFastPaths(true);
            // With AVX2 refused, the fast paths must manage with their narrower code, which would
            // otherwise go untested on a machine that has AVX2.
            for (const bool avx2 : {true, false}) {
                raster::SetAvx2(avx2);
                auto dFast = copy(*d0);
                const EngineError eFast = op.run(*dFast, *s, *m, a);
                ASSERT_EQ(ePlain, eFast) << "trial " << trial << " avx2 " << avx2;
                ASSERT_EQ(dPlain->Pixels(), dFast->Pixels()) << "trial " << trial << " avx2 " << avx2 << " " << dw << "x"
                                                             << dh << " from " << sw << "x" << sh << " at " << a.x << ","
                                                             << a.y;
                // Equal pixels don't rule out a vector store that ran past the end of a row or of
                // the surface; the guards show it.
                ASSERT_TRUE(dFast->GuardsIntact()) << "trial " << trial;
            }
            raster::SetAvx2(true);
        }
    }
}

// Whole 800 x 600 surfaces, where the fast paths take their widest steps.
TYPED_TEST(FastPathTest, AgreeOnScreenSizedSurfaces) {
    using G = TypeParam;
    std::mt19937 rng(7);
    // The pixel form of the key 0xFF00FF set below, so the keyed blits meet runs of transparent
    // pixels.
    const typename G::Pixel magenta = this->Is16() ? 0x7C1F : 0xFF00FF;
    auto s = this->Random(rng, 800, 600, magenta);
    auto m = this->Random(rng, 800, 600, magenta);
    auto d0 = this->Random(rng, 800, 600, magenta);
    Args a;
    a.key = 0xFF00FF;
    // Three different channel values, so a path that mixes up the channels or uses one alpha for
    // all of them shows.
    a.alpha = 0x80C040;
    a.colour = 0x336699;
    a.wholeSource = true;
    a.n = 8;
    a.radius = 4;
    a.step = 2;
    a.angle = -0.3f;
    for (const NamedOp<G>& op : Operations<G>()) {
        SCOPED_TRACE(op.name);
        // No padding here, whatever d0 has: rows follow each other directly, as a path that treats
        // the surface as one long row would need.
        auto dPlain = std::make_unique<G>(800, 600, 0);
        dPlain->Paint([&](int32_t x, int32_t y) { return d0->At(x, y); });
        raster::SetFastPaths(false);
        op.run(*dPlain, *s, *m, a);
        raster::SetFastPaths(true);
        for (const bool avx2 : {true, false}) {
            raster::SetAvx2(avx2);
            auto dFast = std::make_unique<G>(800, 600, 0);
            dFast->Paint([&](int32_t x, int32_t y) { return d0->At(x, y); });
            op.run(*dFast, *s, *m, a);
            ASSERT_EQ(dPlain->Pixels(), dFast->Pixels()) << "avx2 " << avx2;
        }
        raster::SetAvx2(true);
    }
}

// The 32-bit sepia's fast path works on buckets of the exact weighted sum and falls back
// per pixel where a channel steps: every 24-bit colour (top byte set too, which must not
// matter) against the double formula of the plain path.
TEST(SepiaFastPath, GivesThePlainPixelsForEveryColour) {
    // 4096 x 16 pixels hold 65536 colours, so 256 chunks cover all 16777216.
    Guarded32 plain(4096, 16, 0), fast(4096, 16, 0);
    for (uint32_t chunk = 0; chunk < 256; ++chunk) {
        // x gives the low 12 bits, y the next 4 and chunk the top 8; odd chunks also set bit 24.
        // Chunk 1, y = 2, x = 3 gives 0x01012003.
        auto colour = [&](int32_t x, int32_t y) { return (chunk << 16 | uint32_t(y) << 12 | uint32_t(x)) | (chunk & 1u) << 24; };
        plain.Paint(colour);
        raster::SetFastPaths(false);
        plain.Sepia(nullptr);
        raster::SetFastPaths(true);
        for (const bool avx2 : {true, false}) {
            raster::SetAvx2(avx2);
            // Sepia works in place, so the colours must be painted again before the second fast
            // run, or it would tone an already toned surface.
            fast.Paint(colour);
            fast.Sepia(nullptr);
            ASSERT_EQ(plain.Pixels(), fast.Pixels()) << "colours from " << (chunk << 16) << " avx2 " << avx2;
        }
        raster::SetAvx2(true);
    }
}

} // namespace
