// A whole road on the headless backend: a generated logo movie, the title, a new game
// through a scene of the test's own (two speakers, a voice, background changes, a layer,
// transitions and a choice), the volume indicator, the backlog, the script's way back to
// the title, and the quit box. The parts sheets are the demo game's, taken out of its
// archive as loose files; the scene's pictures and voice are made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MemoryFile.h"
#include "engine/PackArchive.h"
#include "platform/Sjis.h"
#include "platform/ffmpeg/MovieFixture.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

// A 24-bit BMP of one colour with a lighter square in its middle (width a multiple of 4).
void WriteBmp(const fs::path& p, int32_t w, int32_t h, uint32_t rgb, uint32_t square) {
    std::string out;
    auto u16 = [&](uint32_t v) { out += char(v), out += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t size = uint32_t(w) * uint32_t(h) * 3;
    out += "BM";
    u32(54 + size), u32(0), u32(54);
    u32(40), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(24), u32(0), u32(size);
    u32(2835), u32(2835), u32(0), u32(0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool in = x > w / 4 && x < w * 3 / 4 && y > h / 4 && y < h * 3 / 4;
            const uint32_t c = in ? square : rgb;
            out += char(c), out += char(c >> 8), out += char(c >> 16);
        }
    std::ofstream(p, std::ios::binary) << out;
}

// Half a second of a 16-bit mono tone.
void WriteWav(const fs::path& p) {
    const uint32_t rate = 22050, n = rate / 2;
    std::string out;
    auto u16 = [&](uint32_t v) { out += char(v), out += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    out += "RIFF";
    u32(36 + n * 2);
    out += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out += "data";
    u32(n * 2);
    for (uint32_t i = 0; i < n; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 0.125))));
    std::ofstream(p, std::ios::binary) << out;
}

const char kScene[] =
    "CompileLevel 2\r\n"
    "CgFull bg_fix_a\r\n"
    "Effect 20\r\n"
    "\xE5\xA4\x95\xE6\x9A\xAE\xE3\x82\x8C\xE3\x81\xAE\xE9\x81\x93\xE3\x80\x82\r\n"  // narration
    "wfix0001\xE3\x83\x9F\xE3\x83\x8A\xE3\x80\x8C\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"
    "\xE3\x80\x82\xE3\x80\x8D\r\n"  // first speaker, with a voice
    "CgMidAuto 2 ch_fix\r\n"
    "Effect 10\r\n"
    "\xE3\x82\xBD\xE3\x83\xA9\xE3\x80\x8C\xE3\x82\x84\xE3\x81\x82\xE3\x80\x82\xE3\x80\x8D\r\n"  // second speaker
    "CgMidClearAll\r\n"
    "CgFull bg_fix_b\r\n"
    "Effect 22\r\n"
    "Select\r\n"
    "case \xE5\x8F\xB3\r\n"
    "\t\xE3\x83\x9F\xE3\x83\x8A\xE3\x80\x8C\xE5\x8F\xB3\xE3\x80\x82\xE3\x80\x8D\r\n"
    "\tbreak\r\n"
    "case \xE5\xB7\xA6\r\n"
    "\t\xE3\x82\xBD\xE3\x83\xA9\xE3\x80\x8C\xE5\xB7\xA6\xE3\x80\x82\xE3\x80\x8D\r\n"
    "\tbreak\r\n"
    "endselect\r\n"
    "Program 0 0\r\n";

// Frames by time and the end, from the headless log.
struct RoadRun {
    std::vector<std::pair<uint32_t, std::string>> presents;
    uint32_t end = 0;
    std::string At(uint32_t t) const {
        std::string h;
        for (const auto& p : presents)
            if (p.first <= t) h = p.second;
        return h;
    }
};

RoadRun ReadRun(const std::string& log) {
    RoadRun r;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("t=", 0) != 0) continue;
        const uint32_t t = uint32_t(std::stoul(line.substr(2)));
        if (line.find(" present ") != std::string::npos && line.find("hash=") != std::string::npos)
            r.presents.emplace_back(t, line.substr(line.find("hash=") + 5));
        if (line.find("window destroy") != std::string::npos) r.end = t;
    }
    return r;
}

