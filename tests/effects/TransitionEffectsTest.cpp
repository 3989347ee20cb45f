#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/SystemData.h"
#include "effects/Transition.h"
#include "effects/TransitionPixels.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "engine/raster/FastPaths.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

constexpr uint32_t kTestMessage = 0x8124;

int g_ticks = 0;
int g_messages = 0;
// Called by every wait before it sleeps: the back buffer then holds the step just shown.
std::function<void(int)> g_onTick;
void Tick() {
    ++g_ticks;
    if (g_onTick) g_onTick(g_ticks);
}

// Called for each test message the window receives (during a run: between its steps).
std::function<void()> g_onMessage;

platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
    if (m == kTestMessage) {
        ++g_messages;
        if (g_onMessage) g_onMessage();
        return 0;
    }
    return platform::DefWindowProc(w, m, wp, lp);
}

// 0x00RRGGBB channels of the old and new test pictures; both vary along rows and columns.
uint32_t OldRgb(int32_t x, int32_t y) { return uint32_t((x * 7) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40u; }
uint32_t NewRgb(int32_t x, int32_t y) { return 0xC0u << 16 | uint32_t((x + 2 * y) & 0xFF) << 8 | uint32_t((y * 5) & 0xFF); }

// Runs every test in both pixel families: 16 is RGB555, 32 is 0x00RRGGBB words.
class TransitionEffectsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        hl::Reset();
        hl::SetPollStep(0);
        hl::SetCloseWhenExhausted(false);
        hl::SetClock(0x10000);
        window = platform::CreateMainWindow("transition effects", &Proc);
        ASSERT_NE(window, 0u);
        if (Is16())
            presenter = std::make_unique<Presenter16>();
        else
            presenter = std::make_unique<Presenter32>();
        PresenterDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.bitsPerPixel = Is16() ? 16 : 24;
        desc.window = window;
        ASSERT_EQ(presenter->Init(&desc), 0);
        g_AppContext.presenter = presenter.get();
        g_AppContext.backBuffer = presenter->GetPrimarySurface();
        g_AppContext.mainWindow = window;
        g_AppContext.colourDepth = Is16() ? 16 : 24;
        saved = g_SystemData.block;
        g_SystemData.block.transitionLevel = 0;
        platform::Message m;
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) {}
        image = Make();
        PaintRgb(Back(), OldRgb);
        PaintRgb(image, NewRgb);
        g_ticks = 0;
        g_messages = 0;
        g_onTick = nullptr;
        g_Transition.SetSoundTick(&Tick);
        g_Transition.Init();
    }
    void TearDown() override {
        g_onTick = nullptr;
        g_onMessage = nullptr;
        g_Transition.SetSoundTick(nullptr);
        g_Transition.image = nullptr;
        g_Transition.work = nullptr;
        g_SystemData.block = saved;
        g_AppContext.presenter = nullptr;
        g_AppContext.backBuffer = nullptr;
        g_AppContext.mainWindow = 0;
        g_AppContext.looseImages = 0;
        g_AppContext.imageFolder.Assign("");
        for (DrawingSurface* s : made) presenter->ReleaseSurface(s);
        presenter->Term();
        platform::DestroyWindow(window);
        hl::Reset();
    }

    bool Is16() const { return GetParam() == 16; }
    DrawingSurface* Back() const { return g_AppContext.backBuffer; }
    DrawingSurface* Make(int32_t w = 800, int32_t h = 600) {
        DrawingSurface* s = presenter->CreateDrawingSurface(0);
        EXPECT_EQ(s->Create(w, h), 0);
        made.push_back(s);
        return s;
    }

    // The family's pixel of an 0x00RRGGBB colour.
    uint32_t FromRgb(uint32_t c) const {
        if (!Is16()) return c & 0xFFFFFF;
        return ((c >> 19) & 31u) << 10 | ((c >> 11) & 31u) << 5 | ((c >> 3) & 31u);
    }
    static uint32_t Get(DrawingSurface* s, int32_t x, int32_t y) {
        void* p = s->LockPixels();
        const size_t i = size_t(y) * s->GetPitch() + x;
        const uint32_t v = s->GetFormat() == kPixelFormatRgb555 ? static_cast<uint16_t*>(p)[i] : static_cast<uint32_t*>(p)[i] & 0xFFFFFF;
        s->UnlockPixels();
        return v;
    }
    static void Set(DrawingSurface* s, int32_t x, int32_t y, uint32_t v) {
        void* p = s->LockPixels();
        const size_t i = size_t(y) * s->GetPitch() + x;
        if (s->GetFormat() == kPixelFormatRgb555) static_cast<uint16_t*>(p)[i] = uint16_t(v);
        else static_cast<uint32_t*>(p)[i] = v;
        s->UnlockPixels();
    }
    void PaintRgb(DrawingSurface* s, uint32_t (*f)(int32_t, int32_t)) const {
        void* p = s->LockPixels();
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x) {
                const size_t i = size_t(y) * s->GetPitch() + x;
                if (Is16()) static_cast<uint16_t*>(p)[i] = uint16_t(FromRgb(f(x, y)));
                else static_cast<uint32_t*>(p)[i] = FromRgb(f(x, y));
            }
        s->UnlockPixels();
    }
    static std::vector<uint32_t> Pixels(DrawingSurface* s) {
        std::vector<uint32_t> out;
        out.reserve(800 * 600);
        const void* p = s->LockPixels();
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const size_t i = size_t(y) * s->GetPitch() + x;
                out.push_back(s->GetFormat() == kPixelFormatRgb555 ? static_cast<const uint16_t*>(p)[i]
                                                                   : static_cast<const uint32_t*>(p)[i] & 0xFFFFFF);
            }
        s->UnlockPixels();
        return out;
    }
    // Of the 800 x 600 pixels, the 32-bit top byte left out.
    static uint64_t Hash(DrawingSurface* s) {
        uint64_t h = 1469598103934665603ull;
        const void* p = s->LockPixels();
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const size_t i = size_t(y) * s->GetPitch() + x;
                const uint32_t v = s->GetFormat() == kPixelFormatRgb555 ? static_cast<const uint16_t*>(p)[i]
                                                                        : static_cast<const uint32_t*>(p)[i] & 0xFFFFFF;
                h = (h ^ v) * 1099511628211ull;
            }
        s->UnlockPixels();
        return h;
    }
    uint32_t Old(int32_t x, int32_t y) const { return FromRgb(OldRgb(x, y)); }
    uint32_t New(int32_t x, int32_t y) const { return FromRgb(NewRgb(x, y)); }

    // Per channel of the family: (a·wa + b·wb) >> shift.
    uint32_t Mix(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb, uint32_t shift) const {
        const uint32_t bits = Is16() ? 5 : 8, mask = (1u << bits) - 1;
        uint32_t out = 0;
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t ca = (a >> (c * bits)) & mask, cb = (b >> (c * bits)) & mask;
            out |= ((ca * wa + cb * wb) >> shift) << (c * bits);
        }
        return out;
    }

    // Hash of the n-th present of this run, from the headless log.
    static std::string PresentHash(uint32_t n) {
        const std::string key = "present " + std::to_string(n) + " ";
        for (const std::string& line : hl::Log()) {
            const size_t at = line.find(key);
            if (at == std::string::npos) continue;
            const size_t h = line.find("hash=", at);
            return h == std::string::npos ? "" : line.substr(h + 5, line.find(' ', h) - h - 5);
        }
        return "";
    }

    int32_t Run(TransitionType n, const TransitionParams* params = nullptr) {
        return g_Transition.Start(image, n, params, nullptr, nullptr);
    }

    platform::WindowHandle window = 0;
    std::unique_ptr<Presenter> presenter;
    SystemDataBlock saved{};
    std::vector<DrawingSurface*> made;
    DrawingSurface* image = nullptr;
};

