// On the real SDL window (under Xvfb): clicks and key presses whose down and up come
// together (xdotool, touchpad taps) are not lost between two frames. A click on the
// title's quit item opens its box, Escape closes it again, round after round.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/DisplayGate.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

constexpr int kRounds = 6;

TEST(SdlQuickPress, ClicksAndKeysWithoutAPauseStillCount) {
    VELM_NEED_DISPLAY(std::getenv("DISPLAY") &&
                          std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") == 0,
                      "display or no xdotool/xwd");
    const fs::path built = fs::path(VELM_BINARY_DIR) / "demo" / "game";
    ASSERT_TRUE(fs::exists(built / "velm"));
    const fs::path game = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "sdl_quick_press";
    fs::remove_all(game);
    fs::create_directories(game.parent_path());
    fs::copy(built, game, fs::copy_options::recursive);
    const fs::path where = game / "where.txt";
    // After the logo, the pointer rests on "quit"; each round clicks (the box opens) and
    // presses Escape (it closes), with a screenshot after each.
    const std::string cmd =
        "cd '" + game.string() +
        "' && (VELM_PLATFORM=sdl SDL_AUDIODRIVER=dummy VELM_MESSAGEBOX_STDERR=1 ./velm 3 >/dev/null 2>&1 & pid=$!; sleep 6;"
        " w=$(xdotool search --name VISTA | head -1); eval $(xdotool getwindowgeometry --shell $w);"
        " echo \"$X $Y\" > '" + where.string() + "'; xdotool mousemove $((X+590)) $((Y+220)); sleep 1;"
        " xwd -root -silent > title.xwd;"
        " for i in $(seq 1 " + std::to_string(kRounds) + "); do"
        " xdotool click 1; sleep 0.6; xwd -root -silent > click-$i.xwd;"
        " xdotool key Escape; sleep 0.6; xwd -root -silent > esc-$i.xwd; done;"
        " kill $pid; wait $pid) >/dev/null 2>&1";
    std::system(cmd.c_str());
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(ReadAll(where).c_str(), "%d %d", &x, &y), 2) << "the window was not found";
    // Inside the quit box's frame, which covers the title's picture there.
    const int px = x + 330, py = y + 270;
    const uint32_t title = XwdPixel(ReadAll(game / "title.xwd"), px, py);
    ASSERT_NE(title, 0xFFFFFFFFu);
    for (int i = 1; i <= kRounds; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        EXPECT_NE(XwdPixel(ReadAll(game / ("click-" + std::to_string(i) + ".xwd")), px, py), title)
            << "the click did not open the quit box";
        EXPECT_EQ(XwdPixel(ReadAll(game / ("esc-" + std::to_string(i) + ".xwd")), px, py), title)
            << "Escape did not close the quit box";
    }
}

}  // namespace