struct GameScene : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        root = FreshTestFolder("scene_");
    }

    fs::path MakeGame(const std::string& name, const std::string& scene = kScene) {
        const fs::path game = root / name;
        fs::create_directories(game / "cg");
        fs::create_directories(game / "voice");
        fs::create_directories(game / "movie");
        fs::copy_file(kBuiltGame / "velm", game / "velm");
        fs::copy(kBuiltGame / "bgm", game / "bgm", fs::copy_options::recursive);
        fs::copy_file(kBuiltGame / "tovu_define.txt", game / "tovu_define.txt");
        // The sheets as loose pictures, so the scene's own pictures stand beside them.
        PackArchive archive;
        EXPECT_EQ(archive.OpenArchive(EngineName(kBuiltGame / "cg" / "tovu_gra.pck").c_str()), 0);
        for (int32_t i = 0; i < archive.GetCount(); ++i) {
            MemoryFile entry;
            const std::string entryName = archive.GetEntryName(i);
            EXPECT_EQ(archive.ReadByNameToFile(entryName.c_str(), &entry), 0) << entryName;
            std::ofstream(game / "cg" / entryName, std::ios::binary)
                .write(entry.GetBuffer(), entry.GetBufferSize());
        }
        WriteBmp(game / "cg" / "bg_fix_a.bmp", 800, 600, 0x305080, 0x5080B0);
        WriteBmp(game / "cg" / "bg_fix_b.bmp", 800, 600, 0x603020, 0xA06040);
        WriteBmp(game / "cg" / "ch_fix.bmp", 200, 400, 0x00FF00, 0xE0C0A0);
        WriteWav(game / "voice" / "wfix0001.wav");
        platform::ffmpeg::MovieFixture logo;
        logo.frames = 25;
        logo.audio = false;
        EXPECT_TRUE(platform::ffmpeg::WriteMovieFixture((game / "movie" / "logo.mpg").string(), logo));
        std::ofstream(game / "tovu_sce.txt", std::ios::binary) << platform::Utf8ToSjis(scene);
        return game;
    }

    int Play(const fs::path& game, const std::string& input, const std::string& log, const std::string& mode,
             const std::string& env = "") {
        std::ofstream(game / "input.txt") << input;
        const std::string cmd = "cd '" + game.string() +
                                "' && VELM_PLATFORM=headless VELM_HEADLESS_INPUT=input.txt VELM_HEADLESS_LOG='" +
                                (root / log).string() + "' " + env + " ./velm " + mode + " > /dev/null 2>&1";
        return std::system(cmd.c_str());
    }

    fs::path root;
};

// The road's events; the comments give the stage each line reaches.
const char kRoad[] =
    "1500 move 480 40\n"         // the title, after the one-second logo
    "+300 click left 480 40\n"   // new game: the first background's transition
    "+1500 click left 400 300\n" // the narration done: the first speaker with her voice
    "+1200 click left 400 300\n" // the layer's transition, then the second speaker
    "+1500 press F1\n"           // the volume indicator
    "+200 press F2\n"
    "+200 press F3\n"
    "+200 press F4\n"
    "+800 wheel 120 400 300\n"   // the backlog
    "+800 click right 400 300\n"  // and out of it again
    "+800 click left 400 300\n"  // the second background's transition, then the choice
    "+2000 press DOWN\n"
    "+300 press RETURN\n"        // the choice's first case
    "+1000 click left 400 300\n" // the case's line done: the script goes back to the title
    "+2000 press ESCAPE\n"       // the title's quit box
    "+300 press LEFT\n"
    "+200 press RETURN\n"        // Yes
    "+5000 move 1 1\n";