struct StepCase {
    TransitionType number;
    uint32_t presents16, ms16;  // presents and virtual milliseconds of the 16-bit run
    uint32_t presents32, ms32;
    bool endsOnNew;
};

// Drawing takes no virtual time, so every wait sleeps exactly one interval. The slow mosaic
// changes its interval without restarting the clock: its first new-picture step still
// waits 160 ms.
const StepCase kStepCases[] = {
    {10, 4, 400, 4, 400, true},        {11, 8, 800, 8, 800, true},        {12, 16, 1600, 16, 1600, true},
    {20, 4, 300, 4, 300, true},        {21, 8, 700, 8, 700, true},        {22, 16, 1500, 16, 1500, true},
    {23, 32, 3100, 32, 3100, true},    {24, 4, 30, 4, 30, true},          {25, 1, 0, 1, 0, false},
    {26, 1, 0, 1, 0, false},           {27, 1, 0, 1, 0, false},           {30, 80, 7800, 80, 7800, true},
    {31, 32, 3200, 32, 3200, true},    {33, 16, 60, 16, 60, true},        {34, 16, 60, 16, 60, true},
    {35, 32, 124, 32, 124, true},      {36, 32, 124, 32, 124, true},      {40, 20, 600, 20, 600, true},
    {41, 20, 600, 20, 600, true},      {42, 32, 960, 32, 960, true},      {43, 51, 510, 51, 510, true},
    {44, 21, 600, 21, 600, true},      {45, 41, 1200, 41, 1200, true},    {47, 633, 0, 108, 3210, true},
    {48, 833, 0, 67, 1980, true},      {49, 40, 400, 40, 400, true},      {50, 1, 0, 1, 0, true},
    {60, 10, 270, 10, 270, true},      {61, 16, 2040, 16, 2040, true},    {80, 109, 1080, 109, 1080, true},
    {81, 119, 1180, 119, 1180, true},  {84, 31, 600, 31, 600, true},      {85, 31, 600, 31, 600, true},
    {86, 41, 800, 41, 800, true},      {87, 42, 820, 42, 820, true},
};

