/*
 * Pins down the simulated time of the headless platform, which moves on through sleeps, message
 * waits and repeated polling. A test sets the clock, schedules timers, scripted input or advance
 * hooks, lets time pass, and compares what arrived with exact milliseconds. Two counts run side by
 * side: the 32-bit clock, which wraps, and hl::Elapsed(), against which due times are checked. The
 * last test stands apart and checks the random number sequence.
 */
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/Clock.h"
#include "platform/PeriodicTimer.h"
#include "platform/Random.h"

using namespace platform;
namespace hl = platform::headless;

namespace {

class VirtualClock : public plat_test::HeadlessTest {};

TEST_F(VirtualClock, StartsWhereSetAndAdvancesOnlyBySleep)
{
    hl::SetClock(5000);
    EXPECT_EQ(TimeGetTime(), 5000u);
    Sleep(250);
    EXPECT_EQ(TimeGetTime(), 5250u);
    Sleep(0);
    EXPECT_EQ(TimeGetTime(), 5250u);
}

TEST_F(VirtualClock, WrapsAndNeverReadsZero)
{
    hl::SetClock(0xFFFFFFFEu);
    EXPECT_EQ(TimeGetTime(), 0xFFFFFFFEu);
    Sleep(1);
    EXPECT_EQ(TimeGetTime(), 0xFFFFFFFFu);
    Sleep(1); // would be 0
    EXPECT_EQ(TimeGetTime(), 1u);
    // The clock itself has gone from 0 to 1, so two reads in a row give 1: the 0 was replaced in
    // the reading, not skipped by the clock. That is why Sleep(5) then gives 6 and not 7.
    Sleep(1);
    EXPECT_EQ(TimeGetTime(), 1u);
    Sleep(5);
    EXPECT_EQ(TimeGetTime(), 6u);
    // Differences across the wrap stay right for the program's unsigned arithmetic.
    EXPECT_EQ(uint32_t(6u - 0xFFFFFFFEu), 8u);
}

TEST_F(VirtualClock, PollingWithoutSleepCreepsForward)
{
    hl::SetClock(1000);
    // The first read after an advance sees the exact time; each further read moves 1 ms.
    EXPECT_EQ(TimeGetTime(), 1000u);
    EXPECT_EQ(TimeGetTime(), 1001u);
    EXPECT_EQ(TimeGetTime(), 1002u);
    // The creep is real time: the sleep counts from 1002, where the reads left the clock, not from
    // 1000.
    Sleep(10);
    EXPECT_EQ(TimeGetTime(), 1012u);
    EXPECT_EQ(TimeGetTime(), 1013u);
    // A loop waiting for 100 ms by polling finishes.
    const uint32_t start = TimeGetTime();
    // start is 1014 and the loop condition moves 1 ms a read: differences 1 to 99 are counted, and
    // the read that finds 100 ends the loop.
    int reads = 0;
    while (TimeGetTime() - start < 100) ++reads;
    EXPECT_EQ(reads, 99);
    hl::SetPollStep(5);
    const uint32_t a = TimeGetTime();
    EXPECT_EQ(TimeGetTime() - a, 5u);
}

TEST_F(VirtualClock, PollingTheQueueWithoutWaitingGetsScriptedInput)
{
    const WindowHandle w = MakeWindow();
    Drain();
    hl::InputEvent key;
    key.at = 40;
    key.kind = hl::EventKind::KeyDown;
    key.key = VK_ESCAPE;
    hl::PushEvent(key);
    // A loop like the installer's: look at the queue, do a step, never wait or sleep.
    Message m;
    int empty = 0;
    while (!PeekMessage(&m, PM_REMOVE)) ++empty;
    EXPECT_EQ(m.message, WM_KEYDOWN);
    // The empty look that ended Drain was the free one; each further one moves 1 ms.
    EXPECT_EQ(empty, 40);
    EXPECT_EQ(hl::Elapsed(), 40u);
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(VirtualClock, WaitJumpsToTheEarliestPendingThing)
{
    hl::SetCloseWhenExhausted(false);
    const WindowHandle w = MakeWindow();
    Drain();
    hl::SetClock(0xFFFFFF00u); // wrap inside the waits below
    // The due times collide on purpose: the key at 120 meets the second tick and this timer at 300
    // meets the fifth, so the order among equals shows. The clock passes 0 at elapsed 256, between
    // the posts at 240 and 300.
    SetTimer(w, 7, 300);
    hl::InputEvent key;
    key.at = 120;
    key.kind = hl::EventKind::KeyDown;
    key.key = VK_RETURN;
    hl::PushEvent(key);
    PeriodicTimer periodic;
    int ticks = 0;
    periodic.Start(60, [&] { PostMessage(w, 0x8001, 0, 0); ++ticks; });

    struct Step {
        uint32_t message;
        uint64_t at;
    };
    const Step expected[] = {
        // Posted messages come before input, input before timers, as on Windows.
        {0x8001, 60}, {0x8001, 120}, {WM_KEYDOWN, 120}, {0x8001, 180}, {0x8001, 240}, {0x8001, 300}, {WM_TIMER, 300},
    };
    for (const Step& step : expected) {
        Message m;
        ASSERT_EQ(GetMessage(&m), 1);
        EXPECT_EQ(m.message, step.message) << "at " << step.at;
        EXPECT_EQ(hl::Elapsed(), step.at);
        EXPECT_EQ(m.time, uint32_t(0xFFFFFF00u + step.at) ? uint32_t(0xFFFFFF00u + step.at) : 1u);
    }
    EXPECT_EQ(ticks, 5);
}

TEST_F(VirtualClock, PeriodicTimerTicksOncePerPeriodAlsoInLongSleeps)
{
    int ticks = 0;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(60, [&] { ++ticks; }));
    Sleep(59);
    EXPECT_EQ(ticks, 0);
    Sleep(1);
    EXPECT_EQ(ticks, 1);
    // Ticks fall at 120, 180 and so on up to 960, which is 15 more within one sleep.
    Sleep(1000 - 60); // 1 s: 16 ticks in all
    EXPECT_EQ(ticks, 16);
    timer.Stop();
    Sleep(600);
    EXPECT_EQ(ticks, 16);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Start(0, [] {}));
}