TEST_F(GameScene, TheWholeRoadIsDeterministicAndShowsEachStage) {
    const fs::path a = MakeGame("a"), b = MakeGame("b");
    ASSERT_EQ(Play(a, kRoad, "a.log", "3"), 0);
    EXPECT_FALSE(fs::exists(a / "compile.log")) << ReadAll(a / "compile.log");
    ASSERT_EQ(Play(b, kRoad, "b.log", "3"), 0);
    const std::string logA = ReadAll(root / "a.log");
    ASSERT_EQ(logA, ReadAll(root / "b.log"));
    const RoadRun r = ReadRun(logA);

    const std::string logo = r.At(600), title = r.At(1750), narration = r.At(3500), first = r.At(4700),
                      second = r.At(6200), volume = r.At(6900), backlog = r.At(7700), back = r.At(8900),
                      choice = r.At(11250), chosen = r.At(12000), titleAgain = r.At(14000),
                      quitBox = r.At(14700);
    const std::set<std::string> stages = {logo, title, narration, first, second, volume, backlog, back, choice,
                                          chosen, quitBox};
    EXPECT_EQ(stages.size(), 11u) << "every stage shows its own picture";
    EXPECT_EQ(titleAgain, r.At(1450)) << "the script's way back shows the title with nothing lit under the pointer";
    // The quit box's Yes ends the program before the last scripted event.
    EXPECT_GT(r.end, 14700u);
    EXPECT_LT(r.end, 16000u);
    // Known frames: the title, the two speakers (the second with the layer), the volume
    // indicator, the backlog, the choice and the chosen case's line with the choices gone.
    EXPECT_EQ(title, "0x1a411ac824e4f002");
    EXPECT_EQ(first, "0x8ff0900415c10cd1");
    EXPECT_EQ(second, "0x6e0617fa8a3ca3");
    EXPECT_EQ(volume, "0x8b60dedfeec40c57");
    EXPECT_EQ(backlog, "0x2da2f4cd3816377d");
    EXPECT_EQ(choice, "0xa12f3f31a4685a7e");
    EXPECT_EQ(chosen, "0xc35a3a3610287841");
}

// Every title item that opens a screen opens it, and Esc brings the title back with
// that item lit; the quit box then ends the program.
TEST_F(GameScene, TitleItemsOpenTheirScreensAndEscComesBack) {
    const fs::path a = MakeGame("a");
    struct Item {
        const char* name;
        int x, y;
    };
    const Item items[] = {{"load", 690, 40}, {"recollection", 490, 100}, {"gallery", 690, 100},
                          {"music room", 490, 160}, {"configuration", 690, 160}};
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        std::ostringstream in;
        in << "1500 move " << item.x << ' ' << item.y << "\n+300 move " << item.x << ' ' << item.y
           << "\n+300 click left " << item.x << ' ' << item.y << "\n+2000 press ESCAPE\n+2000 press ESCAPE\n"
           << "+300 press LEFT\n+200 press RETURN\n+5000 move 1 1\n";
        ASSERT_EQ(Play(a, in.str(), "a.log", "3"), 0);
        const RoadRun r = ReadRun(ReadAll(root / "a.log"));
        const std::string lit = r.At(2050), opened = r.At(4000), back = r.At(6050);
        EXPECT_NE(lit, r.At(1400)) << "the item lights under the pointer";
        EXPECT_NE(opened, lit);
        EXPECT_EQ(r.At(3500), opened) << "the screen stays until Esc";
        EXPECT_EQ(back, lit);
        EXPECT_GT(r.end, 6500u);
        EXPECT_LT(r.end, 7500u);
    }
}

// The game's bar buttons open the save, load and configuration screens; Esc returns to
// the game as it was.
TEST_F(GameScene, GameBarOpensItsScreensAndEscComesBack) {
    const fs::path a = MakeGame("a");
    struct Button {
        const char* name;
        int y;
    };
    for (const Button& button : {Button{"save", 470}, Button{"load", 485}, Button{"configuration", 500}}) {
        SCOPED_TRACE(button.name);
        std::ostringstream in;
        in << "1500 move 480 40\n+300 click left 480 40\n+2200 move 747 " << button.y << "\n+300 click left 747 "
           << button.y << "\n+2000 press ESCAPE\n+2000 move 400 300\n+300 press Q\n+300 press LEFT\n"
           << "+200 press RETURN\n+1500 press ESCAPE\n+300 press LEFT\n+200 press RETURN\n+5000 move 1 1\n";
        ASSERT_EQ(Play(a, in.str(), "a.log", "3"), 0);
        const RoadRun r = ReadRun(ReadAll(root / "a.log"));
        std::set<std::string> game;
        for (const auto& p : r.presents)
            if (p.first >= 4050 && p.first < 4300) game.insert(p.second);  // the game, its button lit
        const std::string opened = r.At(6000);
        EXPECT_EQ(game.count(opened), 0u) << "the screen is open";
        bool gameAgain = false;
        for (const auto& p : r.presents)
            if (p.first >= 6700 && p.first < 8300) gameAgain = gameAgain || game.count(p.second) > 0;
        EXPECT_TRUE(gameAgain) << "the game is shown again after Esc";
        // Q and Yes reach the title, whose box quits.
        EXPECT_GT(r.end, 10300u);
        EXPECT_LT(r.end, 11500u);
    }
}

