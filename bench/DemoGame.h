#pragma once
// What the benchmarks of whole headless runs share: a fresh compiled copy of the built
// demo game, and a headless run of the program in it.
//
// The game folder is <build>/demo/game (target demo_game), found beside this program's
// <build>/bench/ folder, or named by VELM_DEMO_GAME.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/ProcessStats.h"

namespace bench {

namespace fs = std::filesystem;

inline fs::path BuiltGame() {
    if (const char* named = std::getenv("VELM_DEMO_GAME"); named && *named) return named;
    return fs::path(platform::NativePath(platform::ModulePath())).parent_path().parent_path() / "demo" / "game";
}

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh copy of the built game, compiled (mode 2) so that mode 0 plays it; "" with the
// reason in *error when the game is not built or does not compile.
inline fs::path FreshGame(const std::string& name, std::string* error) {
    const fs::path built = BuiltGame();
    if (!fs::exists(built / "velm")) {
        *error = "the demo game is not built (target demo_game): " + built.string();
        return {};
    }
    const fs::path game = fs::path(platform::NativePath(platform::ModulePath())).parent_path() / "demo_tmp" / name;
    std::error_code ec;
    fs::remove_all(game, ec);
    fs::create_directories(game.parent_path(), ec);
    fs::copy(built, game, fs::copy_options::recursive, ec);
    if (ec) {
        *error = "cannot copy the demo game to " + game.string() + ": " + ec.message();
        return {};
    }
    // What a play in the built folder left there (its settings and saves among them).
    for (const char* made : {"compile.log", "alias_name.log", "tovu_sce.dat", "tovu_define.dat", "modebug.bin",
                             "tovu_system.dat", "tovu_save.sav"})
        fs::remove(game / made, ec);
    platform::MeasuredRunSpec compile;
    compile.program = (game / "velm").string();
    compile.arguments = {"2"};
    compile.folder = game.string();
    compile.environment = {"VELM_PLATFORM=headless"};
    const platform::MeasuredRun run = platform::RunMeasured(compile);
    if (run.exitCode != 0 || !fs::exists(game / "tovu_sce.dat") || fs::exists(game / "compile.log")) {
        *error = "the demo story does not compile: " + ReadAll(game / "compile.log");
        return {};
    }
    return game;
}

// A headless run of the program in the game folder with the given input script.
inline platform::MeasuredRunSpec HeadlessRun(const fs::path& game, const std::string& mode, const std::string& input,
                                      const std::string& script) {
    std::ofstream(game / script) << input;
    platform::MeasuredRunSpec spec;
    spec.program = (game / "velm").string();
    spec.arguments = {mode};
    spec.folder = game.string();
    spec.environment = {"VELM_PLATFORM=headless", "VELM_HEADLESS_INPUT=" + script};
    return spec;
}

}  // namespace bench
