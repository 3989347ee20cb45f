// The velm program itself, copied into a game folder and run on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

struct VelmProgram : ::testing::Test {
    void SetUp() override {
        root = FreshTestFolder("");
        program = fs::path(VELM_BINARY_DIR) / "velm";
        ASSERT_TRUE(fs::exists(program)) << program;
    }

    // A game folder holding the program and a minimal compiled program, made by the
    // program's own compile-only mode from the smallest sources.
    fs::path MakeGame(const std::string& name) {
        const fs::path game = root / name;
        fs::create_directories(game);
        fs::copy_file(program, game / "velm", fs::copy_options::overwrite_existing);
        std::ofstream(game / "tovu_sce.txt", std::ios::binary) << "VelmarScript";
        std::ofstream(game / "tovu_define.txt", std::ios::binary) << "Alias Hero s1\r\n";
        EXPECT_EQ(RunHeadless(game, "", root / (name + ".compile.log"), "2"), 0);
        EXPECT_TRUE(fs::exists(game / "tovu_sce.dat"));
        EXPECT_FALSE(fs::exists(game / SystemData::kFileName)) << "a compile-only run saves nothing";
        fs::remove(game / "tovu_sce.txt");
        fs::remove(game / "tovu_define.txt");
        return game;
    }

    fs::path root;
    fs::path program;
};

const char kScript[] =
    "100 press RETURN\n"
    "300 click left 400 300\n"
    "500 wheel 120 400 300\n"
    "600 press F2\n"
    "700 keydown CONTROL\n"
    "1500 keyup CONTROL\n"
    "1700 move 10 10\n";

TEST_F(VelmProgram, TwoHeadlessRunsGiveTheSameLog) {
    const fs::path a = MakeGame("a");
    const fs::path b = MakeGame("b");
    ASSERT_EQ(RunHeadless(a, kScript, root / "a.log"), 0);
    ASSERT_EQ(RunHeadless(b, kScript, root / "b.log"), 0);
    const std::string first = ReadAll(root / "a.log");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, ReadAll(root / "b.log"));
}

TEST_F(VelmProgram, ShutdownWritesTheSettingsFile) {
    const fs::path game = MakeGame("game");
    ASSERT_EQ(RunHeadless(game, "100 press RETURN\n", root / "run.log"), 0);
    const fs::path file = game / SystemData::kFileName;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 59192u);

    MemoryFile scrambled;
    ASSERT_EQ(scrambled.LoadFromFile(file.string().c_str(), 0), 0);
    MemoryFile plain;
    StreamScrambler scrambler;
    ASSERT_EQ(scrambler.DecodeFile(&scrambled, &plain), 0);
    ASSERT_EQ(size_t(plain.GetBufferSize()), sizeof(SystemDataBlock));
    SystemData defaults;
    EXPECT_EQ(std::memcmp(plain.GetBuffer(), &defaults.block, sizeof defaults.block), 0);
    EXPECT_FALSE(fs::exists(game / (std::string(SystemData::kFileName) + ".tmp")));
}

TEST_F(VelmProgram, VolumeKeysReachTheSettingsFileAtShutdown) {
    const fs::path game = MakeGame("game");
    ASSERT_EQ(RunHeadless(game, "100 press F1\n200 press F1\n300 press F4\n", root / "run.log"), 0);
    SystemData loaded;
    loaded.SetFolder((game.string() + "/").c_str());
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.block.musicVolume, 88);
    EXPECT_EQ(loaded.block.voiceVolume, 100);
}

TEST_F(VelmProgram, RunWithoutAUsableCompiledProgramSaysSoAndFails) {
    const fs::path game = MakeGame("game");
    for (const char* state : {"missing", "damaged"}) {
        SCOPED_TRACE(state);
        fs::remove(game / "tovu_sce.dat");
        if (std::string(state) == "damaged")
            std::ofstream(game / "tovu_sce.dat", std::ios::binary) << std::string(100, '\x42');
        const int status = RunHeadless(game, "100 press RETURN\n", root / "run.log", "", root / "errors.txt");
        EXPECT_EQ(ExitStatus(status), 1);
        EXPECT_FALSE(fs::exists(game / SystemData::kFileName));
        const std::string log = ReadAll(root / "run.log");
        EXPECT_NE(log.find("call LoadScenario"), std::string::npos);
        EXPECT_EQ(log.find("call SaveSettings"), std::string::npos);
        // One line naming the file, on stderr and in a box the player sees.
        const std::string errors = ReadAll(root / "errors.txt");
        EXPECT_NE(errors.find((game / "tovu_sce.dat").string()), std::string::npos) << errors;
        EXPECT_NE(errors.find(state), std::string::npos) << errors;
        EXPECT_NE(log.find("tovu_sce.dat"), std::string::npos) << "no box";
    }
}

