// The demo disc made by the build, used as a person would: the installer started from
// the disc installs the game, "ゲーム開始" starts it, the installed game plays, and the
// installer started from the installed folder removes it all again. The programs run as
// real processes on the headless backend, with the home and XDG folders of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadAll;

const fs::path kDisc = fs::path(VELM_BINARY_DIR) / "demo" / "disc";

class InstallDisc : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = e2e::FreshTestFolder("disc_");
        for (const char* d : {"home", "cache", "data", "config"}) fs::create_directories(dir_ / d);
    }
    // Runs the installer without arguments, as a person starts it: it relaunches itself
    // and ends; the copy runs the script's pages. Returns the copy's log once its
    // window is gone.
    std::string Install(const fs::path& program, const std::string& script, const std::string& name) {
        const fs::path input = dir_ / (name + ".txt"), log = dir_ / (name + ".log");
        std::ofstream(input) << script;
        const std::string cmd = "cd '" + dir_.string() + "' && env -u XDG_DESKTOP_DIR HOME='" + (dir_ / "home").string() +
                                "' XDG_CACHE_HOME='" + (dir_ / "cache").string() + "' XDG_DATA_HOME='" +
                                (dir_ / "data").string() + "' XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                                "' VELM_PLATFORM=headless VELM_REAL_PROCESSES=1 'VELM_DISCS=D=" + kDisc.string() +
                                "|TOVU_DEMO' VELM_HEADLESS_INPUT='" + input.string() + "' VELM_HEADLESS_LOG='" +
                                log.string() + "' '" + program.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "the first instance ends well once its copy started";
        std::string text;
        for (int i = 0; i < 600; ++i) {
            text = ReadAll(log);
            if (text.find("window destroy") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_NE(text.find("window destroy"), std::string::npos) << text;
        return text;
    }
    fs::path dir_;
};

TEST_F(InstallDisc, InstallsStartsAndUninstallsFromTheInstalledCopy) {
    ASSERT_TRUE(fs::is_regular_file(kDisc / "install.ist")) << "the build makes the disc";
    // The first item of each page: "インストール", "次へ", "次へ", "インストール開始", then
    // "ゲーム開始" on the success page.
    const std::string log = Install(kDisc / "install",
                                    "500 press DOWN\n+300 press RETURN\n"
                                    "+500 press UP\n+300 press RETURN\n+500 press UP\n+300 press RETURN\n"
                                    "+500 press UP\n+300 press RETURN\n+3000 press UP\n+300 press RETURN\n",
                                    "install");
    EXPECT_EQ(log.find("messagebox"), std::string::npos) << log;

    // Every file of the disc's data, and the installer with its script and picture.
    const fs::path game = dir_ / "home" / "quor" / "games" / "tovu";
    for (const auto& e : fs::recursive_directory_iterator(kDisc / "data")) {
        if (!e.is_regular_file()) continue;
        const fs::path installed = game / fs::relative(e.path(), kDisc / "data");
        EXPECT_TRUE(ReadAll(installed) == ReadAll(e.path())) << installed;
    }
    for (const char* f : {"install", "install.ist", "install.cwl"})
        EXPECT_TRUE(ReadAll(game / f) == ReadAll(kDisc / f)) << f;
    EXPECT_EQ(ReadAll(dir_ / "data" / "Quor" / "tovu_demo.inf").rfind("\"C:\\quor\\games\\tovu\\\"\r\n", 0), 0u);
    // The desktop had no folder yet: it was made for the shortcut.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "home" / "Desktop" / "TOVU デモ.lnk"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "data" / "applications" / "Quor" / "TOVU デモ" / "Uninstall.lnk"));
    // "ゲーム開始" started the installed game.
    EXPECT_NE(log.find("shell " + (game / "velm").string() + "\n"), std::string::npos) << log;

    // The installed game plays in its default mode, from its compiled story.
    const fs::path gameLog = dir_ / "game.log";
    EXPECT_EQ(e2e::RunHeadless(game, "500 press RETURN\n+500 press RETURN\n", gameLog), 0);
    EXPECT_FALSE(e2e::PresentLines(ReadAll(gameLog)).empty());

    // From the installed copy: "削除する" for the save data, then "アンインストール", then
    // "終了" on the success page.
    const std::string removal = Install(game / "install",
                                        "500 press DOWN\n+300 press RIGHT\n+300 press RETURN\n+300 press LEFT\n"
                                        "+300 press DOWN\n+300 press RETURN\n+3000 press UP\n+300 press RETURN\n",
                                        "uninstall");
    EXPECT_EQ(removal.find("messagebox"), std::string::npos) << removal;
    // Only the file the installer never put there (the game run's input script) is left,
    // in the folders holding it.
    std::vector<fs::path> left;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "home" / "quor")) left.push_back(e.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{dir_ / "home" / "quor" / "games", game, game / "input.txt"}));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "Quor"));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "applications" / "Quor"));
    EXPECT_FALSE(fs::exists(dir_ / "home" / "Desktop" / "TOVU デモ.lnk"));
}

}  // namespace
