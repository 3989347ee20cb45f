// The demo game played through on the headless backend: the logo, the title's new game,
// every line to the choice, one side of it, the rejoined story, its ending and the way
// back to the title, whose quit item and Yes end the program. Three runs in fresh copies
// of the built game: down the first side, down the second, and down the first again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

struct Spot {
    int x, y;
};

// The title's new game item, its quit item, and Yes of its quit box; the choice's rows.
constexpr Spot kNewGame{480, 40};
constexpr Spot kQuitItem{589, 220};
constexpr Spot kYes{346, 345};
constexpr Spot kRows[2] = {{300, 148}, {300, 318}};

constexpr uint32_t kTitleShownAt = 3900;  // the title, still unlit, after the logo
constexpr uint32_t kStepMs = 400;         // one click a step
constexpr uint32_t kLeadMs = 100;         // the pointer gets there before the button goes down
constexpr int kRounds = 80;               // three steps each: far longer than the story

// The same clicks whatever is on the screen, so the story's length does not matter. In
// the story every click goes on; on the choice only the row click lands on a row (the quit
// item lies between the rows, Yes below the second row's click area); on the title after
// the ending the row click hits nothing, the quit item opens the box and Yes ends the game.
std::string Script(int row) {
    std::ostringstream s;
    s << kTitleShownAt + 100 << " move " << kNewGame.x << ' ' << kNewGame.y << '\n'
      << "+500 click left " << kNewGame.x << ' ' << kNewGame.y << '\n';
    for (int i = 0; i < kRounds; ++i)
        for (const Spot& at : {kRows[row], kQuitItem, kYes})
            s << '+' << kStepMs - kLeadMs << " move " << at.x << ' ' << at.y << "\n+" << kLeadMs << " click left "
              << at.x << ' ' << at.y << '\n';
    return s.str();
}

constexpr uint32_t kScriptEnd = kTitleShownAt + 600 + kRounds * 3 * kStepMs;

struct Present {
    uint32_t t;
    std::string hash;
    bool movie;
    bool operator==(const Present& o) const { return t == o.t && hash == o.hash; }
};

struct PlayRun {
    std::string log;
    std::vector<Present> presents;
    uint32_t end = 0;
    bool exhausted = false;  // the backend closed the window: the script ran out
    std::vector<int16_t> wav;  // interleaved stereo, 44.1 kHz, from virtual time 0

    std::string At(uint32_t t) const {
        std::string h;
        for (const Present& p : presents)
            if (p.t <= t) h = p.hash;
        return h;
    }
    // The first present at or after t with this hash; UINT32_MAX when none.
    uint32_t Find(const std::string& hash, uint32_t from) const {
        for (const Present& p : presents)
            if (p.t >= from && p.hash == hash) return p.t;
        return UINT32_MAX;
    }
    std::set<std::string> Hashes(uint32_t from, uint32_t to) const {
        std::set<std::string> h;
        for (const Present& p : presents)
            if (p.t >= from && p.t < to) h.insert(p.hash);
        return h;
    }
    int Peak(uint32_t fromMs, uint32_t toMs) const { return CapturePeak(wav, fromMs, toMs); }
};

PlayRun ReadRun(const fs::path& game) {
    PlayRun r;
    r.log = ReadAll(game / "run.log");
    std::istringstream in(r.log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("t=", 0) != 0) continue;
        const uint32_t t = uint32_t(std::stoul(line.substr(2)));
        if (const size_t at = line.find(" hash="); line.find(" present ") != std::string::npos && at != std::string::npos) {
            const std::string rest = line.substr(at + 6);
            r.presents.push_back({t, rest.substr(0, rest.find(' ')), rest.find(" movie") != std::string::npos});
        }
        if (line.find("window destroy") != std::string::npos) r.end = t;
        if (line.find("script exhausted") != std::string::npos) r.exhausted = true;
    }
    r.wav = ReadCapture(game / "run.wav");
    return r;
}

struct DemoPlay : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        root = fs::path(VELM_BINARY_DIR) / "e2e_tmp" / "demo_play";
        fs::remove_all(root);
        fs::create_directories(root);
    }

    fs::path Copy(const std::string& name, const std::string& script) {
        const fs::path game = root / name;
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
        for (const char* made : {"compile.log", "tovu_sce.dat", "tovu_define.dat", "modebug.bin", "tovu_system.dat"})
            fs::remove(game / made);
        std::ofstream(game / "input.txt") << script;
        return game;
    }

    // Compile and play in every folder at once; each folder's exit status goes to "rc".
    void PlayAll(const std::vector<fs::path>& games) {
        std::string cmd;
        for (const fs::path& game : games)
            cmd += "(cd '" + game.string() +
                   "' && VELM_PLATFORM=headless VELM_HEADLESS_INPUT=input.txt VELM_HEADLESS_LOG=run.log"
                   " VELM_HEADLESS_AUDIO=run.wav ./velm 3 > /dev/null 2>&1; echo $? > rc) & ";
        cmd += "wait";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        for (const fs::path& game : games) {
            EXPECT_EQ(ReadAll(game / "rc"), "0\n") << game;
            EXPECT_FALSE(fs::exists(game / "compile.log")) << ReadAll(game / "compile.log");
        }
    }

    fs::path root;
};

