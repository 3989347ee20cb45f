// The program's spine on the real SDL window (under Xvfb in CI): synthesized key, click
// and wheel become input codes, and the close box ends the run through the shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FrameFakes.h"
#include "app/WinMain.h"
#include "platform/Window.h"
#include "platform/sdl/SdlTesting.h"
#include "tests/support/DisplayGate.h"

namespace {

constexpr int32_t kSdlReturn = '\r';

TEST(VelmOnSdl, InputCodesAndTheCloseBox) {
    VELM_NEED_DISPLAY(test_display::SdlDisplay(), "display");
    ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Sdl));
    RecordingCalls calls;
    SetFrameCalls(&calls);
    std::vector<InputCode> codes;
    bool sawCaption = false;
    bool closeAsked = false;
    calls.frame = [&](RecordingCalls& c) {
        ++c.frames;
        if (c.frames == 1) {
            sawCaption = platform::FindWindow("velm test") == g_MainWindow;
            platform::sdl::InjectKey(kSdlReturn, true);
            platform::sdl::InjectKey(kSdlReturn, false);
            platform::sdl::InjectButton(1, true, 400, 300);
            platform::sdl::InjectButton(1, false, 400, 300);
            platform::sdl::InjectWheel(1);
        }
        c.input.Update();
        if (c.input.currentCode) {
            codes.push_back(c.input.currentCode);
            c.input.Consume();
        }
        if (!closeAsked && (codes.size() >= 3 || c.frames >= 1000)) {
            closeAsked = true;
            platform::sdl::InjectClose();
        }
        // A safety net: the run must not outlive a broken close box.
        if (c.frames > 3000)
            c.screen = kScreenQuit;
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "0", platform::SW_SHOWNORMAL), 0);
    SetFrameCalls(nullptr);
    platform::UseBackend(platform::BackendKind::Headless);

    EXPECT_TRUE(sawCaption);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 13), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 275), codes.end());
    // The close box: WM_DESTROY selects screen 9 and stops the music, then the shutdown.
    const auto quit = std::find(calls.log.begin(), calls.log.end(), "SetScreen 9");
    ASSERT_NE(quit, calls.log.end());
    EXPECT_EQ(*(quit + 1), "StopMusic");
    EXPECT_NE(std::find(quit, calls.log.end(), "SaveSettings"), calls.log.end());
    EXPECT_EQ(calls.log.back(), "DeleteFlagWindowBrush");
    EXPECT_LT(calls.frames, 3000);
}

// Two copies of the program: the second finds the first by its caption and ends at once
// with status 0; the first is then ended by its process id.
TEST(VelmOnSdl, SecondInstanceEndsAtOnce) {
    VELM_NEED_DISPLAY(test_display::SdlDisplay(), "display");
    namespace fs = std::filesystem;
    const fs::path game = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "SecondInstance";
    fs::remove_all(game);
    fs::create_directories(game / "run");
    fs::copy_file(fs::path(VELM_BINARY_DIR) / "velm", game / "velm");
    // A compiled program, so the first copy runs until it is ended.
    std::ofstream(game / "tovu_sce.txt", std::ios::binary) << "VelmarScript";
    std::ofstream(game / "tovu_define.txt", std::ios::binary) << "Alias Hero s1\r\n";
    ASSERT_EQ(std::system(("cd '" + game.string() + "' && VELM_PLATFORM=headless ./velm 2 > /dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(fs::exists(game / "tovu_sce.dat"));
    // A private lock folder, so other runs of the program on this machine do not count;
    // in sanitizer builds, what the display's system libraries keep at exit is theirs.
    std::ofstream(game / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n";
    const std::string env = "env -u VELM_PLATFORM XDG_RUNTIME_DIR='" + (game / "run").string() +
                            "' LSAN_OPTIONS=suppressions='" + (game / "lsan.supp").string() + "' ";
    const std::string cmd = "cd '" + game.string() + "' && (" + env +
                            "./velm > first.out 2>&1 & echo $! > first.pid) && sleep 3 && " + env +
                            "timeout 20 ./velm > second.out 2>&1; echo $? > second.status; kill $(cat first.pid); echo $? > kill.status";
    std::system(cmd.c_str());
    std::ifstream status(game / "second.status");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 0);
    // The first copy was still running when it was ended.
    std::ifstream killed(game / "kill.status");
    int killCode = -1;
    killed >> killCode;
    EXPECT_EQ(killCode, 0);
}

} // namespace
