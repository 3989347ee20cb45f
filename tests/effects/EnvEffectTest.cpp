/*
 * Drives the global g_EnvEffect through its start, update, draw and stop on the headless screen
 * and checks particles, pixels, timers and presents. Start takes a snapshot of the screen and
 * chooses the type, Update moves and revives particles once the period has run out, and Draw puts
 * them on the back buffer. Many tests write particles straight into the flakes and petals arrays,
 * after Start because it clears them. Time is the fixture's virtual clock, so a test that wants
 * another step has to move it with Advance or NextPeriod. Random results are pinned by seeding
 * platform::Rand.
 */
#include <cmath>
#include <string>

#include "EffectsFixture.h"
#include "effects/EnvEffect.h"
#include "engine/Presenter16.h"
#include "platform/Random.h"

namespace {

using platform::headless::Advance;

// Copies one level into all three colour channels; v must stay within 255, or it carries into the
// next channel.
constexpr uint32_t Grey(uint32_t v) { return v * 0x010101u; }
// What a masked blit leaves where the mask is full: (s * 255) >> 8 per channel.
constexpr uint32_t Masked(uint32_t v) { return Grey((v * 255) >> 8); }

// The members are public because SweepEveryType, a free function, calls GiveAlpha and NextPeriod
// from outside the class.
class EnvEffectTest : public EffectsTest {
public:
    // The base comes first, since Init makes its surfaces with the presenter bound there. Clearing
    // the log last keeps set-up lines out of what LastTimerSet finds.
    void SetUp() override {
        EffectsTest::SetUp();
        g_EnvEffect.Init();
        Back()->FillRect(0, nullptr);
        platform::headless::ClearLog();
    }
    // The effect gives its surfaces back while the presenter still runs, so the base TearDown
    // comes last. The seed is set back so that one test's draws do not reach the next.
    void TearDown() override {
        g_EnvEffect.Reset();
        g_EnvEffect.Release();
        platform::SRand(1);
        EffectsTest::TearDown();
    }

    // A surface the effect owns from now on (given back by its Release).
    DrawingSurface* Give(int32_t w, int32_t h, uint32_t fill = 0) {
        // Not added to `made`: the effect's Release gives it back, and the fixture would otherwise
        // release it a second time.
        DrawingSurface* s = presenter.CreateDrawingSurface(0);
        EXPECT_EQ(s->Create(w, h), 0);
        s->FillRect(fill, nullptr);
        return s;
    }
    static void FillArea(DrawingSurface* s, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) {
        const Rect rect{l, t, r, b};
        s->FillRect(c, &rect);
    }
    // Sheets as the game's: cells in known greys, masks full.
    void GiveSheets() {
        // The left half stays white as the mask. The right half holds the pictures, the small
        // flake in grey 100 above the big one in grey 200.
        DrawingSurface* snow = Give(32, 32, Grey(255));
        FillArea(snow, 16, 0, 32, 16, Grey(100));
        FillArea(snow, 16, 16, 32, 32, Grey(200));
        g_EnvEffect.snowImage = snow;
        DrawingSurface* small = Give(16 * 14, 32, Grey(255));
        DrawingSurface* large = Give(24 * 14, 48, Grey(255));
        for (int32_t f = 0; f < 14; ++f) {
            // The upper row holds fourteen picture cells and the lower row stays white as their
            // masks. Greys run from 10 to 140 on the small sheet and from 110 to 240 on the large
            // one, so a pixel read back tells the frame.
            FillArea(small, 16 * f, 0, 16 * f + 16, 16, Grey(10 * (f + 1)));
            FillArea(large, 24 * f, 0, 24 * f + 24, 24, Grey(10 * (f + 1) + 100));
        }
        g_EnvEffect.roseSmall = small;
        g_EnvEffect.roseLarge = large;
    }
    void GiveAlpha(int32_t w, int32_t h, uint32_t level) {
        // The surface object stays the same and only its contents are made anew, so the effect
        // keeps owning it.
        g_EnvEffect.alphaImage->Destroy();
        ASSERT_EQ(g_EnvEffect.alphaImage->Create(w, h), 0);
        g_EnvEffect.alphaImage->FillRect(Grey(level), nullptr);
    }