// The right button hides the message window, and the click-wait icon with it: the
// picture then stands still; a second right button brings both back.
TEST_F(GameScene, AHiddenMessageWindowTakesItsWaitIconAlong) {
    const fs::path a = MakeGame("a");
    ASSERT_EQ(Play(a,
                   "1500 move 480 40\n+300 click left 480 40\n+1700 move 400 300\n+300 click right 400 300\n"
                   "+2000 click right 400 300\n+1500 press ESCAPE\n+300 press LEFT\n+200 press RETURN\n"
                   "+5000 move 1 1\n",
                   "a.log", "3"),
              0);
    const RoadRun r = ReadRun(ReadAll(root / "a.log"));
    auto hashes = [&](uint32_t from, uint32_t to) {
        std::set<std::string> h;
        for (const auto& p : r.presents)
            if (p.first >= from && p.first < to) h.insert(p.second);
        return h;
    };
    EXPECT_GT(hashes(3300, 3790).size(), 1u) << "the icon moves while the window shows";
    EXPECT_EQ(hashes(3850, 5790).size(), 1u) << "nothing moves while the window is hidden";
    EXPECT_GT(hashes(6000, 7200).size(), 1u) << "the icon moves again";
}

// After the ending the title lights only the item under the pointer: a click on empty
// space starts nothing, and the title stays until its quit box ends the program.
TEST_F(GameScene, AClickOnNothingAfterTheEndingStartsNothing) {
    const fs::path a = MakeGame("a", "CompileLevel 2\r\nCgFull bg_fix_a\r\nEffect 20\r\n"
                                     "\xE5\xA4\x95\xE6\x9A\xAE\xE3\x82\x8C\xE3\x81\xAE\xE9\x81\x93\xE3\x80\x82\r\n"
                                     "Program 3 0\r\n");
    ASSERT_EQ(Play(a,
                   "1500 move 480 40\n+300 click left 480 40\n"  // new game
                   "+1500 move 400 300\n+300 click left 400 300\n"  // the line done: the ending
                   "+3000 click left 400 300\n"                     // out of the ending, to the title
                   "+2500 click left 400 300\n"                     // on no item
                   "+1500 press ESCAPE\n+300 press LEFT\n+200 press RETURN\n+5000 move 1 1\n",
                   "a.log", "3"),
              0);
    const RoadRun r = ReadRun(ReadAll(root / "a.log"));
    const std::string unlit = r.At(1450);
    EXPECT_NE(r.At(5000), unlit) << "the ending";
    EXPECT_EQ(r.At(8850), unlit) << "the title, nothing lit";
    EXPECT_EQ(r.At(10350), unlit) << "the click started nothing";
    EXPECT_GT(r.end, 10900u);
    EXPECT_LT(r.end, 12000u);
}

// With auto mode on, a key-wait mark in a line does not stop the text, and no click-wait
// icon is left where the mark was: every frame is the one of the same line without it.
TEST_F(GameScene, AutoModeLeavesNoWaitIconAtAKeyWaitMark) {
    auto scene = [](const std::string& mark) {
        return "CompileLevel 2\r\nCgFull bg_fix_a\r\nEffect 20\r\n"
               "\xE5\xA4\x95\xE6\x9A\xAE\xE3\x82\x8C\xE3\x81\xAE\xE9\x81\x93\xE3\x80\x82\r\n"
               // 予鈴が鳴った。(mark)話の続きは、あとで聞くことにしよう。
               "\xE4\xBA\x88\xE9\x88\xB4\xE3\x81\x8C\xE9\xB3\xB4\xE3\x81\xA3\xE3\x81\x9F\xE3\x80\x82" +
               mark +
               "\xE8\xA9\xB1\xE3\x81\xAE\xE7\xB6\x9A\xE3\x81\x8D\xE3\x81\xAF\xE3\x80\x81\xE3\x81\x82\xE3\x81"
               "\xA8\xE3\x81\xA7\xE8\x81\x9E\xE3\x81\x8F\xE3\x81\x93\xE3\x81\xA8\xE3\x81\xAB\xE3\x81\x97\xE3"
               "\x82\x88\xE3\x81\x86\xE3\x80\x82\r\n"
               "\xE3\x82\xBD\xE3\x83\xA9\xE3\x80\x8C\xE3\x82\x84\xE3\x81\x82\xE3\x80\x82\xE3\x80\x8D\r\n"
               "Program 0 0\r\n";
    };
    const fs::path marked = MakeGame("marked", scene("@kw")), plain = MakeGame("plain", scene(""));
    const char road[] = "1500 move 480 40\n+300 click left 480 40\n+1000 move 400 300\n+500 press A\n+6000 move 1 1\n";
    ASSERT_EQ(Play(marked, road, "marked.log", "3"), 0);
    ASSERT_EQ(Play(plain, road, "plain.log", "3"), 0);
    const RoadRun m = ReadRun(ReadAll(root / "marked.log")), p = ReadRun(ReadAll(root / "plain.log"));
    ASSERT_GT(m.presents.size(), 300u);
    std::set<std::string> shown;
    for (const auto& f : m.presents) shown.insert(f.second);
    EXPECT_GT(shown.size(), 20u) << "the lines are typed and advanced by auto mode";
    ASSERT_EQ(m.presents.size(), p.presents.size());
    size_t differ = 0;
    for (size_t i = 0; i < m.presents.size(); ++i)
        if (m.presents[i] != p.presents[i]) ++differ;
    EXPECT_EQ(differ, 0u) << "frames where the marked line shows more than the plain one";
}