TEST_F(DemoPlay, BothSidesOfTheChoicePlayToTheEndWithPicturesAndSoundTheSameEachTime) {
    const fs::path first = Copy("first", Script(0)), second = Copy("second", Script(1)),
                   again = Copy("again", Script(0));
    PlayAll({first, second, again});
    const PlayRun a = ReadRun(first), b = ReadRun(second), c = ReadRun(again);
    ASSERT_FALSE(a.presents.empty());
    ASSERT_FALSE(b.presents.empty());

    // The same script gives the same log and the same sound.
    EXPECT_TRUE(a.log == c.log) << "the logs of the two runs down the first side differ";
    EXPECT_TRUE(a.wav == c.wav) << "the sound of the two runs down the first side differs";

    // The logo's movie, then the title.
    const std::string title = a.At(kTitleShownAt);
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(std::any_of(a.presents.begin(), a.presents.end(), [](const Present& p) { return p.movie && p.t < kTitleShownAt; }))
        << "the logo";
    const uint32_t newGame = kTitleShownAt + 600;

    // The runs are the same frame for frame up to the choice: the row under the pointer
    // lights, then the chosen side's lines follow.
    size_t same = 0;
    while (same < a.presents.size() && same < b.presents.size() && a.presents[same] == b.presents[same]) ++same;
    ASSERT_LT(same, a.presents.size());
    const uint32_t fork = a.presents[same].t;
    EXPECT_GE(a.Hashes(newGame, fork).size(), 40u) << "backgrounds, characters and typed lines before the choice";
    EXPECT_EQ(a.Hashes(newGame, fork).count(title), 0u);

    // Both sides go on through the rejoined story (its movie) to the title, and end there
    // through the quit box before the script runs out.
    for (const PlayRun* r : {&a, &b}) {
        const uint32_t back = r->Find(title, fork);
        ASSERT_NE(back, UINT32_MAX) << "the title is not shown again after the choice";
        EXPECT_TRUE(std::any_of(r->presents.begin(), r->presents.end(),
                                [&](const Present& p) { return p.movie && p.t > fork && p.t < back; }))
            << "the movie of the rejoined story";
        EXPECT_GE(r->Hashes(fork, back).size(), 40u) << "the story after the choice";
        EXPECT_FALSE(r->exhausted) << "the story did not reach the title's quit box within the script";
        EXPECT_LT(r->end, kScriptEnd);
        EXPECT_GT(r->end, back);
        EXPECT_LT(r->end, back + 8 * kStepMs) << "the quit item and Yes end the program";
        EXPECT_NE(r->At(r->end), title) << "the quit box";
    }

    // After the movie the sides show the same story again: most of one side's pictures are
    // the other's. Not all of them: the characters blink at random times, drawn from one
    // generator whose draws depend on how long each scene lasted, and the flag-dependent line
    // differs with the side taken.
    const auto movieAfter = [&](const PlayRun& r) {
        for (const Present& p : r.presents)
            if (p.movie && p.t > fork) return p.t;
        return UINT32_MAX;
    };
    const std::set<std::string> restA = a.Hashes(movieAfter(a), a.end), restB = b.Hashes(movieAfter(b), b.end);
    const size_t shared = std::count_if(restA.begin(), restA.end(), [&](const std::string& h) { return restB.count(h) > 0; });
    EXPECT_GE(shared * 10, restA.size() * 6) << shared << " of " << restA.size() << " pictures shared";
    EXPECT_LT(shared, restA.size()) << "the flag-dependent line";

    // The capture covers the whole run from virtual time 0.
    ASSERT_FALSE(a.wav.empty());
    EXPECT_NEAR(double(a.wav.size()) / 2 / 44.1, double(a.end), 20.0);
    // The first side's first line after the choice has a voice, the second side's none: the
    // sound first differs where that voice starts, at the row's click (the click that
    // opened the choice does not choose: the next row click comes a round later).
    size_t from = 0;
    while (from < a.wav.size() && from < b.wav.size() && a.wav[from] == b.wav[from]) ++from;
    ASSERT_LT(from, std::min(a.wav.size(), b.wav.size()));
    const uint32_t voice = uint32_t(from / 2 * 10 / 441);
    EXPECT_GE(voice, fork);
    EXPECT_LE(voice, fork + 3 * kStepMs);
    // Not silent while the voice plays: over its first quarter second the output peaks at
    // 2000 of 32767 (about -24 dBFS) or more, and so does its difference from the other
    // side's output at the same moment, where only the music plays, so the level comes from
    // the voice and not just from the music under it.
    EXPECT_GE(a.Peak(voice, voice + 250), 2000);
    int peakDiff = 0;
    for (size_t i = from; i < from + 2 * 44100 / 4 && i < a.wav.size() && i < b.wav.size(); ++i)
        peakDiff = std::max(peakDiff, std::abs(int(a.wav[i]) - int(b.wav[i])));
    EXPECT_GE(peakDiff, 2000);
}

}  // namespace