// A compile that fails ends with status 1 and one stderr line pointing at the log in the
// current folder; a clean compile-only run ends with 0.
TEST_F(VelmProgram, FailedCompilesEndWithAStatusAndALinePointingAtTheLog) {
    struct Case {
        const char* what;
        const char* story;
        const char* definitions;
        const char* mode;
        int status;
    };
    const Case cases[] = {
        {"undefined flag, compile only", "F2FSet Nobody f1\r\n", "Alias Hero f1\r\n", "2", 1},
        {"undefined flag, compile and play", "F2FSet Nobody f1\r\n", "Alias Hero f1\r\n", "3", 1},
        {"unclosed quote", "\"", "", "2", 1},
        {"missing label", "goto nowhere\r\n", "", "3", 1},
        {"clean story", "F2FSet Hero f1\r\n", "Alias Hero f1\r\n", "2", 0},
        {"clean definitions", "", "Alias Hero f1\r\n", "4", 0},
        {"definitions that cannot be written", "", "Alias Hero f1\r\n", "4", 1},
    };
    const fs::path game = root / "game";
    fs::create_directories(game);
    fs::copy_file(program, game / "velm", fs::copy_options::overwrite_existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string story = c.story;
        if (std::string(c.what) == "unclosed quote")
            story += std::string(1200, 'a');
        std::ofstream(game / "tovu_sce.txt", std::ios::binary) << story;
        std::ofstream(game / "tovu_define.txt", std::ios::binary) << c.definitions;
        fs::remove_all(game / "tovu_define.dat");
        fs::remove(game / "compile.log");
        if (c.status == 1 && std::string(c.mode) == "4")
            fs::create_directory(game / "tovu_define.dat");  // no file can take its place, not even for root
        const int status = RunHeadless(game, "", root / "run.log", c.mode, root / "errors.txt");
        EXPECT_EQ(ExitStatus(status), c.status);
        const std::string errors = ReadAll(root / "errors.txt");
        if (c.status == 0) {
            EXPECT_EQ(errors, "");
            continue;
        }
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find((game / "compile.log").string()), std::string::npos) << errors;
        EXPECT_EQ(ReadAll(root / "run.log").find("call InitOverlay"), std::string::npos) << "no play after a failure";
    }
}

// Without a display the SDL program ends at once with a line saying so, unless the user
// asks for a driver that needs none.
TEST_F(VelmProgram, NoDisplayEndsAtOnceWithALine) {
    const fs::path game = MakeGame("game");
    // A runtime folder of its own: another game running on this machine holds the
    // single-instance lock of the usual one.
    auto command = [&](const std::string& driver, int seconds) {
        return "cd '" + game.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u VELM_PLATFORM -u SDL_VIDEODRIVER " +
               driver + " XDG_RUNTIME_DIR='" + root.string() + "' timeout " + std::to_string(seconds) + " ./velm";
    };
    const std::string run = command("", 20);
    const int status = std::system((run + " > /dev/null 2>'" + (root / "errors.txt").string() + "'").c_str());
    EXPECT_EQ(ExitStatus(status), 1) << "124 is a run that did not end";
    const std::string errors = ReadAll(root / "errors.txt");
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
    EXPECT_NE(errors.find("SDL_VIDEODRIVER"), std::string::npos) << "the way to run without one: " << errors;
    EXPECT_FALSE(fs::exists(game / SystemData::kFileName));

    // Asked for, the offscreen driver runs the game (until the time-out ends it).
    const std::string offscreen = command("SDL_VIDEODRIVER=offscreen", 3);
    EXPECT_EQ(ExitStatus(std::system((offscreen + " > /dev/null 2>'" + (root / "errors.txt").string() + "'").c_str())), 124)
        << ReadAll(root / "errors.txt");
    EXPECT_EQ(ReadAll(root / "errors.txt").find("no display"), std::string::npos);
}

// The thirteen managers are built in their table's order before the entry runs, and
// destroyed in the reverse order after it returns, while the platform still works (their
// marks reach the headless log last of all).
TEST_F(VelmProgram, ManagersAreBuiltInTableOrderAndDestroyedInReverse) {
    const fs::path game = MakeGame("game");
    ASSERT_EQ(RunHeadless(game, "100 press RETURN\n", root / "run.log"), 0);
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(root / "run.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(' ') + 1));
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(lines[0], "managers built 1 2 3 4 5 6 7 8 9 10 11 12 13");
    EXPECT_EQ(lines[1], "call InitApp");
    std::vector<std::string> tail(lines.end() - 13, lines.end()), reverse;
    for (int row = 13; row >= 1; --row)
        reverse.push_back("manager destroyed " + std::to_string(row));
    EXPECT_EQ(tail, reverse);
    EXPECT_NE(std::find(lines.begin(), lines.end() - 13, "call DeleteFlagWindowBrush"), lines.end() - 13)
        << "after the shutdown";
}

} // namespace
