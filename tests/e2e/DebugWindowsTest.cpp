// The debug windows of start mode 6, in the velm program on the headless backend: the
// FLAG WINDOW shows a value the script changed, highlighted, and the running-scenario
// display follows the script's lines. Other modes open neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

struct DebugWindows : ::testing::Test {
    void SetUp() override
    {
        const fs::path program = fs::path(VELM_BINARY_DIR) / "velm";
        ASSERT_TRUE(fs::exists(program)) << program;
        // A folder a test: ctest runs them in parallel processes.
        game = FreshTestFolder("debug_");
        fs::copy_file(program, game / "velm");
        std::ofstream(game / "tovu_sce.txt", std::ios::binary)
            << "FlagSet f3 7\r\nFlagSet g60 2\r\nHello\r\nFlagAdd f3 1\r\nThe end\r\n";
        std::ofstream(game / "tovu_define.txt", std::ios::binary) << "Alias Hero s1\r\n";
        ASSERT_EQ(Run("", "2"), 0);
        ASSERT_TRUE(fs::exists(game / "modebug.bin"));
    }

    int Run(const std::string& input, const std::string& mode)
    {
        std::ofstream(game / "input.txt") << input;
        const std::string cmd = "cd '" + game.string() +
                                "' && VELM_PLATFORM=headless VELM_HEADLESS_INPUT=input.txt VELM_HEADLESS_LOG=run.log "
                                "./velm " + mode + " > /dev/null 2>&1";
        return std::system(cmd.c_str());
    }

    // Down and Enter start a new game; a click passes the first message.
    static constexpr const char* kNewGame = "500 press DOWN\n+200 press RETURN\n+1500 click left 400 300\n+1500 move 1 1\n";
    fs::path game;
};

TEST_F(DebugWindows, ModeSixShowsTheChangedFlagHighlightedAndTheRunningLine)
{
    ASSERT_EQ(Run(kNewGame, "6"), 0);
    const std::string log = ReadAll(game / "run.log");
    EXPECT_NE(log.find("dialog 1 create caption=\"FLAG WINDOW\""), std::string::npos);
    EXPECT_NE(log.find("dialog 2 create caption=\"\\x8E\\xC0\\x8Ds"), std::string::npos);
    // Collapsed to the local half; the display moved to its place.
    EXPECT_NE(log.find("dialog 1 260,-60 626x211 shown"), std::string::npos) << log.substr(0, 3000);
    EXPECT_NE(log.find("dialog 2 800,10 608x447 shown"), std::string::npos);
    // Flag f3 is the fourth cell of the local page; the set and the add each highlight it.
    const size_t set = log.find("dialog 1 item 1008 \"7\" back=FFFFFF");
    const size_t add = log.find("dialog 1 item 1008 \"8\" back=FFFFFF");
    EXPECT_NE(set, std::string::npos);
    EXPECT_NE(add, std::string::npos);
    EXPECT_LT(set, add);
    // The line being run is in the thirteenth line of the display (1223), beside the "＊";
    // the twelfth (1222) shows a line there at the step that runs the line after it.
    EXPECT_NE(log.find("dialog 2 item 1223 \"1 FlagSet f3 7\\x0D\""), std::string::npos);
    EXPECT_NE(log.find("dialog 2 item 1223 \"4 FlagAdd f3 1\\x0D\""), std::string::npos);
    EXPECT_NE(log.find("dialog 2 item 1222 \"1 FlagSet f3 7\\x0D\""), std::string::npos);
    EXPECT_NE(log.find("dialog 2 item 1222 \"4 FlagAdd f3 1\\x0D\""), std::string::npos);
}

TEST_F(DebugWindows, OtherModesOpenOnlyTheirOwnWindows)
{
    // {mode, flag window, running-scenario display}
    const struct {
        const char* mode;
        bool flags, lines;
    } cases[] = {{"0", false, false}, {"1", true, false}, {"5", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(Run(kNewGame, c.mode), 0);
        const std::string log = ReadAll(game / "run.log");
        EXPECT_EQ(log.find("caption=\"FLAG WINDOW\"") != std::string::npos, c.flags);
        EXPECT_EQ(log.find("dialog 1 item 1008 \"8\"") != std::string::npos, c.flags);
        EXPECT_EQ(log.find("item 1222 \"4 FlagAdd f3 1\\x0D\"") != std::string::npos, c.lines);
    }
}

} // namespace