TEST_F(VirtualClock, AdvanceRunsTimersThenMixerThenMovieOverExactStretches)
{
    std::vector<std::string> order;
    uint64_t mixed = 0;
    PeriodicTimer timer;
    timer.Start(60, [&] { order.push_back("tick@" + std::to_string(hl::Elapsed())); });
    const int movie = hl::AddAdvanceHook(hl::Stage::Movie, [&](const hl::AdvanceInfo& a) {
        order.push_back("movie@" + std::to_string(a.toElapsed));
    });
    // Added after the movie hook, still runs before it.
    const int mixer = hl::AddAdvanceHook(hl::Stage::Mixer, [&](const hl::AdvanceInfo& a) {
        // The stretches are 60, 60 and 10 ms, so a sum of 130 shows that no time was missed or
        // handed over twice.
        mixed += a.toElapsed - a.fromElapsed;
        EXPECT_EQ(uint32_t(a.toClock - a.fromClock), a.toElapsed - a.fromElapsed);
        order.push_back("mix@" + std::to_string(a.toElapsed));
    });
    Sleep(130);
    // The hooks hold references to this test's locals, so they must go before it ends.
    hl::RemoveAdvanceHook(movie);
    hl::RemoveAdvanceHook(mixer);
    const std::vector<std::string> expected = {"tick@60",  "mix@60",  "movie@60", "tick@120",
                                               "mix@120", "movie@120", "mix@130", "movie@130"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(mixed, 130u);
}

TEST_F(VirtualClock, WaitStopsAtAHookDeadline)
{
    hl::SetCloseWhenExhausted(false);
    const WindowHandle w = MakeWindow();
    Drain();
    SetTimer(w, 1, 1000);
    uint64_t frameDue = 40;
    const int id = hl::AddAdvanceHook(
        hl::Stage::Movie, [&](const hl::AdvanceInfo& a) {
            // The deadline function reads the same frameDue, so it has to move on after the post
            // to name a future time again.
            if (a.toElapsed >= frameDue) {
                PostMessage(w, WM_USER, 0, 0);
                frameDue += 40;
            }
        },
        [&] { return frameDue; });
    Message m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(hl::Elapsed(), 40u);
    hl::RemoveAdvanceHook(id);
}

TEST(Random, ClassicRuntimeSequence)
{
    SRand(1);
    // The first ten values of the Microsoft C runtime's rand() after srand(1).
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(Rand(), e);
    SRand(0x12345678u);
    const int first = Rand();
    SRand(0x12345678u);
    EXPECT_EQ(Rand(), first);
    for (int i = 0; i < 1000; ++i) {
        const int v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

} // namespace