TEST_P(TransitionEffectsTest, EachEffectTakesItsStepsAndEndsOnTheNewPicture) {
    const std::vector<uint32_t> fresh = Pixels(image);
    const int32_t surfaces = presenter->GetSurfaceCount();
    for (const StepCase& c : kStepCases) {
        PaintRgb(Back(), OldRgb);
        g_ticks = 0;
        const uint32_t presents = hl::PresentCount();
        const uint64_t t0 = hl::Elapsed();
        EXPECT_EQ(Run(c.number), 1) << c.number;
        EXPECT_EQ(hl::PresentCount() - presents, Is16() ? c.presents16 : c.presents32) << c.number;
        EXPECT_EQ(hl::Elapsed() - t0, Is16() ? c.ms16 : c.ms32) << c.number;
        if (c.endsOnNew) {
            EXPECT_EQ(Pixels(Back()), fresh) << c.number;
        }
        // Where the surfaces come back to the presenter, none is left behind.
        EXPECT_EQ(presenter->GetSurfaceCount(), surfaces) << c.number;
        EXPECT_EQ(g_Transition.work->GetWidth(), 0) << c.number;  // its pixels freed
    }
}

TEST_P(TransitionEffectsTest, LineBandFadesPresentEachLineAndEndOnTheNewPicture) {
    // Thousands of presents; the stepping is the same in both families.
    if (Is16()) GTEST_SKIP();
    for (TransitionType n : {82, 83}) {
        PaintRgb(Back(), OldRgb);
        const uint32_t presents = hl::PresentCount();
        const uint64_t t0 = hl::Elapsed();
        Run(n);
        EXPECT_EQ(hl::Elapsed() - t0, n == 82 ? 690u : 800u);
        EXPECT_GT(hl::PresentCount() - presents, n == 82 ? 69u * 10 : 80u * 10);
        EXPECT_EQ(Pixels(Back()), Pixels(image)) << n;
    }
}

TEST_P(TransitionEffectsTest, SingleBlendStaysOnTheScreen) {
    Run(25);
    for (auto [x, y] : {std::pair{0, 0}, {123, 45}, {799, 599}}) {
        if (!Is16())
            EXPECT_EQ(Get(Back(), x, y), Mix(New(x, y), 64, Old(x, y), 191, 8)) << x << "," << y;
        else
            EXPECT_NE(Get(Back(), x, y), New(x, y));
    }
    EXPECT_EQ(g_ticks, 0);
}

// 16-bit: the alpha table at m = 64 >> 3 = 8 of 31, each channel (old·23 + new·8) / 31.
TEST_P(TransitionEffectsTest, SingleBlendOfTheSixteenBitFamilyUsesTheAlphaTable) {
    if (!Is16()) GTEST_SKIP();
    Run(25);
    for (auto [x, y] : {std::pair{0, 0}, {123, 45}, {799, 599}, {37, 411}}) {
        const uint32_t o = Old(x, y), n = New(x, y);
        uint32_t want = 0;
        for (uint32_t c = 0; c < 15; c += 5) want |= ((((o >> c) & 31) * 23 + ((n >> c) & 31) * 8) / 31) << c;
        EXPECT_EQ(Get(Back(), x, y), want) << x << "," << y;
    }
}

// A message dispatched between steps that asks for another transition is refused: the
// run goes on with its own picture and ends on it.
TEST_P(TransitionEffectsTest, ARunStartedFromInsideARunIsRefused) {
    DrawingSurface* other = Make();
    other->FillRect(0x0000ff, nullptr);
    std::vector<int32_t> nested;
    g_onMessage = [&] {
        EXPECT_EQ(g_Transition.IsRunning(), 1);
        const Rect part{0, 0, 100, 100};
        nested.push_back(g_Transition.Start(other, 0, nullptr, &part, nullptr));
        nested.push_back(g_Transition.Start(other, 20, nullptr, nullptr, nullptr));
    };
    platform::PostMessage(window, kTestMessage, 0, 0);
    EXPECT_EQ(Run(20), 1);
    EXPECT_EQ(nested, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(g_Transition.IsRunning(), 0);
    EXPECT_EQ(g_Transition.image, image);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
    g_onMessage = nullptr;
    EXPECT_EQ(Run(0), 1);  // after the run, another one starts
}

TEST_P(TransitionEffectsTest, CrossFadeStepsUseTheirAlphaAndNeverTheFullOne) {
    std::vector<uint32_t> seen;
    g_onTick = [&](int) { seen.push_back(Get(Back(), 10, 20)); };
    Run(20);
    ASSERT_EQ(seen.size(), 3u);
    // Each step starts from the old picture again, so step i is one blend of 64·i.
    for (int i = 0; i < 3; ++i) {
        PaintRgb(Back(), OldRgb);
        Back()->BlitAlpha(0, 0, image, nullptr, uint32_t(64 * (i + 1)));
        EXPECT_EQ(seen[size_t(i)], Get(Back(), 10, 20)) << i;
        EXPECT_NE(seen[size_t(i)], New(10, 20)) << i;
    }
}

// The blur of 30 and 31 against a direct reading of its rule on a small picture.
TEST_P(TransitionEffectsTest, BlurSamplesEverySecondPixelOfItsWindowAndRoundsUp) {
    constexpr int32_t w = 13, h = 9;
    DrawingSurface* a = Make(w, h);
    DrawingSurface* b = Make(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) Set(a, x, y, FromRgb(uint32_t(x * 37 + y * 11) * 0x010307u & 0xFFFFFF));
    BlurForTransition(a, b);
    const uint32_t bits = Is16() ? 5 : 8, mask = (1u << bits) - 1;
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            uint32_t want = 0;
            for (uint32_t c = 0; c < 3; ++c) {
                uint32_t sum = 0, count = 0;
                for (int32_t y = std::max(py - 5, 0); y <= std::min(py + 5, h) - 1; y += 2)
                    for (int32_t x = std::max(px - 5, 0); x <= std::min(px + 5, w) - 1; x += 2) {
                        sum += (Get(a, x, y) >> (c * bits)) & mask;
                        ++count;
                    }
                want |= ((sum + count - 1) / count) << (c * bits);
            }
            ASSERT_EQ(Get(b, px, py), want) << px << "," << py;
        }
}

