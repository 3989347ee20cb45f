/*
 * Checks how transition numbers are reduced per level, what a run leaves on the back buffer, and
 * how waiting between steps keeps time. The level tests look at the mapping directly, while the
 * others drive the global g_Transition, which the fixture sets up with an old picture, a new image
 * and a zeroed tick counter. Presents, posted messages and the clock belong to the headless
 * platform, so the tests compare counts and elapsed time before and after a call instead of
 * relying on absolute values.
 */
#include <optional>

#include "EffectsFixture.h"
#include "effects/Transition.h"

namespace {

using platform::headless::Elapsed;
using platform::headless::PresentCount;

// The red bytes differ (0x10 here, 0x00 in the new picture), so a pixel of one picture cannot pass
// for one of the other. The new picture's low byte follows 3x + y, which exposes a copy shifted by
// a single row or column.
uint32_t OldPicture(int32_t x, int32_t y) { return 0x102030u + uint32_t(x & 7); }
uint32_t NewPicture(int32_t x, int32_t y) { return 0x00A000u | uint32_t((x * 3 + y) & 0xFF); }

int g_ticks = 0;
void CountTick() { ++g_ticks; }

class TransitionTest : public EffectsTest {
protected:
    void SetUp() override {
        // The base fixture comes first: the painting below already needs its back buffer.
        EffectsTest::SetUp();
        Paint(Back(), OldPicture);
        image = Make(800, 600);
        Paint(image, NewPicture);
        g_ticks = 0;
        g_Transition.SetSoundTick(&CountTick);
        g_Transition.Init();
    }
    void TearDown() override {
        // g_Transition is global and outlives each test, so the callback and surface pointers set
        // during a test are cleared rather than carried into the next one.
        g_Transition.SetSoundTick(nullptr);
        g_Transition.image = nullptr;
        g_Transition.work = nullptr;  // the presenter's, gone with it
        EffectsTest::TearDown();
    }
    DrawingSurface* image = nullptr;
};

struct LevelCase {
    int32_t level;
    TransitionType type;
    // nullopt stands for a number that runs nothing at all, which is different from 0, the plain
    // copy.
    std::optional<TransitionType> runs;
};

TEST(TransitionLevelTest, LevelsMapNumbersAsTheTableSays) {
    // At level 1, 12 folds to 10 and 46 to 20, while 44 keeps its own effect. -1 must come back
    // unchanged there, so a number cannot be used as a table index unchecked.
    const LevelCase cases[] = {
        {0, 31, 31},   {0, 32, 32},   {0, -1, -1},  {0, 88, 88},  {0, 70, 70},
        {1, 11, 10},   {1, 12, 10},   {1, 31, 10},  {1, 32, 10},  {1, 42, 10},   {1, 50, 10},
        {1, 61, 10},   {1, 80, 10},   {1, 81, 10},  {1, 21, 20},  {1, 30, 20},   {1, 46, 20},
        {1, 48, 20},   {1, 10, 10},   {1, 20, 20},  {1, 44, 44},  {1, 82, 82},   {1, 70, 70},
        {1, 72, 72},   {1, -1, -1},   {1, 1000, 1000},
        {2, 70, std::nullopt}, {2, 71, std::nullopt}, {2, 72, 0}, {2, 50, 0}, {2, 10, 0}, {2, -1, 0},
        {2, 88, 0},
        // Any other level is level 0.
        {3, 31, 31},   {255, 70, 70}, {-1, 11, 11},
    };
    for (const LevelCase& c : cases)
        EXPECT_EQ(ResolveTransitionType(c.type, c.level), c.runs) << "level " << c.level << " number " << c.type;
}

TEST(TransitionLevelTest, OnlyElevenToEightyOneAreReduced) {
    for (TransitionType n = 0; n < kTransitionTypeCount; ++n) {
        const TransitionType reduced = g_TransitionTable[n].reduced;
        if (n < 11 || n > 81)
            EXPECT_EQ(reduced, n) << n;
        else
            EXPECT_TRUE(reduced == n || reduced == 10 || reduced == 20) << n;
    }
}

TEST_F(TransitionTest, NumbersWithoutAnEffectAreAPlainCopyPresentedOnce) {
    const std::vector<uint32_t> want = Pixels(image);
    for (TransitionType n : {0, 5, 13, 28, 32, 62, 79, 88, 1000, -1}) {
        // The old picture is repainted every round; otherwise the copy left by the previous number
        // would satisfy the comparison even if this run drew nothing.
        Paint(Back(), OldPicture);
        const uint32_t before = PresentCount();
        EXPECT_EQ(g_Transition.Start(image, n, nullptr, nullptr, nullptr), 1) << n;
        EXPECT_EQ(PresentCount(), before + 1) << n;
        EXPECT_EQ(Pixels(Back()), want) << n;
    }
}

TEST_F(TransitionTest, LevelTwoShakeAndFlashLeaveTheScreenAlone) {
    g_SystemData.block.transitionLevel = 2;
    const std::vector<uint32_t> old = Pixels(Back());
    for (TransitionType n : {70, 71}) {
        const uint32_t before = PresentCount();
        // The result is still 1 although nothing is drawn or presented: a skipped effect counts as
        // done, whereas a missing image gives 0.
        EXPECT_EQ(g_Transition.Start(image, n, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(PresentCount(), before);
        EXPECT_EQ(Pixels(Back()), old);
    }
    // The colour flash and the rule image become the plain copy.
    for (TransitionType n : {72, 50}) {
        Paint(Back(), OldPicture);
        const uint32_t before = PresentCount();
        EXPECT_EQ(g_Transition.Start(image, n, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(PresentCount(), before + 1);
        EXPECT_EQ(Pixels(Back()), Pixels(image));
    }
}

TEST_F(TransitionTest, NoImageDoesNothing) {
    const uint32_t before = PresentCount();
    EXPECT_EQ(g_Transition.Start(nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PresentCount(), before);
    EXPECT_EQ(Px(Back(), 3, 0) & 0xFFFFFF, OldPicture(3, 0));
}

TEST_F(TransitionTest, AreaLandsAtDestOrWhereItLies) {
    // Right and bottom edges are exclusive, so this is 10 by 10 pixels: (309, 209) is the last one
    // written and (310, 200) stays old. The first source pixel is 3 * 100 + 50 = 350, masked to
    // 0x5E, giving 0x00A05E.
    const Rect area{100, 50, 110, 60};
    const Rect dest{300, 200, 310, 210};
    EXPECT_EQ(g_Transition.Start(image, 0, nullptr, &area, &dest), 1);
    EXPECT_EQ(Px(Back(), 300, 200) & 0xFFFFFF, NewPicture(100, 50));
    EXPECT_EQ(Px(Back(), 309, 209) & 0xFFFFFF, NewPicture(109, 59));
    EXPECT_EQ(Px(Back(), 310, 200) & 0xFFFFFF, OldPicture(310, 200));
    EXPECT_EQ(Px(Back(), 100, 50) & 0xFFFFFF, OldPicture(100, 50));
    // An area without a destination is copied in place.
    EXPECT_EQ(g_Transition.Start(image, 0, nullptr, &area, nullptr), 1);
    EXPECT_EQ(Px(Back(), 100, 50) & 0xFFFFFF, NewPicture(100, 50));
    EXPECT_EQ(Px(Back(), 99, 50) & 0xFFFFFF, OldPicture(99, 50));
    // A later run without an area covers the whole picture again.
    EXPECT_EQ(g_Transition.Start(image, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Pixels(Back()), Pixels(image));
}

TEST_F(TransitionTest, WaitStepSleepsTheRestAndNeverCatchesUp) {
    // The interval is set before StartClock because the first step falls due one interval after
    // it, at 100, and the next at 200. Arriving at 250 is late, so the following step is due at
    // 350, not at 300.
    g_Transition.stepInterval = 100;
    g_Transition.StartClock();
    const uint64_t t0 = Elapsed();
    platform::headless::Advance(30);
    g_Transition.WaitStep();  // on time: sleeps the remaining 70
    EXPECT_EQ(Elapsed() - t0, 100u);
    platform::headless::Advance(150);  // a step that took too long
    g_Transition.WaitStep();           // no sleep; the next one is a full interval away
    EXPECT_EQ(Elapsed() - t0, 250u);
    g_Transition.WaitStep();
    EXPECT_EQ(Elapsed() - t0, 350u);
    // Each wait ticks once, the late one that did not sleep included.
    EXPECT_EQ(g_ticks, 3);
}

TEST_F(TransitionTest, WaitStepAcrossTheClockWrapSleepsOneInterval) {
    // The clock stands 64 before its wrap, so the next step time is 36. Comparing the raw values
    // would call 36 long past and skip the sleep.
    platform::headless::SetClock(0xFFFFFFC0u);
    g_Transition.stepInterval = 100;
    g_Transition.StartClock();  // the next step time wraps past zero
    const uint64_t t0 = Elapsed();
    g_Transition.WaitStep();
    EXPECT_EQ(Elapsed() - t0, 100u);
    // And a step time that lies just behind a wrapped clock is late, not days ahead.
    g_Transition.nextStepTime = platform::headless::PeekClock() - 5;
    // Taken as unsigned, the distance to the step time is 0xFFFFFFFB; taken as signed it is -5,
    // which means late and no sleep.
    g_Transition.WaitStep();
    EXPECT_EQ(Elapsed() - t0, 100u);
}

TEST_F(TransitionTest, EachStepDispatchesAtMostOneMessage) {
    // All three are queued up front, so a wait that drained the queue would show 3 after the first
    // step. The fourth wait finds nothing left and the count stays.
    for (int i = 0; i < 3; ++i) platform::PostMessage(window, kTestMessage, 0, 0);
    g_Transition.StartClock();
    g_Transition.WaitStep();
    EXPECT_EQ(testMessages, 1);
    g_Transition.WaitStep();
    EXPECT_EQ(testMessages, 2);
    g_Transition.WaitStep();
    g_Transition.WaitStep();
    EXPECT_EQ(testMessages, 3);
}

}  // namespace
