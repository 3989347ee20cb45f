// Drags with the left button held across many frames, on the headless backend at its
// real frame pace: the configuration page's sliders reach the settings file, and the
// backlog's page follows its scrollbar's thumb.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/SystemData.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

constexpr uint32_t kTitleShownAt = 4000;

std::set<std::string> Hashes(const std::vector<PresentLine>& p, uint32_t from, uint32_t to) {
    std::set<std::string> h;
    for (const PresentLine& x : p)
        if (x.t >= from && x.t < to) h.insert(x.hash);
    return h;
}

std::string At(const std::vector<PresentLine>& p, uint32_t t) {
    std::string h;
    for (const PresentLine& x : p)
        if (x.t <= t) h = x.hash;
    return h;
}

// The button goes down at `from`, the pointer moves to `to` in steps of `step` px every
// 20 ms (with a still stretch of 600 ms half-way), and the button goes up there.
// Returns the script lines and leaves `t` at the up.
std::string Drag(uint32_t& t, int x0, int y0, int x1, int y1, int step) {
    std::ostringstream s;
    s << t << " move " << x0 << ' ' << y0 << '\n';
    t += 100;
    s << t << " down left " << x0 << ' ' << y0 << '\n';
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / step;
    for (int i = 1; i <= n; ++i) {
        t += i == n / 2 ? 600 : 20;
        s << t << " move " << x0 + (x1 - x0) * i / n << ' ' << y0 + (y1 - y0) * i / n << '\n';
    }
    t += 100;
    s << t << " up left " << x1 << ' ' << y1 << '\n';
    return s.str();
}

struct HeldDrag : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        game = FreshTestFolder("held_drag_");
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
        fs::remove(game / SystemData::kFileName);
    }
    fs::path game;
};

TEST_F(HeldDrag, ConfigurationSlidersFollowTheHeldButtonToTheirEnds) {
    uint32_t t = kTitleShownAt + 500;
    std::ostringstream s;
    s << t << " move 690 160\n" << t + 300 << " click left 690 160\n";  // the configuration page
    t += 1800;
    const uint32_t dragFrom = t;
    s << Drag(t, 600, 155, 790, 155, 5);  // music to the right end
    const uint32_t dragTo = t;
    t += 300;
    s << Drag(t, 600, 275, 400, 275, 10);  // effects to the left end
    s << t + 500 << " press ESCAPE\n"      // back to the title, then its quit box and Yes
      << t + 2000 << " press ESCAPE\n" << t + 2300 << " press LEFT\n" << t + 2500 << " press RETURN\n"
      << t + 8000 << " move 1 1\n";
    ASSERT_EQ(RunHeadless(game, s.str(), game / "run.log", "3"), 0);

    SystemData saved;
    saved.SetFolder((game.string() + "/").c_str());
    ASSERT_EQ(saved.Load(), 1);
    EXPECT_EQ(saved.block.musicVolume, 100);
    EXPECT_EQ(saved.block.effectVolume, 0);
    EXPECT_EQ(saved.block.voiceVolume, 100) << "the slider not dragged keeps its default";
    // The bar is drawn at every step of the drag.
    EXPECT_GT(Hashes(PresentLines(ReadAll(game / "run.log")), dragFrom, dragTo).size(), 20u);
}

TEST_F(HeldDrag, BacklogPageFollowsTheThumb) {
    std::ostringstream s;
    uint32_t t = kTitleShownAt + 500;
    s << t << " move 480 40\n" << t + 300 << " click left 480 40\n";  // new game
    t += 1500;
    for (int i = 0; i < 20; ++i, t += 400) s << t << " click left 400 300\n";
    s << t << " wheel 120 400 300\n";  // the backlog
    t += 800;
    const uint32_t opened = t;
    s << Drag(t, 770, 530, 770, 70, 10);
    const uint32_t released = t;
    s << t + 500 << " click right 400 300\n"  // out of it, then the quit box and Yes
      << t + 1500 << " press ESCAPE\n" << t + 1800 << " press LEFT\n" << t + 2000 << " press RETURN\n"
      << t + 8000 << " move 1 1\n";
    ASSERT_EQ(RunHeadless(game, s.str(), game / "run.log", "3"), 0);
    const std::vector<PresentLine> p = PresentLines(ReadAll(game / "run.log"));
    const std::string before = At(p, opened), after = At(p, released);
    ASSERT_FALSE(before.empty());
    EXPECT_NE(after, before) << "the page went back through the history";
    EXPECT_GT(Hashes(p, opened, released).size(), 4u) << "the page moves with the thumb";
}

}  // namespace