// The separable blur against the window read pixel by pixel, on sizes below and around
// the window and on the whole screen.
TEST_P(TransitionEffectsTest, SeparableBlurGivesTheWindowsPixels) {
    const int32_t sizes[][2] = {{1, 1}, {2, 3}, {5, 1}, {6, 7}, {9, 10}, {10, 9}, {33, 17}, {7, 41}, {800, 600}};
    uint32_t seed = 1;
    for (const auto& size : sizes) {
        DrawingSurface* a = Make(size[0], size[1]);
        DrawingSurface* plain = Make(size[0], size[1]);
        DrawingSurface* fast = Make(size[0], size[1]);
        for (int32_t y = 0; y < size[1]; ++y)
            for (int32_t x = 0; x < size[0]; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Bright pixels in runs push the sums to their largest.
                Set(a, x, y, FromRgb((seed >> 8) % 3 ? 0xFFFFFF : seed >> 8));
            }
        raster::SetFastPaths(false);
        BlurForTransition(a, plain);
        raster::SetFastPaths(true);
        for (const bool avx2 : {true, false}) {
            raster::SetAvx2(avx2);
            BlurForTransition(a, fast);
            raster::SetAvx2(true);
            for (int32_t y = 0; y < size[1]; ++y)
                for (int32_t x = 0; x < size[0]; ++x)
                    ASSERT_EQ(Get(fast, x, y), Get(plain, x, y))
                        << size[0] << "x" << size[1] << " at " << x << "," << y << " avx2 " << avx2;
        }
    }
}

TEST_P(TransitionEffectsTest, SpinStepsThatRunLateDoNotSleep) {
    // Every step takes 10 ms of drawing against a 4 ms interval.
    g_onTick = [](int) { hl::Advance(10); };
    const uint64_t t0 = hl::Elapsed();
    Run(33);
    EXPECT_EQ(g_ticks, 15);
    EXPECT_EQ(hl::Elapsed() - t0, 150u);
}

TEST_P(TransitionEffectsTest, SoftWipeDownBlendsItsBandByRow) {
    if (Is16()) {
        // Unpaced: no music service, no waits.
        presenter->Present(nullptr);
        const uint32_t presents = hl::PresentCount();
        Run(47);
        EXPECT_EQ(g_ticks, 0);
        EXPECT_EQ(PresentHash(presents + 300), "0xfd647307f008e8c5");
        return;
    }
    std::vector<uint32_t> rows;
    // Step 33 is the one whose band starts at row 0.
    g_onTick = [&](int tick) {
        if (tick == 33)
            for (int32_t r : {0, 1, 128, 255, 256}) rows.push_back(Get(Back(), 5, r));
    };
    Run(47);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], Mix(Old(5, 0), 0, New(5, 0), 255, 8));
    EXPECT_EQ(rows[1], Mix(Old(5, 1), 1, New(5, 1), 254, 8));
    EXPECT_EQ(rows[2], Mix(Old(5, 128), 128, New(5, 128), 127, 8));
    EXPECT_EQ(rows[3], Mix(Old(5, 255), 255, New(5, 255), 0, 8));
    EXPECT_EQ(rows[4], Old(5, 256));
}

TEST_P(TransitionEffectsTest, DiagonalWipeRunsOnTheClockAloneForTwoSeconds) {
    hl::SetPollStep(50);  // each clock read moves 50 ms
    platform::PostMessage(window, kTestMessage, 0, 0);
    const uint32_t presents = hl::PresentCount();
    const uint64_t t0 = hl::Elapsed();
    Run(46);
    // Frames at 50, 100, ... 2000 ms and the final copy.
    EXPECT_EQ(hl::PresentCount() - presents, 41u);
    EXPECT_GE(hl::Elapsed() - t0, 2000u);
    EXPECT_LT(hl::Elapsed() - t0, 2150u);
    EXPECT_EQ(g_ticks, 0);
    EXPECT_EQ(g_messages, 0);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
    // A middle frame, pinned.
    EXPECT_EQ(PresentHash(presents + 20), Is16() ? "0xa694cf766ac39b7" : "0x7d63f00cc9505717");
}

