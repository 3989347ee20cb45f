/*
 * Checks, on a clock set by hand, that a wait timer keeps only the low sixteen bits of its length,
 * still runs at its deadline, and is cleared to 0 when asked one step later.
 */
#include <gtest/gtest.h>

#include "app/AppContext.h"
#include "platform/headless/Headless.h"

namespace {

namespace hl = platform::headless;

TEST(WaitTimer, RunsForItsSixteenBitCountThenClears) {
    ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
    hl::Reset();
    hl::SetPollStep(0);
    struct Case {
        int32_t ms;
        uint32_t lasts;  // the last clock offset at which it still runs
    };
    // 70000 wraps to 4464, so its deadline is 5000 + 4464 = 9464.
    const Case cases[] = {{1000, 1000}, {70000, 70000 - 65536}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        AppContext ctx;
        hl::SetClock(5000);
        ctx.StartWaitTimer(c.ms);
        EXPECT_EQ(ctx.waitDeadline, 5000u + c.lasts);
        hl::SetClock(5000 + c.lasts);
        EXPECT_EQ(ctx.IsWaitTimerRunning(), 1);
        hl::SetClock(5000 + c.lasts + 1);
        EXPECT_EQ(ctx.IsWaitTimerRunning(), 0);
        EXPECT_EQ(ctx.waitDeadline, 0u);
    }
    hl::Reset();
}

} // namespace
