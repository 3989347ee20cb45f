// Saves that cannot be written, on the headless backend: the demo game saves into a slot
// of a folder where neither the save file nor the settings file can be written. The
// player is told (a box naming the file, and the same on stderr), and the slot stays
// as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

// The title's new game item, the game bar's save button, the save page's first row.
const char kSaveRoad[] =
    "4000 move 480 40\n"
    "+500 click left 480 40\n"
    "+3000 move 747 470\n"
    "+300 click left 747 470\n"
    "+1500 move 400 125\n"
    "+500 click left 400 125\n"  // at 9800
    "+1500 move 400 125\n"
    "+1000 move 1 1\n";
constexpr uint32_t kSaveClickAt = 9800;

std::vector<std::string> Boxes(const std::string& log) {
    std::vector<std::string> boxes;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("messagebox") != std::string::npos) boxes.push_back(line);
    return boxes;
}

struct WriteFailure : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        root = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "write_failure";
        fs::remove_all(root);
        fs::create_directories(root);
    }
    fs::path MakeGame(const std::string& name) {
        const fs::path game = root / name;
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
        return game;
    }
    fs::path root;
};

TEST_F(WriteFailure, ASaveThatCannotBeWrittenIsToldAndLeavesTheSlotEmpty) {
    // Root writes into read-only folders, so the files are held by folders of their names:
    // no write can put a file there, whoever runs the test.
    const fs::path good = MakeGame("good"), bad = MakeGame("bad");
    fs::create_directory(bad / "tovu_save.sav");
    fs::create_directory(bad / "tovu_system.dat");

    ASSERT_EQ(RunHeadless(good, kSaveRoad, root / "good.log", "3", root / "good.err"), 0);
    ASSERT_EQ(RunHeadless(bad, kSaveRoad, root / "bad.log", "3", root / "bad.err"), 0);
    const std::string goodLog = ReadAll(root / "good.log"), badLog = ReadAll(root / "bad.log");

    // The writable game saved, said nothing, and its slot row changed.
    EXPECT_TRUE(fs::is_regular_file(good / "tovu_save.sav"));
    EXPECT_TRUE(Boxes(goodLog).empty());
    EXPECT_EQ(ReadAll(root / "good.err"), "");
    const std::string before = PresentAt(goodLog, kSaveClickAt - 50).hash;
    ASSERT_FALSE(before.empty());
    EXPECT_NE(PresentAt(goodLog, kSaveClickAt + 1000).hash, before) << "the saved slot shows its game";

    // The other was told of both files, and its slot still shows no game.
    EXPECT_EQ(PresentAt(badLog, kSaveClickAt - 50).hash, before);
    EXPECT_EQ(PresentAt(badLog, kSaveClickAt + 1000).hash, before) << "the slot is not marked saved";
    const std::vector<std::string> boxes = Boxes(badLog);
    ASSERT_EQ(boxes.size(), 2u) << badLog.substr(0, 2000);
    EXPECT_NE(boxes[0].find("tovu_save.sav"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("tovu_system.dat"), std::string::npos) << boxes[1];
    const std::string errors = ReadAll(root / "bad.err");
    EXPECT_NE(errors.find("cannot save " + (bad / "tovu_save.sav").string() + ": "), std::string::npos) << errors;
    EXPECT_NE(errors.find("cannot save " + (bad / "tovu_system.dat").string() + ": "), std::string::npos) << errors;
}

}  // namespace