TEST_P(TransitionEffectsTest, RandomTilesComeInTheOrderOfTheSeededSwaps) {
    // The order the effect makes from the same seed: 1000 swaps, first position drawn first.
    platform::SRand(7);
    int order[320];
    for (int t = 0; t < 320; ++t) order[t] = t;
    for (int s = 0; s < 1000; ++s) {
        const int a = platform::Rand() % 320;
        const int b = platform::Rand() % 320;
        std::swap(order[a], order[b]);
    }
    int wrong = 0, checked = 0;
    g_onTick = [&](int tick) {
        if (tick != 1 && tick != 2 && tick != 17) return;
        // Present m shows the tiles whose entries are 0 to 10m + 8.
        for (int t = 0; t < 300; ++t) {
            const int32_t x = (t % 20) * 40 + 39, y = (t / 20) * 40 + 39;
            const bool shown = Get(Back(), x, y) == New(x, y);
            wrong += shown != (order[t] <= 10 * tick + 8);
            ++checked;
        }
    };
    platform::SRand(7);
    Run(42);
    EXPECT_EQ(checked, 900);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
}

TEST_P(TransitionEffectsTest, ShakeMovesTheOldPictureOnBlackThenShowsTheNew) {
    TransitionParams p{};
    p.value[0] = 0;
    p.value[1] = 8;
    p.value[2] = 30;
    p.value[3] = 300;
    // Only the horizontal offset draws a number: rand() % 8 × 2 − 8.
    platform::SRand(3);
    std::vector<int32_t> offsets;
    for (int i = 0; i < 10; ++i) offsets.push_back(platform::Rand() % 8 * 2 - 8);
    int wrong = 0;
    g_onTick = [&](int tick) {
        const int32_t dx = offsets[size_t(tick - 1)];
        for (int32_t x : {0, 1, 7, 400, 792, 793, 799}) {
            const int32_t from = x - dx;
            const uint32_t want = from >= 0 && from < 800 ? Old(from, 300) : 0;
            wrong += Get(Back(), x, 300) != want;
        }
    };
    platform::SRand(3);
    const uint32_t presents = hl::PresentCount();
    const uint64_t t0 = hl::Elapsed();
    Run(70, &p);
    EXPECT_EQ(g_ticks, 10);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(hl::PresentCount() - presents, 11u);
    EXPECT_EQ(hl::Elapsed() - t0, 300u);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
    // A duration of 0 goes straight to the new picture.
    PaintRgb(Back(), OldRgb);
    p.value[3] = 0;
    g_ticks = 0;
    g_onTick = nullptr;
    Run(70, &p);
    EXPECT_EQ(g_ticks, 0);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
}

struct GeometryCase {
    TransitionType number;
    int tick;  // the step whose picture is checked (1 = the first)
    int32_t x, y;
    bool fromNew;
    int32_t fromX, fromY;  // the source pixel in that picture
};

// Where pixels come from in the middle of the splits and slides.
const GeometryCase kGeometry[] = {
    // 44, step k = 5: the halves pushed out by 100, the new picture between.
    {44, 6, 0, 10, false, 100, 10},   {44, 6, 299, 10, false, 399, 10}, {44, 6, 300, 10, true, 300, 10},
    {44, 6, 499, 10, true, 499, 10},  {44, 6, 500, 10, false, 400, 10}, {44, 6, 799, 10, false, 699, 10},
    // 45, step m = 6: band 0 opened by 120, band 1 by 40, band 2 not yet.
    {45, 7, 0, 5, false, 120, 5},     {45, 7, 280, 5, true, 280, 5},    {45, 7, 0, 125, false, 40, 125},
    {45, 7, 361, 125, true, 361, 125}, {45, 7, 399, 250, false, 399, 250},
    // 84 down, k = 10: new rows 400..599 on top, old shifted down by 200.
    {84, 11, 5, 0, true, 5, 400},     {84, 11, 5, 199, true, 5, 599},   {84, 11, 5, 200, false, 5, 0},
    // 85 up, k = 10.
    {85, 11, 5, 0, false, 5, 200},    {85, 11, 5, 399, false, 5, 599},  {85, 11, 5, 400, true, 5, 0},
    // 86 right, k = 10.
    {86, 11, 0, 7, true, 600, 7},     {86, 11, 199, 7, true, 799, 7},   {86, 11, 200, 7, false, 0, 7},
    // 87 left: the first step shows the old picture unmoved; k = 10 later.
    {87, 1, 0, 7, false, 0, 7},       {87, 1, 799, 7, false, 799, 7},   {87, 11, 0, 7, false, 200, 7},
    {87, 11, 600, 7, true, 0, 7},
    // 49: 20-pixel columns from the right edge.
    {49, 2, 759, 3, false, 759, 3},   {49, 2, 760, 3, true, 760, 3},
    // 43 after k = 1: stripes 0-7, 16-23 from the left, 776-783, 792-799 from the right.
    {43, 2, 23, 3, true, 23, 3},      {43, 2, 24, 3, false, 24, 3},     {43, 2, 776, 3, true, 776, 3},
    {43, 2, 775, 3, false, 775, 3},
    // 40 after pass 1: rows 0, 1, 20, 21.
    {40, 2, 9, 21, true, 9, 21},      {40, 2, 9, 22, false, 9, 22},
};