    // Scans the whole log and keeps the last match, so the result is the latest period set since
    // ClearLog, or -1 if the timer was not set. The " period=" in the key keeps id 1 from matching
    // id 12.
    static int LastTimerSet(int id) {
        const std::string key = "timer set id=" + std::to_string(id) + " period=";
        int period = -1;
        for (const std::string& line : platform::headless::Log()) {
            const size_t at = line.find(key);
            if (at != std::string::npos) period = std::stoi(line.substr(at + key.size()));
        }
        return period;
    }
    static uint32_t At(DrawingSurface* s, int32_t x, int32_t y) { return Px(s, x, y) & 0xFFFFFF; }
    static int AliveFlakes() {
        int n = 0;
        for (const EnvFlake& f : g_EnvEffect.flakes) n += f.alive;
        return n;
    }
    static int AlivePetals() {
        int n = 0;
        for (const EnvPetal& p : g_EnvEffect.petals) n += p.alive;
        return n;
    }
    // Moves the clock past the effect's next period.
    static void NextPeriod() {
        // The signed difference copes with a period that is already over. A step needs the clock
        // past nextPeriod, not at it: with 20 ms left the clock moves 21, and with nextPeriod at 0
        // it moves 1.
        const int32_t left = int32_t(g_EnvEffect.nextPeriod - platform::TimeGetTime());
        Advance(left >= 0 ? uint32_t(left) + 1 : 1);
    }
};

TEST_F(EnvEffectTest, InitMakesSnapshotAndSaveUnderAndToleratesMissingSheets) {
    ASSERT_NE(g_EnvEffect.snapshot, nullptr);
    EXPECT_EQ(g_EnvEffect.snapshot->GetWidth(), 800);
    EXPECT_EQ(g_EnvEffect.snapshot->GetHeight(), 600);
    ASSERT_NE(g_EnvEffect.windowSaveUnder, nullptr);
    EXPECT_EQ(g_EnvEffect.windowSaveUnder->GetWidth(), 800);
    EXPECT_EQ(g_EnvEffect.windowSaveUnder->GetHeight(), 142);
    // No image source here: the sheets are missing and the alpha image is empty.
    EXPECT_EQ(g_EnvEffect.snowImage, nullptr);
    EXPECT_EQ(g_EnvEffect.roseSmall, nullptr);
    EXPECT_EQ(g_EnvEffect.roseLarge, nullptr);
    ASSERT_NE(g_EnvEffect.alphaImage, nullptr);
    EXPECT_EQ(g_EnvEffect.alphaImage->GetWidth(), 0);
    g_EnvEffect.LoadAlpha("no_such_alpha");
    EXPECT_EQ(g_EnvEffect.alphaImage->GetWidth(), 0);

    // Without sheets nothing is drawn, but the particles still count as on screen.
    Back()->FillRect(Grey(40), nullptr);
    g_EnvEffect.Start(3);
    g_EnvEffect.flakes[0] = EnvFlake{100, 100, 0, 1, 1, 1};
    g_EnvEffect.petals[0] = EnvPetal{100, 100, 0, 1, 3, 1, 1};
    // With spawning stopped, a draw that finds nothing on screen ends the effect, so the type
    // still being 3 below shows that the undrawn flake was counted.
    g_EnvEffect.StopSpawning();
    g_EnvEffect.Draw();
    EXPECT_EQ(g_EnvEffect.type, 3);
    EXPECT_EQ(At(Back(), 100, 100), Grey(40));
    g_EnvEffect.Start(21);
    g_EnvEffect.petals[0] = EnvPetal{100, 100, 0, 1, 3, 1, 1};
    g_EnvEffect.Update();
    g_EnvEffect.Draw();
    EXPECT_EQ(At(Back(), 100, 100), Grey(40));
}

TEST_F(EnvEffectTest, StartStopResetAndTheFrameTimer) {
    Back()->FillRect(Grey(50), nullptr);
    g_EnvEffect.Start(3);
    // A marker: it must survive Start(-1) and be gone after Start(4).
    g_EnvEffect.flakes[5].alive = 1;
    EXPECT_EQ(g_EnvEffect.type, 3);
    EXPECT_EQ(LastTimerSet(0), 10);
    EXPECT_EQ(At(g_EnvEffect.snapshot, 300, 200), Grey(50));

    // -1 takes the snapshot only.
    Back()->FillRect(Grey(90), nullptr);
    platform::headless::ClearLog();
    g_EnvEffect.StopSpawning();
    g_EnvEffect.Start(-1);
    EXPECT_EQ(g_EnvEffect.type, 3);
    EXPECT_EQ(g_EnvEffect.stopping, 1);
    EXPECT_EQ(g_EnvEffect.flakes[5].alive, 1);
    // Here -1 means that no timer line was logged, not a period of -1.
    EXPECT_EQ(LastTimerSet(0), -1);
    EXPECT_EQ(At(g_EnvEffect.snapshot, 300, 200), Grey(90));

    // A new start clears the particles and the stop request.
    g_EnvEffect.Start(4);
    EXPECT_EQ(g_EnvEffect.stopping, 0);
    EXPECT_EQ(AliveFlakes(), 0);

    // A snapshot that nothing kept up since the start is older than the screen: the
    // stop leaves the picture as it is.
    Back()->FillRect(Grey(130), nullptr);
    uint32_t presents = platform::headless::PresentCount();
    g_EnvEffect.Stop();
    EXPECT_EQ(g_EnvEffect.type, 0);
    EXPECT_EQ(At(Back(), 300, 200), Grey(130));
    EXPECT_EQ(platform::headless::PresentCount(), presents);
    EXPECT_EQ(LastTimerSet(0), 25);
    EXPECT_EQ(g_EnvEffect.nextPeriod, 0u);

    // One the effect drew over since the start goes back, and is presented. A new
    // start needs its own drawing again.
    g_EnvEffect.Start(12);
    Back()->FillRect(Grey(150), nullptr);
    g_EnvEffect.Update();
    // This start makes a fresh snapshot that no update has followed. The screen is grey 150 either
    // way, so the unchanged present count is what shows that Stop put nothing back.
    g_EnvEffect.Start(12);
    g_EnvEffect.Stop();
    EXPECT_EQ(At(Back(), 300, 200), Grey(150));
    EXPECT_EQ(platform::headless::PresentCount(), presents);
    g_EnvEffect.Start(12);
    g_EnvEffect.Update();
    // The screen now differs from the snapshot, so grey 150 after the stop can come only from the
    // snapshot.
    Back()->FillRect(Grey(130), nullptr);
    g_EnvEffect.Stop();
    EXPECT_EQ(At(Back(), 300, 200), Grey(150));
    EXPECT_EQ(platform::headless::PresentCount(), presents + 1);
    presents = platform::headless::PresentCount();

    // With no effect, Stop touches neither the screen nor the timer.
    Back()->FillRect(Grey(170), nullptr);
    platform::headless::ClearLog();
    g_EnvEffect.Stop();
    EXPECT_EQ(At(Back(), 300, 200), Grey(170));
    EXPECT_EQ(platform::headless::PresentCount(), presents);
    EXPECT_EQ(LastTimerSet(0), -1);

    // Reset clears without touching the screen.
    g_EnvEffect.Start(6);
    g_EnvEffect.petals[0].alive = 1;
    platform::headless::ClearLog();
    g_EnvEffect.Reset();
    EXPECT_EQ(g_EnvEffect.type, 0);
    EXPECT_EQ(AlivePetals(), 0);
    EXPECT_EQ(LastTimerSet(0), 25);
    EXPECT_EQ(At(Back(), 300, 200), Grey(170));
    EXPECT_EQ(platform::headless::PresentCount(), presents);
}

TEST_F(EnvEffectTest, FlakeAtFiveCrossesZeroAfterElevenPeriodsThenDriftsRight) {
    g_EnvEffect.Start(3);
    g_EnvEffect.flakes[0] = EnvFlake{5, 0, -0.5f, 1, 1, 1};
    // No period is running yet, so the first update moves the flake at once.
    g_EnvEffect.Update();
    EXPECT_EQ(g_EnvEffect.flakes[0].x, 4.5f);
    // Inside a period, and at its very end, nothing moves.
    g_EnvEffect.Update();
    Advance(20);
    g_EnvEffect.Update();
    EXPECT_EQ(g_EnvEffect.flakes[0].x, 4.5f);
    Advance(1);
    g_EnvEffect.Update();
    EXPECT_EQ(g_EnvEffect.flakes[0].x, 4.0f);
    // Eight more steps of -0.5 take x from 4.0 to 0.0. Halves are exact in binary, so the floats
    // can be compared for equality.
    for (int i = 3; i <= 10; ++i) {
        NextPeriod();
        g_EnvEffect.Update();
    }
    EXPECT_EQ(g_EnvEffect.flakes[0].x, 0.0f);
    // Zero itself is not below zero, so type 3 keeps its drift for one more step.
    EXPECT_EQ(g_EnvEffect.flakes[0].dx, -0.5f);
    NextPeriod();
    g_EnvEffect.Update();
    EXPECT_EQ(g_EnvEffect.flakes[0].x, -0.5f);
    // The eleventh step moves the flake first and turns it after, so the new drift shows in x only
    // at the twelfth.
    EXPECT_EQ(g_EnvEffect.flakes[0].dx, 0.1f);
    NextPeriod();
    g_EnvEffect.Update();
    EXPECT_EQ(g_EnvEffect.flakes[0].x, -0.5f + 0.1f);
    // Twelve steps of 1 each: the updates inside the period added nothing.
    EXPECT_EQ(g_EnvEffect.flakes[0].y, 12.0f);
    EXPECT_EQ(g_EnvEffect.flakes[0].alive, 1);
}

TEST_F(EnvEffectTest, PeriodFollowsTheType) {
    struct Row {
        int type;
        uint32_t period;  // 0: left alone
    } rows[] = {{1, 10}, {2, 10}, {3, 20}, {4, 20}, {5, 20}, {6, 16}, {7, 16}, {8, 10},
                {9, 10}, {10, 10}, {11, 10}, {12, 0}, {19, 0}, {20, 10}, {21, 16}, {22, 0}, {-2, 0}};
    for (const Row& r : rows) {
        g_EnvEffect.Start(r.type);
        // Start keeps a running period, so it is cleared by hand to make the next update take its
        // step.
        g_EnvEffect.nextPeriod = 0;
        const uint32_t now = platform::TimeGetTime();
        g_EnvEffect.Update();
        EXPECT_EQ(g_EnvEffect.nextPeriod, r.period ? now + r.period : 0u) << "type " << r.type;
        // Longer than the longest period in the table, 20 ms.
        Advance(30);
    }
}

TEST_F(EnvEffectTest, ParticleRulesAtTheEdges) {
    // Each row is a particle before one update and what must be left of it after. From x -14.5 a
    // dx of -1 leads to -15.5: type 3 lives on and turns to 0.1, types 4 and 5 die. On the other
    // sides, y 599.5 + 0.5 = 600 and x 799.5 + 0.5 = 800 are already off the screen. Petal
    // counters wrap to 0 on reaching their limit, so 111 becomes 0 for a small petal of type 6,
    // while 26 goes on to 27 for a large one of type 21.
    struct Row {
        int type;
        float x, y, dx, dy;
        int frame, small;
        bool alive;
        float dxAfter;
        int frameAfter;
    } rows[] = {
        // snow: only 4 and 5 die left of -15; 3 turns right below 0, 4 below 1, 5 never
        {3, -14.5f, 10, -1, 1, 0, 0, true, 0.1f, 0},
        {4, -14.5f, 10, -1, 1, 0, 0, false, -1, 0},
        {5, -14.5f, 10, -1, 1, 0, 0, false, -1, 0},
        {3, 0.5f, 10, 0, 1, 0, 0, true, 0, 0},
        {4, 0.5f, 10, 0, 1, 0, 0, true, 0.1f, 0},
        {5, 0.5f, 10, -0.2f, 1, 0, 0, true, -0.2f, 0},
        {3, 100, 599.5f, 0, 0.5f, 0, 0, false, 0, 0},
        {5, 799.5f, 100, 0.5f, 10, 0, 0, false, 0.5f, 0},
        // petals: 6 and 21 count to 112 (small) or 28 (large), 7 to 14
        {6, 100, 100, 0, 5, 111, 1, true, 0, 0},
        {6, 100, 100, 0, 5, 27, 0, true, 0, 0},
        {21, 100, 100, 0, 5, 26, 0, true, 0, 27},
        {6, 0.5f, 100, 0, 5, 3, 1, true, 0.1f, 4},
        {7, 100, 100, 0, 8, 13, 0, true, 0, 0},
        {7, 0.5f, 100, -1, 8, 2, 1, true, 0.1f, 3},
        {7, 0.5f, 100, 0, 8, 2, 1, true, 0, 3},
        {7, 100, 599, 0, 8, 2, 1, false, 0, 3},
    };
    for (const Row& r : rows) {
        g_EnvEffect.Start(r.type);
        // Without new particles slot 0 cannot be filled again, so what it holds after the update
        // comes from the row alone.
        g_EnvEffect.StopSpawning();
        g_EnvEffect.nextPeriod = 0;
        g_EnvEffect.flakes[0] = EnvFlake{r.x, r.y, r.dx, r.dy, 0, 1};
        g_EnvEffect.petals[0] = EnvPetal{r.x, r.y, r.dx, r.dy, r.frame, r.small, 1};
        g_EnvEffect.Update();
        const bool petal = r.type == 6 || r.type == 7 || r.type == 21;
        const int alive = petal ? g_EnvEffect.petals[0].alive : g_EnvEffect.flakes[0].alive;
        const float dx = petal ? g_EnvEffect.petals[0].dx : g_EnvEffect.flakes[0].dx;
        EXPECT_EQ(alive, r.alive ? 1 : 0) << "type " << r.type << " x " << r.x;
        // For a particle that died only the flag counts; its dx and frame are not compared.
        if (r.alive) {
            EXPECT_EQ(dx, r.dxAfter) << "type " << r.type << " x " << r.x;
        }
        if (petal && r.alive) {
            EXPECT_EQ(g_EnvEffect.petals[0].frame, r.frameAfter) << "type " << r.type;
        }
    }
}

TEST_F(EnvEffectTest, SeededRandRevivesKnownParticles) {
    // The values below hang on the order and number of Rand calls for each slot: one call more or
    // less shifts the particles that come after it.
    platform::SRand(1);
    g_EnvEffect.Start(5);
    g_EnvEffect.Update();
    EXPECT_EQ(AliveFlakes(), 30);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(g_EnvEffect.flakes[i].alive, 0);
    const EnvFlake& a = g_EnvEffect.flakes[21];
    EXPECT_EQ(a.x, 702.0f);
    EXPECT_EQ(a.y, -16.0f);
    EXPECT_EQ(a.dx, 0.3f);
    EXPECT_EQ(a.dy, 11.2f);
    EXPECT_EQ(g_EnvEffect.flakes[23].x, 316.0f);
    EXPECT_EQ(g_EnvEffect.flakes[23].dy, 11.5f);
    EXPECT_EQ(g_EnvEffect.flakes[27].dx, 2.2f);
    EXPECT_EQ(g_EnvEffect.flakes[27].dy, 14.7f);

    // A new start keeps the running period.
    platform::SRand(7);
    g_EnvEffect.Start(7);
    g_EnvEffect.Update();
    EXPECT_EQ(AlivePetals(), 0);
    // The step of type 5 left its period running, and the clock has not moved since.
    NextPeriod();
    g_EnvEffect.Update();
    EXPECT_EQ(AlivePetals(), 20);
    const EnvPetal& p = g_EnvEffect.petals[1];
    EXPECT_EQ(p.x, 15.0f);
    EXPECT_EQ(p.dx, 0.5f);
    EXPECT_EQ(p.dy, 10.1f);  // 9.1 and one more for a small petal
    EXPECT_EQ(p.frame, 6);
    EXPECT_EQ(p.small, 1);
    EXPECT_EQ(g_EnvEffect.petals[9].x, 615.0f);
    EXPECT_EQ(g_EnvEffect.petals[9].dx, -1.2f);
    EXPECT_EQ(g_EnvEffect.petals[9].dy, 9.9f);

    // Stopping draws one number per slot still, but revives nothing.
    platform::SRand(1);
    // Skips one number for each of the 256 slots to learn the one that follows. After the stopped
    // update the generator must stand at that same place.
    for (int i = 0; i < 256; ++i) platform::Rand();
    const int next = platform::Rand();
    platform::SRand(1);
    g_EnvEffect.Start(5);
    g_EnvEffect.StopSpawning();
    NextPeriod();
    g_EnvEffect.Update();
    EXPECT_EQ(AliveFlakes(), 0);
    EXPECT_EQ(platform::Rand(), next);
}

TEST_F(EnvEffectTest, RainLinesLandWhereTheSeededRandPutsThem) {
    platform::SRand(1);
    g_EnvEffect.Start(1);
    g_EnvEffect.Update();
    // First line (41, 267)-(42, 387), the second (734, 50)-(735, 170).
    EXPECT_NE(At(Back(), 41, 267), 0u);
    // The line falls 120 rows while moving one column, and its end point is not drawn: row 267 +
    // 120 - 1 = 386 is the last one lit, and column 42 stays dark.
    EXPECT_NE(At(Back(), 41, 386), 0u);
    EXPECT_EQ(At(Back(), 41, 266), 0u);
    EXPECT_EQ(At(Back(), 41, 387), 0u);
    EXPECT_EQ(At(Back(), 40, 300), 0u);
    EXPECT_EQ(At(Back(), 42, 300), 0u);
    EXPECT_NE(At(Back(), 734, 50), 0u);
    EXPECT_NE(At(Back(), 734, 169), 0u);
    // The next period has not come: nothing more is drawn.
    const std::vector<uint32_t> before = Pixels(Back());
    g_EnvEffect.Update();
    EXPECT_EQ(Pixels(Back()), before);
}

TEST_F(EnvEffectTest, TypeElevenBlendsTheSnapshotThroughTheAlphaImage) {
    Back()->FillRect(Grey(60), nullptr);
    // The snapshot is taken here, so the grey 60 has to be on the screen before it.
    g_EnvEffect.Start(11);
    GiveAlpha(800, 600, 255);
    g_EnvEffect.Update();
    // With a full mask the snapshot covers the streaks too, so the whole screen is one value: (60
    // * 255) >> 8 = 59.
    for (uint32_t v : Pixels(Back())) ASSERT_EQ(v, Masked(60));

    GiveAlpha(800, 600, 0);
    Back()->FillRect(Grey(60), nullptr);
    NextPeriod();
    g_EnvEffect.Update();
    // A clear mask still runs the blend: plain pixels come out as (d * 255) >> 8.
    int streaks = 0;
    // Plain pixels are 59 here as well, so whatever differs is a streak that the clear mask let
    // through.
    for (uint32_t v : Pixels(Back())) streaks += v != Masked(60);
    EXPECT_GT(streaks, 0);
}

TEST_F(EnvEffectTest, DrawTruncatesTowardZeroAndPicksTheCell) {
    GiveSheets();
    g_EnvEffect.Start(3);
    // No update follows, so the places are drawn as set. The x of -0.5 becomes 0, where rounding
    // down would give -1, and 10.7 becomes 10: the cell covers columns 0 to 15 and rows 10 to 25.
    g_EnvEffect.flakes[0] = EnvFlake{-0.5f, 10.7f, 0, 0, 0, 1};
    g_EnvEffect.flakes[1] = EnvFlake{200.9f, 300, 0, 0, 1, 1};
    g_EnvEffect.Draw();
    EXPECT_EQ(At(Back(), 0, 10), Masked(100));
    EXPECT_EQ(At(Back(), 15, 25), Masked(100));
    EXPECT_EQ(At(Back(), 16, 10), 0u);
    EXPECT_EQ(At(Back(), 15, 9), 0u);
    EXPECT_EQ(At(Back(), 15, 26), 0u);
    EXPECT_EQ(At(Back(), 200, 300), Masked(200));
    EXPECT_EQ(At(Back(), 215, 315), Masked(200));
    EXPECT_EQ(At(Back(), 216, 300), 0u);

    // Type 5 chooses the big cell by speed alone.
    g_EnvEffect.Start(5);
    g_EnvEffect.flakes[0] = EnvFlake{400, 100, 0, 15, 0, 1};
    // The fifth value, which picks the cell for type 3, is the opposite of the expected size in
    // both flakes, so it has no say here. A dy of 15 is enough for the big cell and 14.9 is not.
    g_EnvEffect.flakes[200] = EnvFlake{500, 100, 0, 14.9f, 1, 1};
    g_EnvEffect.Draw();
    EXPECT_EQ(At(Back(), 400, 100), Masked(200));
    EXPECT_EQ(At(Back(), 500, 100), Masked(100));
}

TEST_F(EnvEffectTest, PetalFramesFromTheCounter) {
    GiveSheets();
    // The greys follow from GiveSheets: counter 17 gives 17 / 8 = 2 and 10 * 3 = 30, while counter
    // 9 of a large petal of type 21 gives 9 / 2 = 4 and 10 * 5 + 100 = 150. The limits fit the
    // fourteen cells, as 112 / 8 and 28 / 2 are both 14.
    struct Row {
        int type;
        int frame, small;
        uint32_t grey;
    } rows[] = {
        {6, 17, 1, 30},   // counter / 8 -> frame 2
        {6, 111, 1, 140}, // frame 13
        {6, 5, 0, 130},   // counter / 2 -> frame 2 of the large sheet
        {7, 3, 1, 40},    // the counter is the frame
        {7, 13, 0, 240},
        {21, 9, 0, 150},
    };
    for (const Row& r : rows) {
        Back()->FillRect(0, nullptr);
        g_EnvEffect.Start(r.type);
        g_EnvEffect.petals[3] = EnvPetal{300.6f, 200, 0, 0, r.frame, r.small, 1};
        g_EnvEffect.Draw();
        const int size = r.small ? 16 : 24;
        EXPECT_EQ(At(Back(), 300, 200), Masked(r.grey)) << "type " << r.type << " counter " << r.frame;
        // The far corner of the cell is still petal and the pixel to its right is not, which pins
        // the size to 16 or 24.
        EXPECT_EQ(At(Back(), 300 + size - 1, 200 + size - 1), Masked(r.grey)) << "type " << r.type;
        EXPECT_EQ(At(Back(), 300 + size, 200), 0u) << "type " << r.type;
    }
}

TEST_F(EnvEffectTest, TypeTwentyOneBlendsTheSnapshotBackOverSmallPetals) {
    GiveSheets();
    Back()->FillRect(Grey(60), nullptr);
    g_EnvEffect.Start(21);
    GiveAlpha(800, 600, 255);
    g_EnvEffect.petals[0] = EnvPetal{100, 100, 0, 0, 0, 1, 1};
    g_EnvEffect.petals[1] = EnvPetal{300, 100, 0, 0, 0, 0, 1};
    g_EnvEffect.Draw();
    // The small petal, grey 10, is drawn first and the full mask covers it with the snapshot. The
    // large petal comes after that and stays visible.
    EXPECT_EQ(At(Back(), 105, 105), Masked(60));
    EXPECT_EQ(At(Back(), 305, 105), Masked(110));
}

TEST_F(EnvEffectTest, StopSpawningEndsOnceNothingIsDrawn) {
    Back()->FillRect(Grey(70), nullptr);
    g_EnvEffect.Start(1);
    // The screen is made to differ from the snapshot, so grey 70 further down shows that the
    // snapshot was put back.
    Back()->FillRect(Grey(20), nullptr);
    g_EnvEffect.Update();  // as the viewer does before each draw
    g_EnvEffect.StopSpawning();
    platform::headless::ClearLog();
    // Type 1 keeps no particles, so the first draw after StopSpawning already ends it, with the
    // same restore and timer as Stop.
    g_EnvEffect.Draw();
    EXPECT_EQ(g_EnvEffect.type, 0);
    EXPECT_EQ(At(Back(), 10, 10), Grey(70));
    EXPECT_EQ(LastTimerSet(0), 25);

    GiveSheets();
    g_EnvEffect.Start(4);
    g_EnvEffect.flakes[63] = EnvFlake{100, 590, 0, 5, 0, 1};
    g_EnvEffect.StopSpawning();
    g_EnvEffect.Draw();
    EXPECT_EQ(g_EnvEffect.type, 4);
    g_EnvEffect.Update();  // y 595: still on screen
    g_EnvEffect.Draw();
    EXPECT_EQ(g_EnvEffect.type, 4);
    // This step takes y from 595 to 600, off the screen. The flake dies in the update, but the
    // effect ends only in the draw that then finds nothing.
    NextPeriod();
    g_EnvEffect.Update();
    EXPECT_EQ(g_EnvEffect.flakes[63].alive, 0);
    g_EnvEffect.Draw();
    EXPECT_EQ(g_EnvEffect.type, 0);
}

TEST_F(EnvEffectTest, SnapshotFollowsTheMessageWindow) {
    Back()->FillRect(Grey(40), nullptr);
    g_EnvEffect.Start(12);
    Back()->FillRect(Grey(80), nullptr);
    // Copies the bottom strip of the screen into the snapshot. The strip starts at row 600 - 142 =
    // 458, so the stop brings back grey 40 above it and grey 80 inside it.
    g_EnvEffect.Update();
    g_EnvEffect.Stop();
    EXPECT_EQ(At(Back(), 10, 457), Grey(40));
    EXPECT_EQ(At(Back(), 10, 458), Grey(80));
    EXPECT_EQ(At(Back(), 799, 599), Grey(80));
}

// Every type with particles everywhere, with and without an alpha image smaller than
// the screen: the sanitizer build checks that nothing is touched outside a surface.
void SweepEveryType(EnvEffectTest* test) {
    platform::SRand(3);
    // Cells cut by the borders: (799.9, -15.9) truncates to (799, -15), which leaves a single
    // pixel of a 16 pixel cell on the screen, and (-40, -40) lies wholly outside.
    const float places[][2] = {{-40, -40}, {-0.9f, 599.9f}, {799.9f, -15.9f}, {790, 590}, {-15, 300}, {400, 598}};
    for (int alpha = 0; alpha < 2; ++alpha) {
        if (alpha) test->GiveAlpha(37, 23, 200);
        // The range runs past both ends of the types tried in PeriodFollowsTheType.
        for (int t = -2; t <= 23; ++t) {
            g_EnvEffect.Start(t);
            for (int i = 0; i < EnvEffect::kMaxParticles; ++i) {
                const float* at = places[i % 6];
                g_EnvEffect.flakes[i] = EnvFlake{at[0], at[1], -3, 7, i & 1, 1};
                // Counters start at -50 and pass 111 from slot 24 on (24 * 7 - 50 = 118), so the
                // frame choice meets values outside its range on both sides.
                g_EnvEffect.petals[i] = EnvPetal{at[0], at[1], 2, 9, i * 7 - 50, i & 1, 1};
            }
            for (int k = 0; k < 5; ++k) {
                // Without this the update would fall inside the running period and move nothing.
                EnvEffectTest::NextPeriod();
                g_EnvEffect.Update();
                g_EnvEffect.Draw();
            }
        }
    }
    g_EnvEffect.Stop();
    EXPECT_EQ(g_EnvEffect.type, 0);
}

TEST_F(EnvEffectTest, EveryTypeStaysInsideTheSurfaces) {
    GiveSheets();
    SweepEveryType(this);
    // Far-off and non-finite places are drawn nowhere.
    g_EnvEffect.Start(7);
    // These values and the NaN below have no int32_t equivalent, and converting them is undefined
    // in C++, so they have to be turned away before the place is truncated.
    g_EnvEffect.petals[0] = EnvPetal{1e30f, -1e30f, 0, 0, 0, 1, 1};
    g_EnvEffect.petals[1] = EnvPetal{std::nanf(""), 5, 0, 0, 0, 0, 1};
    const std::vector<uint32_t> before = Pixels(Back());
    g_EnvEffect.Draw();
    EXPECT_EQ(Pixels(Back()), before);
}

TEST_F(EnvEffectTest, EveryTypeStaysInsideTheSurfacesOnSixteenBits) {
    // The surfaces made by the 32-bit presenter go back to it before another one is bound.
    g_EnvEffect.Release();
    Presenter16 p16;
    PresenterDesc desc;
    desc.width = 800;
    desc.height = 600;
    desc.bitsPerPixel = 16;
    desc.window = window;
    ASSERT_EQ(p16.Init(&desc), 0);
    g_AppContext.presenter = &p16;
    g_AppContext.backBuffer = p16.GetPrimarySurface();
    g_EnvEffect.Init();
    auto sheet = [&](int32_t w, int32_t h) {
        DrawingSurface* s = p16.CreateDrawingSurface(0);
        EXPECT_EQ(s->Create(w, h), 0);
        // Plain white is enough, since this test compares no colours.
        s->FillRect(0xFFFFFF, nullptr);
        return s;
    };
    g_EnvEffect.snowImage = sheet(32, 32);
    g_EnvEffect.roseSmall = sheet(16 * 14, 32);
    g_EnvEffect.roseLarge = sheet(24 * 14, 48);
    SweepEveryType(this);
    // Gives the sheets and the effect's surfaces back before their presenter ends. That presenter
    // is local to this test, so the fixture's own is bound again and Init runs once more, which
    // leaves TearDown the state it expects.
    g_EnvEffect.Release();
    p16.Term();
    g_AppContext.presenter = &presenter;
    g_AppContext.backBuffer = presenter.GetPrimarySurface();
    g_EnvEffect.Init();
}

}  // namespace
