// On the real SDL window (under Xvfb), drags with the left button held across many
// frames: the configuration page's music and effect sliders follow the pointer to their
// ends (the settings file keeps 100 and 0), and the backlog's page follows the thumb.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/SystemData.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/DisplayGate.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

// xdotool moves from (x0,y0) to (x1,y1) with the button down, 20 ms a step.
std::string Drag(int x0, int y0, int x1, int y1, int steps) {
    std::string s = " xdotool mousemove $((X+" + std::to_string(x0) + ")) $((Y+" + std::to_string(y0) +
                    ")); sleep 0.3; xdotool mousedown 1; sleep 0.2;";
    for (int i = 1; i <= steps; ++i)
        s += " xdotool mousemove $((X+" + std::to_string(x0 + (x1 - x0) * i / steps) + ")) $((Y+" +
             std::to_string(y0 + (y1 - y0) * i / steps) + ")); sleep 0.02;";
    return s + " sleep 0.3; xdotool mouseup 1; sleep 0.3;";
}

// Pixels of the backlog page left of its scrollbar that differ between two screenshots.
int PageDifference(const std::string& a, const std::string& b, int x, int y) {
    int n = 0;
    for (int py = 50; py < 500; py += 2)
        for (int px = 20; px < 740; px += 2)
            if (XwdPixel(a, x + px, y + py) != XwdPixel(b, x + px, y + py)) ++n;
    return n;
}

TEST(SdlHeldDrag, SlidersAndTheBacklogFollowTheHeldButton) {
    VELM_NEED_DISPLAY(std::getenv("DISPLAY") &&
                          std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") == 0,
                      "display or no xdotool/xwd");
    ASSERT_TRUE(fs::exists(kBuiltGame / "velm"));
    const fs::path game = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "sdl_held_drag";
    fs::remove_all(game);
    fs::create_directories(game.parent_path());
    fs::copy(kBuiltGame, game, fs::copy_options::recursive);
    fs::remove(game / SystemData::kFileName);
    const fs::path where = game / "where.txt";
    std::string clicks;
    for (int i = 0; i < 20; ++i) clicks += " xdotool click 1; sleep 0.4;";
    // The title's configuration item; the two drags; Esc back to the title; new game, lines,
    // the wheel into the backlog, a drag of its thumb from the bottom to the top; out of it
    // with the right button, then the quit box and Yes, so the settings are written.
    const std::string cmd =
        "cd '" + game.string() +
        "' && (VELM_PLATFORM=sdl SDL_AUDIODRIVER=dummy VELM_MESSAGEBOX_STDERR=1 ./velm 3 >/dev/null 2>&1 & pid=$!; sleep 6;"
        " w=$(xdotool search --name VISTA | head -1); eval $(xdotool getwindowgeometry --shell $w);"
        " echo \"$X $Y\" > '" + where.string() + "';"
        " xdotool mousemove $((X+690)) $((Y+160)); sleep 0.5; xdotool click 1; sleep 2;" +
        Drag(600, 155, 790, 155, 40) + Drag(600, 275, 400, 275, 20) +
        " xdotool key Escape; sleep 2;"
        " xdotool mousemove $((X+480)) $((Y+40)); sleep 0.5; xdotool click 1; sleep 2;"
        " xdotool mousemove $((X+400)) $((Y+300)); sleep 0.3;" + clicks +
        " xdotool click 4; sleep 1; xwd -root -silent > before.xwd;" + Drag(773, 530, 773, 70, 40) +
        " xwd -root -silent > after.xwd;"
        " xdotool click 3; sleep 1.5; xdotool key Escape; sleep 0.8; xdotool key Left; sleep 0.3; xdotool key Return;"
        " for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done;"
        " kill $pid 2>/dev/null; wait $pid) >/dev/null 2>&1";
    std::system(cmd.c_str());
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(ReadAll(where).c_str(), "%d %d", &x, &y), 2) << "the window was not found";

    SystemData saved;
    saved.SetFolder((game.string() + "/").c_str());
    ASSERT_EQ(saved.Load(), 1) << "the program did not end through its quit box";
    EXPECT_EQ(saved.block.musicVolume, 100);
    EXPECT_EQ(saved.block.effectVolume, 0);
    EXPECT_EQ(saved.block.voiceVolume, 100);

    const std::string before = ReadAll(game / "before.xwd"), after = ReadAll(game / "after.xwd");
    ASSERT_NE(XwdPixel(before, x + 400, y + 300), 0xFFFFFFFFu);
    EXPECT_GT(PageDifference(before, after, x, y), 200) << "the backlog page did not move with the thumb";
}

}  // namespace
