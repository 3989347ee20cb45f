// On the real SDL window (under Xvfb): a pointer moved by the X server alone, with no
// button event after it, lights the title item under it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/DisplayGate.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

TEST(SdlHover, AMoveWithoutAButtonLightsTheTitleItem) {
    VELM_NEED_DISPLAY(std::getenv("DISPLAY") &&
                          std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") == 0,
                      "display or no xdotool/xwd");
    const fs::path built = fs::path(VELM_BINARY_DIR) / "demo" / "game";
    ASSERT_TRUE(fs::exists(built / "velm"));
    const fs::path game = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "sdl_hover";
    fs::remove_all(game);
    fs::create_directories(game.parent_path());
    fs::copy(built, game, fs::copy_options::recursive);
    const fs::path shot = game / "shot.xwd", where = game / "where.txt";
    // The program plays its logo, then the title; the pointer goes onto "new game" by
    // the X server, and the screenshot follows with no button touched.
    const std::string cmd =
        "cd '" + game.string() +
        "' && (VELM_PLATFORM=sdl SDL_AUDIODRIVER=dummy VELM_MESSAGEBOX_STDERR=1 ./velm 3 >/dev/null 2>&1 & pid=$!; sleep 6;"
        " w=$(xdotool search --name VISTA | head -1); eval $(xdotool getwindowgeometry --shell $w);"
        " echo \"$X $Y\" > '" + where.string() + "'; xdotool mousemove $((X+20)) $((Y+580)); sleep 1;"
        " xwd -root -silent > before.xwd; xdotool mousemove $((X+480)) $((Y+40)); sleep 1.5;"
        " xwd -root -silent > '" + shot.string() + "'; kill $pid; wait $pid) >/dev/null 2>&1";
    std::system(cmd.c_str());
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(ReadAll(where).c_str(), "%d %d", &x, &y), 2) << "the window was not found";
    const std::string before = ReadAll(game / "before.xwd"), after = ReadAll(shot);
    ASSERT_GT(before.size(), 100u);
    ASSERT_GT(after.size(), 100u);
    // Inside the item's frame, left of its caption: unlit before, lit after.
    const uint32_t unlit = XwdPixel(before, x + 410, y + 30), lit = XwdPixel(after, x + 410, y + 30);
    EXPECT_NE(unlit, lit) << std::hex << unlit;
    EXPECT_EQ(XwdPixel(before, x + 690, y + 60), XwdPixel(after, x + 690, y + 60)) << "the rest stays";
}

}  // namespace