TEST_P(TransitionEffectsTest, SplitsAndSlidesPlaceTheirPieces) {
    for (TransitionType n : {40, 43, 44, 45, 49, 84, 85, 86, 87}) {
        PaintRgb(Back(), OldRgb);
        std::vector<std::pair<const GeometryCase*, uint32_t>> got;
        g_onTick = [&](int tick) {
            for (const GeometryCase& c : kGeometry)
                if (c.number == n && c.tick == tick) got.push_back({&c, Get(Back(), c.x, c.y)});
        };
        g_ticks = 0;
        Run(n);
        EXPECT_FALSE(got.empty()) << n;
        for (const auto& [c, value] : got) {
            const uint32_t want = c->fromNew ? New(c->fromX, c->fromY) : Old(c->fromX, c->fromY);
            EXPECT_EQ(value, want) << n << " step " << c->tick << " at " << c->x << "," << c->y;
        }
    }
}

TEST_P(TransitionEffectsTest, FlashScreensGreysThenEndsWhite) {
    TransitionParams p{};
    p.value[0] = 3200;
    std::vector<uint32_t> greys;
    g_onTick = [&](int) { greys.push_back(Get(Back(), 0, 0)); };
    const uint64_t t0 = hl::Elapsed();
    Run(71, &p);
    EXPECT_EQ(hl::Elapsed() - t0, 3200u);
    ASSERT_EQ(greys.size(), 32u);
    // Between steps the clean old picture is put back.
    for (uint32_t v : greys) EXPECT_EQ(v, Old(0, 0));
    // The end is the old picture screened with white.
    DrawingSurface* want = Make();
    PaintRgb(want, OldRgb);
    want->ScreenColour(0xFFFFFF, nullptr);
    EXPECT_EQ(Pixels(Back()), Pixels(want));
    const uint32_t white = Get(want, 10, 10);
    // Below 32 ms there are no steps, only the white.
    PaintRgb(Back(), OldRgb);
    p.value[0] = 31;
    g_ticks = 0;
    Run(71, &p);
    EXPECT_EQ(g_ticks, 0);
    EXPECT_EQ(Get(Back(), 10, 10), white);
}

TEST_P(TransitionEffectsTest, ColourFlashStepsFifteenColoursOnTheClockAlone) {
    TransitionParams p{};
    p.value[0] = 1600;
    p.value[4] = p.value[5] = p.value[6] = 255;
    PaintRgb(Back(), [](int32_t, int32_t) { return 0u; });
    platform::PostMessage(window, kTestMessage, 0, 0);
    const uint32_t presents = hl::PresentCount();
    const uint64_t t0 = hl::Elapsed();
    Run(72, &p);
    EXPECT_EQ(hl::Elapsed() - t0, 1500u);
    EXPECT_EQ(hl::PresentCount() - presents, 16u);
    EXPECT_EQ(g_ticks, 0);
    EXPECT_EQ(g_messages, 0);
    // Each step screens the clean old picture (black) with grey 15·i; the end with white.
    DrawingSurface* want = Make();
    want->FillRect(0, nullptr);
    want->ScreenColour(0xFFFFFF, nullptr);
    EXPECT_EQ(Pixels(Back()), Pixels(want));
    // Distinct greys, one per step.
    std::vector<std::string> hashes;
    for (uint32_t i = 1; i <= 16; ++i) hashes.push_back(PresentHash(presents + i));
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());
}

struct PinnedFrame {
    TransitionType number;
    uint32_t present;  // 1 = the run's first present
    const char* hash16;
    const char* hash32;
};

// Middle frames of the effects that compute their pixels, pinned.
const PinnedFrame kPinned[] = {
    {25, 1, "0xdb632fb99d9c5565", "0x5dbed6b906ea2625"},
    {27, 1, "0xaba3a8a35a4a1925", "0x145646b2f0bc2025"},
    {20, 2, "0x22aac4899337b9e5", "0xb9548553d38fe025"},
    {30, 8, "0x9648dc089c46a1e5", "0x26dbcad811eedac5"},
    {30, 50, "0xe25ff0a3ab294e65", "0xc263e80a35790f25"},
    {31, 20, "0xbb64d22124b9e525", "0xe43d08c104124c05"},
    {33, 7, "0x9cdddd965048e006", "0xccae4cef22b07773"},
    {36, 20, "0x67b36002ddba60e1", "0x21c4b92fcd7602bf"},
    {60, 3, "0xe6a34884b20ce325", "0xdfb92d6c5147bf25"},
    {61, 12, "0xb9004585bfed6a25", "0x49d7e11bd387325"},
    {80, 40, "0xcf838dbb03c16e85", "0xb07166ed411bf6e5"},
    {81, 60, "0xdc67d3a157de6a71", "0x3189b08292ab8b06"},
    // The 16-bit soft wipes take hundreds of presents; 47 is pinned with its row test.
    {47, 60, nullptr, "0x4c1cacc92aff78e5"},
    {48, 30, nullptr, "0x545f77a29063957c"},
};

