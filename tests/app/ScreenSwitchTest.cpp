/*
 * Drives AppContext's screen stepping with scripted screens and checks which screen runs, in what
 * order, and when the callback given to RunScreenSteps comes in. The fixture puts screen A in slot
 * 0 and B in slot 1. Each Run adds the screen's name to a shared log and the callback adds
 * "music", so one list of strings shows the whole sequence. The remaining tests check the limits
 * of SetScreen and GetScreen and the mode reported for a filled and an empty slot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/Screen.h"

namespace {

// Set by SetUp to the fixture's own log and null between tests. The screens and LogMusic use it
// without a check, so nothing may run outside a test.
std::vector<std::string>* g_log = nullptr;

// A screen whose steps are scripted: step n runs action n, later steps return 0.
class ScriptedScreen : public Screen {
public:
    explicit ScriptedScreen(std::string n) : name(std::move(n)) {}
    void Reset() override {}
    void Release() override {}
    int32_t Run() override {
        g_log->push_back(name);
        if (step < steps.size())
            return steps[step++](*ctx);
        return 0;
    }
    int32_t GetMode() override { return mode; }

    std::string name;
    AppContext* ctx = nullptr;
    std::vector<std::function<int32_t(AppContext&)>> steps;
    // Must go back to 0 whenever steps is replaced, or the new script would start in the middle.
    size_t step = 0;
    int32_t mode = -1;
};

// Leaves GetMode to Screen, so that ScreenMode can see the inherited answer, -1.
class BaseScreen : public Screen {
public:
    void Reset() override {}
    void Release() override {}
    int32_t Run() override { return 0; }
};

void LogMusic(AppContext&) { g_log->push_back("music"); }

std::function<int32_t(AppContext&)> Ret(int32_t r) {
    return [r](AppContext&) { return r; };
}
std::function<int32_t(AppContext&)> Select(ScreenIndex i, int32_t r) {
    return [i, r](AppContext& c) {
        c.SetScreen(i);
        return r;
    };
}

struct ScreenSwitch : ::testing::Test {
    void SetUp() override {
        g_log = &log;
        a = new ScriptedScreen("A");
        b = new ScriptedScreen("B");
        a->ctx = b->ctx = &ctx;
        ctx.screens[0] = a;
        ctx.screens[1] = b;
    }
    void TearDown() override {
        // The fixture deletes the screen in every slot, also one that a test adds itself, such as
        // slot 2 in ScreenMode. Deleting a null slot does nothing.
        for (Screen*& s : ctx.screens) {
            delete s;
            s = nullptr;
        }
        g_log = nullptr;
    }
    int32_t Run() { return ctx.RunScreenSteps(LogMusic); }
    using Log = std::vector<std::string>;

    AppContext ctx;
    ScriptedScreen* a = nullptr;
    ScriptedScreen* b = nullptr;
    Log log;
};

TEST_F(ScreenSwitch, CallSequences) {
    struct Case {
        const char* what;
        std::vector<std::function<int32_t(AppContext&)>> aSteps;
        std::vector<std::string> expected;
        int32_t result;
        ScreenIndex after;
    };
    // In "selects B, returns 1" the 1 asks for another step at once, so B runs before any music.
    // In "selects B, returns 0" the music comes first.
    const Case cases[] = {
        {"runs again while asked", {Ret(1), Ret(1), Ret(0)}, {"A", "A", "A", "music"}, 1, 0},
        {"selects B, returns 0", {Select(1, 0)}, {"A", "music", "B", "music"}, 1, 1},
        {"selects B, returns 1", {Select(1, 1)}, {"A", "B", "music", "B", "music"}, 1, 1},
        {"selects itself", {Select(0, 0)}, {"A", "music"}, 1, 0},
        {"quits", {Select(9, 0)}, {"A", "music"}, 0, 9},
        // The empty slot is tested before every step, not only before the first.
        {"quits and asks to run again", {Select(9, 1)}, {"A", "music"}, 0, 9},
        {"selects an empty slot", {Select(5, 1)}, {"A", "music"}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // The cases share one context, and the one before may have left it on slot 9 or 5.
        ctx.currentScreen = 0;
        a->steps = c.aSteps;
        a->step = 0;
        b->step = 0;
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(ctx.currentScreen, c.after);
    }
}

TEST_F(ScreenSwitch, EmptySlotRunsNothing) {
    ctx.currentScreen = 9;
    EXPECT_EQ(Run(), 0);
    ctx.currentScreen = 4;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ScreenSwitch, SetAndGetScreen) {
    struct Case {
        ScreenIndex index;
        int32_t result;
        ScreenIndex after;
    };
    // The rows build on each other: from 1, index -1 is refused and leaves 1; 0, 8 and 9 are
    // taken; 10 is refused and leaves 9.
    const Case cases[] = {{-1, 0, 1}, {0, 1, 0}, {8, 1, 8}, {9, 1, 9}, {10, 0, 9}};
    ctx.currentScreen = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ctx.SetScreen(c.index), c.result);
        EXPECT_EQ(ctx.currentScreen, c.after);
    }
    EXPECT_EQ(ctx.GetScreen(0), a);
    EXPECT_EQ(ctx.GetScreen(9), nullptr);
    EXPECT_EQ(ctx.GetScreen(10), nullptr);
    EXPECT_EQ(ctx.GetScreen(-1), nullptr);
}

TEST_F(ScreenSwitch, ScreenMode) {
    ctx.screens[2] = new BaseScreen;
    a->mode = 6;
    ctx.currentScreen = 0;
    EXPECT_EQ(ctx.GetScreenMode(), 6);
    ctx.currentScreen = 2;
    EXPECT_EQ(ctx.GetScreenMode(), -1);
    ctx.currentScreen = 9;
    EXPECT_EQ(ctx.GetScreenMode(), 0);
}

} // namespace