// The weather's stop after a change of scene: the picture of the new scene stays; the
// one of the moment the weather started never comes back.
TEST_F(GameScene, TheWeathersStopLeavesTheNewSceneOnScreen) {
    const fs::path a = MakeGame("a");
    std::ofstream(a / "tovu_sce.txt", std::ios::binary)
        << "CgFull bg_fix_a\r\nEffect 0\r\nSleep 1000\r\nEffectEnv 6\r\nCgFull bg_fix_b\r\nEffect 0\r\n"
           "Sleep 1000\r\nEffectEnvStop\r\n" << platform::Utf8ToSjis("川の音。") << "\r\nProgram 0 0\r\n";
    ASSERT_EQ(Play(a, "1500 move 480 40\n+300 click left 480 40\n+4000 move 1 1\n", "a.log", "3"), 0);
    const RoadRun r = ReadRun(ReadAll(root / "a.log"));
    // The yard is shown in the first second after the click, the river in the next.
    const std::string yard = r.At(2300), river = r.At(3300);
    ASSERT_NE(yard, river);
    uint32_t riverFrom = 0;
    for (const auto& p : r.presents)
        if (p.second == river) {
            riverFrom = p.first;
            break;
        }
    ASSERT_GT(riverFrom, 2300u);
    for (const auto& p : r.presents) {
        if (p.first > riverFrom) {
            EXPECT_NE(p.second, yard) << "at " << p.first;
        }
    }
    EXPECT_NE(r.At(5500), river) << "the line is shown over the river";
}

// A game saved before a looping effect started is loaded while the loop plays: the loop
// ends with the load.
TEST_F(GameScene, LoadingAGameWithoutALoopStopsTheLoopThatPlays) {
    const fs::path a = MakeGame("a");
    WriteWav(a / "voice" / "rain.wav");
    std::ofstream(a / "tovu_sce.txt", std::ios::binary)
        << "CgFull bg_fix_a\r\nEffect 0\r\n" << platform::Utf8ToSjis("一行目。") << "\r\nAutoSave 0\r\n"
        << "SoundEffectPlayLoop rain\r\n" << platform::Utf8ToSjis("二行目。") << "\r\nProgram 0 0\r\n";
    // New game; the first line passed (saved in slot 0, then the loop and the second
    // line); the bar's load button; slot 0 at 7,400 ms.
    ASSERT_EQ(Play(a,
                   "1500 move 480 40\n+300 click left 480 40\n+1500 click left 400 300\n+1500 move 747 485\n"
                   "+300 click left 747 485\n+2000 move 400 125\n+300 click left 400 125\n+3000 move 1 1\n",
                   "a.log", "3", "VELM_HEADLESS_AUDIO=run.wav"),
              0);
    const std::vector<int16_t> wav = ReadCapture(a / "run.wav");
    ASSERT_GT(wav.size(), 2u * 44100u * 10u);
    auto peak = [&](uint32_t from, uint32_t to) { return CapturePeak(wav, from, to); };
    EXPECT_GT(peak(3500, 7300), 1000) << "the loop plays before the load";
    EXPECT_EQ(peak(7700, 10000), 0) << "and is silent after it";
}

}  // namespace