TEST_P(TransitionEffectsTest, MiddleFramesArePinned) {
    for (const PinnedFrame& f : kPinned) {
        if (!(Is16() ? f.hash16 : f.hash32)) continue;
        PaintRgb(Back(), OldRgb);
        // The window shows the old picture, whatever ran before.
        presenter->Present(nullptr);
        const uint32_t presents = hl::PresentCount();
        Run(f.number);
        const std::string want = Is16() ? f.hash16 : f.hash32;
        EXPECT_EQ(PresentHash(presents + f.present), want) << f.number << " present " << f.present;
    }
}

TEST_P(TransitionEffectsTest, WideDissolveAndCrossFadesPresentTheDestination) {
    const Rect area{0, 0, 800, 600};
    const Rect dest{0, 0, 800, 600 - 100};
    auto rects = [&](TransitionType n) {
        hl::ClearLog();
        g_Transition.Start(image, n, nullptr, &area, &dest);
        std::vector<std::string> out;
        for (const std::string& line : hl::Log()) {
            const size_t at = line.find(" rect=");
            if (line.find("present ") != std::string::npos && at != std::string::npos)
                out.push_back(line.substr(at + 6, line.find(' ', at + 6) - at - 6));
        }
        return out;
    };
    const std::vector<std::string> d12 = rects(12);
    ASSERT_EQ(d12.size(), 16u);
    EXPECT_EQ(d12[0], "0,0,800,500");
    const std::vector<std::string> d21 = rects(21);
    ASSERT_EQ(d21.size(), 8u);
    EXPECT_EQ(d21[0], "0,0,800,500");
    EXPECT_EQ(d21[7], "0,0,800,600");  // the final copy shows the area
    const std::vector<std::string> d10 = rects(10);
    ASSERT_EQ(d10.size(), 4u);
    EXPECT_EQ(d10[0], "0,0,800,600");
}

TEST_P(TransitionEffectsTest, LockedPixelEffectsWithASmallPictureCopyIt) {
    // These address 800 x 600 pixels directly; a smaller picture is only copied.
    image = Make(400, 300);
    PaintRgb(image, NewRgb);
    hl::SetPollStep(50);
    for (TransitionType n : {46, 47, 48, 50}) {
        PaintRgb(Back(), OldRgb);
        const uint32_t presents = hl::PresentCount();
        EXPECT_EQ(Run(n), 1) << n;
        EXPECT_EQ(hl::PresentCount() - presents, 1u) << n;
        EXPECT_EQ(Get(Back(), 399, 299), New(399, 299)) << n;
        EXPECT_EQ(Get(Back(), 400, 300), Old(400, 300)) << n;
    }
}

// A rule image of 24-bit rows whose blue byte is level(x, y).
std::string WriteRule(const std::filesystem::path& folder, const char* name, uint8_t (*level)(int32_t, int32_t)) {
    const int32_t w = 800, h = 600;
    std::vector<uint8_t> f(54 + size_t(w) * h * 3, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i)); };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = 24;
    put32(34, uint32_t(w * h * 3));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = 54 + (size_t(h - 1 - y) * w + x) * 3;
            f[at] = level(x, y);
        }
    const std::filesystem::path file = folder / (std::string(name) + ".bmp");
    FILE* out = std::fopen(file.string().c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return (folder.string() + "/");
}

