// The game in folders whose host names have no Shift-JIS form, below a home folder of
// the test's own: it finds its data and plays as it does in a plain folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

// The title, then a new game and its first line.
const char kFirstScene[] = "4000 move 480 40\n+500 click left 480 40\n+3000 move 400 300\n";
constexpr uint32_t kFirstSceneAt = 7400;

TEST(GameFolder, FoldersWithAnyHostNamePlayToTheFirstScene) {
    ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
    const fs::path home = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "game_folder_home";
    fs::remove_all(home);
    fs::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);

    std::string plain;
    for (const char* name : {"plain", "caf\xC3\xA9", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "jeu_\xC3\xA9/deeper"}) {
        SCOPED_TRACE(name);
        const fs::path game = home / name;
        fs::create_directories(game.parent_path());
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
        const fs::path log = home / "run.log";
        EXPECT_EQ(RunHeadless(game, kFirstScene, log, "3", home / "errors.txt"), 0);
        EXPECT_EQ(ReadAll(home / "errors.txt"), "");
        const std::string text = ReadAll(log);
        EXPECT_EQ(text.find("messagebox"), std::string::npos) << "no box: every picture was found";
        EXPECT_TRUE(fs::exists(game / "tovu_sce.dat")) << "compiled in its own folder";
        const std::string scene = PresentAt(text, kFirstSceneAt).hash;
        EXPECT_NE(scene, PresentAt(text, 3000).hash) << "past the logo";
        if (plain.empty())
            plain = scene;
        else
            EXPECT_EQ(scene, plain) << "the same first scene as in a plain folder";
    }
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

}  // namespace
