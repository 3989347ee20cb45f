// On the real SDL window under Xvfb with no window manager (and no helper or core fonts
// for SDL's own box): the programs' message boxes show on the screen and on stderr, and
// a key or a click on the button ends them with that button.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/E2eSupport.h"
#include "tests/support/DisplayGate.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

struct Place {
    int x, y, w, h;
};

bool HaveTools() {
    return std::getenv("DISPLAY") &&
           std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") == 0;
}

// Starts the program in its folder on SDL: stderr into err.txt, its process id into pid,
// its exit status into status when it ends.
void Start(const fs::path& dir, const std::string& program) {
    std::ofstream(dir / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n";
    // A lock folder of its own: another run of the game on this machine is not this one.
    fs::create_directories(dir / "run");
    const std::string cmd = "cd '" + dir.string() +
                            "' && (env -u VELM_PLATFORM -u VELM_MESSAGEBOX_STDERR SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR='" +
                            (dir / "run").string() + "' LSAN_OPTIONS=suppressions='" + (dir / "lsan.supp").string() +
                            "' " + program +
                            " >/dev/null 2>err.txt & echo $! > pid; wait $!; echo $? > status) >/dev/null 2>&1 &";
    std::system(cmd.c_str());
}

size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Waits until the program's stderr holds `times` copies of `text`.
bool WaitForStderr(const fs::path& dir, const std::string& text, size_t times, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (Count(ReadAll(dir / "err.txt"), text) >= times) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The shown window that is not the 800x600 game window: the box.
std::optional<Place> FindBox(const fs::path& dir, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const fs::path list = dir / "windows.txt";
    while (std::chrono::steady_clock::now() < end) {
        std::system(("for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do"
                     " eval $(xdotool getwindowgeometry --shell $w); echo \"$WIDTH $HEIGHT $X $Y\"; done > '" +
                     list.string() + "'")
                        .c_str());
        std::istringstream in(ReadAll(list));
        Place p{};
        while (in >> p.w >> p.h >> p.x >> p.y)
            if (!(p.w == 800 && p.h == 600) && p.w > 1 && p.h > 1) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

// The box is on the screen: its face, and its text drawn in dark ink. A window is mapped
// before its first paint, so the screen is looked at again for a few seconds.
void ExpectShown(const fs::path& dir, const Place& box) {
    const fs::path shot = dir / "shot.xwd";
    std::string dump;
    uint32_t face = 0;
    int ink = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        ASSERT_EQ(std::system(("xwd -root -silent > '" + shot.string() + "'").c_str()), 0);
        dump = ReadAll(shot);
        face = XwdPixel(dump, box.x + 4, box.y + 4);
        ink = 0;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) ink += XwdPixel(dump, x, y) < 0x404040u;
        if (face == 0xF0F0F0u && ink > 300) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(face, 0xF0F0F0u) << "the box's face";
    EXPECT_GT(ink, 300) << "its text";
}

// Its one button, in the middle of its bottom row.
void ClickButton(const Place& box) {
    const int x = box.x + box.w / 2, y = box.y + box.h - 16 - 12;
    std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
}

// Ends the program when the test ends, however it ends.
struct Running {
    fs::path dir;
    ~Running() { std::system(("kill $(cat '" + (dir / "pid").string() + "') 2>/dev/null; sleep 0.5").c_str()); }
};

TEST(SdlMessageBox, TheMissingImageBoxesShowAndTakeAKeyOrAClick) {
    VELM_NEED_DISPLAY(HaveTools(), "display or xdotool/xwd");
    ASSERT_TRUE(fs::exists(kBuiltGame / "velm"));
    const fs::path game = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "sdl_message_box";
    fs::remove_all(game);
    fs::create_directories(game.parent_path());
    fs::copy(kBuiltGame, game, fs::copy_options::recursive);
    fs::remove(game / "cg" / "tovu_gra.pck");
    Start(game, "./velm 3");
    const Running running{game};
    const std::string text = "画像ファイル「";
    ASSERT_TRUE(WaitForStderr(game, text, 1)) << ReadAll(game / "err.txt");
    std::optional<Place> box = FindBox(game);
    ASSERT_TRUE(box) << "no box on the screen";
    ExpectShown(game, *box);
    EXPECT_NE(ReadAll(game / "err.txt").find("は存在しません。\n\n正常にインストールされていない"), std::string::npos);

    // Return takes its button, and the next box comes; a click takes that one.
    std::system("xdotool key Return");
    EXPECT_TRUE(WaitForStderr(game, "-> OK\n", 1));
    ASSERT_TRUE(WaitForStderr(game, text, 2));
    box = FindBox(game);
    ASSERT_TRUE(box);
    ClickButton(*box);
    EXPECT_TRUE(WaitForStderr(game, "-> OK\n", 2));
    EXPECT_TRUE(WaitForStderr(game, text, 3));
}

TEST(SdlMessageBox, TheInstallersMissingScriptBoxShowsAndEndsWithItsButton) {
    VELM_NEED_DISPLAY(HaveTools(), "display or xdotool/xwd");
    const fs::path dir = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "sdl_install_box";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(VELM_BINARY_DIR) / "install", dir / "install");
    Start(dir, "./install");
    const Running running{dir};
    ASSERT_TRUE(WaitForStderr(dir, "スクリプトファイルが見つからないか、壊れています", 1)) << ReadAll(dir / "err.txt");
    const std::optional<Place> box = FindBox(dir);
    ASSERT_TRUE(box) << "no box on the screen";
    ExpectShown(dir, *box);
    ClickButton(*box);
    EXPECT_TRUE(WaitForStderr(dir, "エラー: -> OK\n", 1));
    // The program started is the first instance: it ended well once its copy, which
    // showed the box, was started.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(dir / "status") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int status = -1;
    std::ifstream(dir / "status") >> status;
    EXPECT_EQ(status, 0);
}

}  // namespace