class RuleTransitionTest : public TransitionEffectsTest {
protected:
    void SetUp() override {
        TransitionEffectsTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("fx2_rule_" + std::to_string(GetParam()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        g_AppContext.looseImages = 1;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        TransitionEffectsTest::TearDown();
    }
    std::filesystem::path folder;
};

// 32-bit levels: left half 0, right half 31, the last column 40 (no level). 16-bit
// levels are the blue byte's top five bits: 0, 3 (24 >> 3) and 25 (200 >> 3).
uint8_t Levels(int32_t x, int32_t y) { return x == 799 ? (y < 300 ? 40 : 200) : x < 400 ? 0 : 24; }
uint8_t Levels32(int32_t x, int32_t y) { return x == 799 ? 40 : x < 400 ? 0 : 31; }

TEST_P(RuleTransitionTest, LevelsComeInOneStepApart) {
    TransitionParams p{};
    std::snprintf(p.name, sizeof p.name, "pef_test");
    g_AppContext.imageFolder.Assign(WriteRule(folder, "pef_test", Is16() ? Levels : Levels32).c_str());
    std::vector<uint32_t> low, high;
    g_onTick = [&](int) {
        low.push_back(Get(Back(), 100, 100));
        high.push_back(Get(Back(), 500, 100));
    };
    const uint64_t t0 = hl::Elapsed();
    const int32_t interval = g_Transition.stepInterval = 77;
    EXPECT_EQ(Run(50, &p), 1);
    EXPECT_EQ(g_Transition.stepInterval, interval);
    if (Is16()) {
        ASSERT_EQ(low.size(), 16u);
        EXPECT_EQ(hl::Elapsed() - t0, 16u * 80);
        EXPECT_EQ(low[0], New(100, 100));
        EXPECT_EQ(high[2], Old(500, 100));
        EXPECT_EQ(high[3], New(500, 100));
        // Level 25 is never reached: the old picture stays.
        EXPECT_EQ(Get(Back(), 799, 400), Old(799, 400));
        EXPECT_EQ(Get(Back(), 799, 100), New(799, 100));  // level 5
        return;
    }
    ASSERT_EQ(low.size(), 49u);
    EXPECT_EQ(hl::Elapsed() - t0, 49u * 41);
    for (uint32_t u = 0; u <= 16; ++u) {
        const uint32_t a = u == 16 ? 255 : 16 * u;
        EXPECT_EQ(low[u], Mix(New(100, 100), a, Old(100, 100), 255 - a, 8)) << u;
    }
    for (uint32_t u = 17; u < 49; ++u) EXPECT_EQ(low[u], low[16]) << u;
    for (uint32_t u = 0; u < 31; ++u) EXPECT_EQ(high[u], Old(500, 100)) << u;
    EXPECT_EQ(high[31], Mix(0, 0, Old(500, 100), 255, 8));
    EXPECT_EQ(high[32], Mix(New(500, 100), 16, Old(500, 100), 239, 8));
    EXPECT_EQ(high[47], Mix(New(500, 100), 255, 0, 0, 8));
    EXPECT_EQ(Get(Back(), 799, 5), Old(799, 5));
}

TEST_P(RuleTransitionTest, MissingOrUnnamedRuleImageIsAPlainCopy) {
    g_AppContext.imageFolder.Assign((folder.string() + "/").c_str());
    TransitionParams p{};
    std::snprintf(p.name, sizeof p.name, "pef_none");
    hl::PushBoxAnswer(1);
    for (const TransitionParams* params : std::vector<const TransitionParams*>{&p, nullptr}) {
        PaintRgb(Back(), OldRgb);
        const uint32_t presents = hl::PresentCount();
        EXPECT_EQ(Run(50, params), 1);
        EXPECT_EQ(hl::PresentCount() - presents, 1u);
        EXPECT_EQ(g_ticks, 0);
        EXPECT_EQ(Pixels(Back()), Pixels(image));
        EXPECT_EQ(g_Transition.work->GetWidth(), 0);
    }
}

TEST_P(RuleTransitionTest, RuleImageSmallerThanTheScreenIsAPlainCopy) {
    // 24-bit 2 x 2 image.
    const uint8_t small[] = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                             0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    FILE* out = std::fopen((folder / "pef_small.bmp").string().c_str(), "wb");
    std::fwrite(small, 1, sizeof small, out);
    std::fclose(out);
    g_AppContext.imageFolder.Assign((folder.string() + "/").c_str());
    TransitionParams p{};
    std::snprintf(p.name, sizeof p.name, "pef_small");
    const uint32_t presents = hl::PresentCount();
    EXPECT_EQ(Run(50, &p), 1);
    EXPECT_EQ(hl::PresentCount() - presents, 1u);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
}

INSTANTIATE_TEST_SUITE_P(Families, TransitionEffectsTest, ::testing::Values(16, 32));
// Levels 0-39 in noise, so every level has pixels next to every other.
uint8_t NoiseLevels(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return uint8_t((h >> 24) % 40);
}

// Noisy pictures with runs of white, so blurs and blends meet their largest sums.
uint32_t NoiseRgb(int32_t x, int32_t y, uint32_t salt) {
    uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u + salt);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h % 3 ? 0xFFFFFF : (h >> 8) & 0xFFFFFF;
}
uint32_t OldNoise(int32_t x, int32_t y) { return NoiseRgb(x, y, 1); }
uint32_t NewNoise(int32_t x, int32_t y) { return NoiseRgb(x / 3, y, 7); }

// The fast paths show the plain paths' pictures at every step of the effects they speed.
TEST_P(RuleTransitionTest, FastPathsShowThePlainPathsSteps) {
    TransitionParams p{};
    std::snprintf(p.name, sizeof p.name, "pef_noise");
    g_AppContext.imageFolder.Assign(WriteRule(folder, "pef_noise", NoiseLevels).c_str());
    PaintRgb(image, NewNoise);
    // The fast paths with AVX2 and in their SSE2 forms.
    auto steps = [&](TransitionType n, bool fast, bool avx2) {
        PaintRgb(Back(), OldNoise);
        std::vector<uint64_t> seen;
        g_onTick = [&](int) { seen.push_back(Hash(Back())); };
        raster::SetFastPaths(fast);
        raster::SetAvx2(avx2);
        Run(n, &p);
        raster::SetFastPaths(true);
        raster::SetAvx2(true);
        seen.push_back(Hash(Back()));
        g_onTick = nullptr;
        return seen;
    };
    for (TransitionType n : {20, 30, 31, 33, 50, 60, 61}) {
        const std::vector<uint64_t> plain = steps(n, false, true);
        EXPECT_EQ(steps(n, true, true), plain) << n;
        EXPECT_EQ(steps(n, true, false), plain) << n << " without AVX2";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RuleTransitionTest, ::testing::Values(16, 32));

}  // namespace
