// The game killed at random moments while it saves again and again: after every kill the
// save file and the settings file each decode whole (the old file or the new one, never
// a cut or empty one), no temporary of an interrupted write is left over from an earlier
// kill, and no start ever found a file it could not read. Temporaries left over from a
// kill go at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"
#include "script/SaveData.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

// Every turn changes a slot and a persistent flag, so each turn writes both files.
const char kSavingLoop[] =
    "CompileLevel 2\r\n"
    "$ top\r\n"
    "FlagAdd f1 1\r\n"
    "AutoSave 1\r\n"
    "FlagAdd g1 1\r\n"
    "AutoSave 2\r\n"
    "Sleep 5\r\n"
    "Goto top\r\n";

// The title straight away (no logo movie), then its new game item.
const char kInput[] = "300 move 480 40\n+200 click left 480 40\n+3600000 move 1 1\n";

// The plain size of a scrambled file, or -1 when it does not decode.
long DecodedSize(const fs::path& p) {
    MemoryFile file, plain;
    if (file.LoadFromFile(EngineName(p).c_str(), 0) != 0) return -1;
    StreamScrambler scrambler;
    if (scrambler.DecodeFile(&file, &plain) != 0) return -1;
    return plain.GetBufferSize();
}

struct Tally {
    int trials = 0;
    int midWrite = 0;  // kills that left a temporary: the write was under way
    std::vector<std::string> faults;
};

// One folder's trials: start, wait for the run's first write of `watched`, let it run
// a random while longer, kill it, check.
void RunTrials(const fs::path& game, int trials, uint32_t seed, Tally* tally) {
    std::mt19937 random(seed);
    std::ofstream(game / "input.txt") << kInput;
    const fs::path save = game / "tovu_save.sav", settings = game / SystemData::kFileName;
    for (int t = 0; t < trials; ++t) {
        const char* watched = t % 2 ? "tovu_system.dat" : "tovu_save.sav";
        const int delayMs = int(random() % 160);
        const std::string cmd =
            "cd '" + game.string() + "' && touch mark && sleep 0.01 && "
            "{ VELM_PLATFORM=headless VELM_HEADLESS_INPUT=input.txt ./velm 3 >/dev/null 2>&1 & pid=$!; "
            "for i in $(seq 1 1000); do [ " + std::string(watched) + " -nt mark ] && break; sleep 0.005; done; "
            "sleep " + std::to_string(delayMs / 1000.0) + "; kill -9 $pid; wait $pid; } 2>/dev/null";
        std::system(cmd.c_str());
        ++tally->trials;
        int temporaries = 0;
        for (const auto& e : fs::directory_iterator(game)) {
            const std::string name = e.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) ++temporaries;
            if (name.find(".damaged") != std::string::npos)
                tally->faults.push_back(game.string() + ": a start found a file it could not read: " + name);
        }
        // One write per file can have been cut short by this kill; anything more is left
        // over from earlier ones.
        if (temporaries > 2) tally->faults.push_back("trial " + std::to_string(t) + ": " + std::to_string(temporaries) + " temporaries");
        tally->midWrite += temporaries > 0;
        if (DecodedSize(save) != long(kSaveFilePlainSize))
            tally->faults.push_back("trial " + std::to_string(t) + ": the save file does not decode whole");
        if (fs::exists(settings) && DecodedSize(settings) != long(SystemData::kBlockSize))
            tally->faults.push_back("trial " + std::to_string(t) + ": the settings file does not decode whole");
        if (tally->faults.size() > 5) return;
    }
}

TEST(KillDuringSave, EveryKillLeavesWholeFilesAndNoLeftoverTemporaries) {
    ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
    const fs::path root = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "kill_during_save";
    fs::remove_all(root);
    constexpr int kFolders = 4, kTrialsEach = 55;
    std::vector<fs::path> games;
    for (int i = 0; i < kFolders; ++i) {
        const fs::path game = root / ("g" + std::to_string(i));
        fs::create_directories(game);
        for (const char* part : {"velm", "tovu_define.txt", "cg", "voice", "bgm"})
            fs::copy(kBuiltGame / part, game / part, fs::copy_options::recursive);
        std::ofstream(game / "tovu_sce.txt", std::ios::binary) << kSavingLoop;
        games.push_back(game);
    }
    std::vector<Tally> tallies(kFolders);
    std::vector<std::thread> workers;
    for (int i = 0; i < kFolders; ++i)
        workers.emplace_back(RunTrials, games[i], kTrialsEach, 29u + uint32_t(i), &tallies[i]);
    for (std::thread& w : workers) w.join();
    int trials = 0, midWrite = 0;
    for (const Tally& t : tallies) {
        trials += t.trials;
        midWrite += t.midWrite;
        for (const std::string& f : t.faults) ADD_FAILURE() << f;
    }
    EXPECT_GE(trials, 200);
    // The kills must fall into writes often enough to mean something.
    EXPECT_GE(midWrite, trials / 20) << midWrite << " of " << trials << " kills came during a write";
    std::printf("%d kills, %d during a write\n", trials, midWrite);
}

// What killed writes left beside the save and the settings file goes at the next start,
// before either is read, even when the game then ends without saving a game; other
// files stay.
TEST(KillDuringSave, LeftoverTemporariesGoAtTheNextStart) {
    ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
    const fs::path game = FreshTestFolder("kill_during_save_") / "game";
    fs::copy(kBuiltGame, game, fs::copy_options::recursive);
    const std::vector<std::string> leftovers = {"tovu_save.sav.tmp-Ab12Cd", "tovu_save.sav.tmp-zzzzzz",
                                                "tovu_system.dat.tmp-x9Y8z7"};
    const std::vector<std::string> others = {"tovu_save.sav.tmp-notes", "mine.sav.tmp-Ab12Cd", "tovu_save.sav.damaged"};
    for (const std::string& name : leftovers) std::ofstream(game / name, std::ios::binary) << std::string(4096, 'x');
    for (const std::string& name : others) std::ofstream(game / name, std::ios::binary) << "mine";
    // The title, then its quit box and Yes.
    const fs::path log = game.parent_path() / "run.log";
    ASSERT_EQ(RunHeadless(game, "4000 press ESCAPE\n+300 press LEFT\n+200 press RETURN\n+3000 move 1 1\n", log, "3"), 0);
    ASSERT_NE(ReadAll(log).find("window destroy"), std::string::npos) << "the game did not end by itself";
    for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(game / name)) << name;
    for (const std::string& name : others) EXPECT_EQ(ReadAll(game / name), "mine") << name;
    EXPECT_FALSE(fs::exists(game / "tovu_save.sav")) << "no game was saved";
}

}  // namespace
