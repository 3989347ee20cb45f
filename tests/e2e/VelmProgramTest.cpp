// The velm program itself, copied into a game folder and run on the headless backend.
#include <gtest/gtest.h>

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
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / info->name();
        fs::remove_all(root);
        fs::create_directories(root);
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

TEST_F(VelmProgram, RunWithoutAUsableCompiledProgramSavesNothing) {
    const fs::path game = MakeGame("game");
    for (const char* state : {"missing", "damaged"}) {
        SCOPED_TRACE(state);
        fs::remove(game / "tovu_sce.dat");
        if (std::string(state) == "damaged")
            std::ofstream(game / "tovu_sce.dat", std::ios::binary) << std::string(100, '\x42');
        ASSERT_EQ(RunHeadless(game, "100 press RETURN\n", root / "run.log"), 0);
        EXPECT_FALSE(fs::exists(game / SystemData::kFileName));
        const std::string log = ReadAll(root / "run.log");
        EXPECT_NE(log.find("call LoadScenario"), std::string::npos);
        EXPECT_EQ(log.find("call SaveSettings"), std::string::npos);
    }
}

} // namespace
