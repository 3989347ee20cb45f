// The main road on the headless backend: logo, title, a new game, the game's boxes and
// the quit box, with the title and box sheets of the test's own making.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ffmpeg/MovieFixture.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

struct Fill {
    int32_t left, top, right, bottom;
    uint32_t rgb;
};

// A 24-bit bottom-up BMP of flat rectangles over black (width a multiple of 4).
void WriteBmp(const fs::path& p, int32_t w, int32_t h, const std::vector<Fill>& fills) {
    std::vector<uint8_t> px(size_t(w) * h * 3, 0);
    for (const Fill& f : fills)
        for (int32_t y = f.top; y < f.bottom; ++y)
            for (int32_t x = f.left; x < f.right; ++x) {
                uint8_t* q = &px[(size_t(h - 1 - y) * w + x) * 3];
                q[0] = uint8_t(f.rgb), q[1] = uint8_t(f.rgb >> 8), q[2] = uint8_t(f.rgb >> 16);
            }
    std::string out;
    auto u16 = [&](uint32_t v) { out += char(v), out += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    out += "BM";
    u32(uint32_t(54 + px.size())), u32(0), u32(54);
    u32(40), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(24), u32(0), u32(uint32_t(px.size()));
    u32(2835), u32(2835), u32(0), u32(0);
    out.append(reinterpret_cast<const char*>(px.data()), px.size());
    std::ofstream(p, std::ios::binary) << out;
}

// Present hashes by time, from the headless log.
struct Frames {
    std::vector<std::pair<uint32_t, std::string>> presents;
    std::string At(uint32_t t) const {
        std::string h;
        for (const auto& p : presents)
            if (p.first <= t) h = p.second;
        return h;
    }
    uint32_t end = 0;
};

Frames ReadFrames(const std::string& log) {
    Frames f;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("t=", 0) != 0) continue;
        const uint32_t t = uint32_t(std::stoul(line.substr(2)));
        if (line.find(" present ") != std::string::npos && line.find("hash=") != std::string::npos)
            f.presents.emplace_back(t, line.substr(line.find("hash=") + 5));
        if (line.find("window destroy") != std::string::npos) f.end = t;
    }
    return f;
}

struct GameRoad : ::testing::Test {
    void SetUp() override {
        root = FreshTestFolder("road_");
        program = fs::path(VELM_BINARY_DIR) / "velm";
        ASSERT_TRUE(fs::exists(program)) << program;
    }

    fs::path MakeGame(const std::string& name) {
        const fs::path game = root / name;
        fs::create_directories(game / "cg");
        fs::copy_file(program, game / "velm", fs::copy_options::overwrite_existing);
        std::ofstream(game / "tovu_sce.txt", std::ios::binary)
            << "Hello there\r\nSecond line\r\nSelect\r\ncase one\r\nOne\r\nbreak\r\ncase two\r\nTwo\r\nbreak\r\n"
               "endselect\r\nThe end\r\n";
        std::ofstream(game / "tovu_define.txt", std::ios::binary) << "Alias Hero s1\r\n";
        EXPECT_EQ(RunHeadless(game, "", root / (name + ".compile.log"), "2"), 0);
        // The title sheet: the picture and the seven lit items; the box sheet's regions.
        std::vector<Fill> menu = {{0, 0, 800, 600, 0x203040}};
        for (int32_t i = 0; i < 7; ++i) {
            const int32_t top = i == 6 ? 246 : 41 * i;
            menu.push_back({800, top, 981, top + 41, 0x400000u + 0x2000u * uint32_t(i) + 0x80});
        }
        WriteBmp(game / "cg" / "p_menu.bmp", 984, 600, menu);
        WriteBmp(game / "cg" / "p_MsgBox20.bmp", 600, 380,
                 {{0, 0, 286, 120, 0xA0A0A0}, {0, 120, 286, 240, 0xFFFFFF}, {0, 240, 97, 273, 0x800000},
                  {0, 273, 97, 306, 0x008000}, {0, 306, 97, 339, 0xF00000}, {0, 339, 97, 372, 0x00F000},
                  {97, 240, 194, 306, 0xFFFFFF}});
        return game;
    }

    fs::path root;
    fs::path program;
};

// Down and Enter start a new game; clicks advance; Esc, Left and Enter quit.
const char kQuitFromTheGame[] =
    "500 press DOWN\n"
    "+200 press RETURN\n"
    "+300 click left 400 300\n"
    "+300 click left 400 300\n"
    "+300 press ESCAPE\n"
    "+300 press LEFT\n"
    "+200 press RETURN\n"
    "+5000 move 1 1\n";

TEST_F(GameRoad, NewGameThenQuitThroughTheBoxIsDeterministic) {
    const fs::path a = MakeGame("a"), b = MakeGame("b");
    ASSERT_EQ(RunHeadless(a, kQuitFromTheGame, root / "a.log"), 0);
    ASSERT_EQ(RunHeadless(b, kQuitFromTheGame, root / "b.log"), 0);
    const std::string logA = ReadAll(root / "a.log");
    EXPECT_EQ(logA, ReadAll(root / "b.log"));
    const Frames f = ReadFrames(logA);
    // Yes in the quit box ends the program before the last scripted event.
    EXPECT_GT(f.end, 2100u);
    EXPECT_LT(f.end, 3000u);
    // The title with item 0 lit, the game, the box, the box with Yes lit.
    const std::string title = f.At(690), game = f.At(1590), box = f.At(1890), yesLit = f.At(2090);
    EXPECT_NE(title, f.At(0)) << "the title is drawn over the logo's black";
    // Known frames, made of the test's sheets alone (no text): the title with item 0 lit.
    EXPECT_EQ(title, "0xd63c324b057a3065");
    EXPECT_NE(box, game);
    EXPECT_NE(yesLit, box);
}

// A new game, the title question (Q, Yes), back on the title, then its quit box.
const char kBackToTheTitle[] =
    "500 press RETURN\n"        // nothing selected: nothing happens
    "+100 press DOWN\n"
    "+200 press RETURN\n"
    "+300 press Q\n"
    "+300 press LEFT\n"
    "+200 press RETURN\n"
    "+600 press ESCAPE\n"
    "+300 press ESCAPE\n"       // No
    "+600 press ESCAPE\n"
    "+200 move 340 330\n"       // onto Yes
    "+100 click left 340 330\n"
    "+5000 move 1 1\n";

TEST_F(GameRoad, TitleQuestionReturnsToTheTitleWhoseBoxQuits) {
    const fs::path a = MakeGame("a");
    ASSERT_EQ(RunHeadless(a, kBackToTheTitle, root / "a.log"), 0);
    const Frames f = ReadFrames(ReadAll(root / "a.log"));
    EXPECT_GT(f.end, 3400u);
    EXPECT_LT(f.end, 4400u);
    // Back on the title, its quit box, and No shows the title with nothing lit, as at first.
    const std::string first = f.At(590), titleAgain = f.At(2090), titleBox = f.At(2390), afterNo = f.At(2990);
    EXPECT_NE(titleBox, titleAgain);
    EXPECT_NE(afterNo, titleBox);
    EXPECT_EQ(afterNo, first);
    // The item chosen by key before the game is not lit again: the pointer is on none.
    EXPECT_EQ(titleAgain, first);
    // Known frames: the title with nothing lit, and its quit box over it.
    EXPECT_EQ(first, "0x40193539e583f25");
    EXPECT_EQ(titleBox, "0x5cb25391964a57a7");
}

// A two-second logo movie: input during it changes nothing, the title follows its end.
TEST_F(GameRoad, LogoMovieRunsToItsEndThenTheTitle) {
    const fs::path a = MakeGame("a");
    fs::create_directories(a / "movie");
    platform::ffmpeg::MovieFixture logo;
    logo.frames = 50;
    logo.audio = false;
    ASSERT_TRUE(platform::ffmpeg::WriteMovieFixture((a / "movie" / "logo.mpg").string(), logo));
    const char script[] =
        "300 click left 400 300\n"
        "+200 press RETURN\n"
        "+200 press ESCAPE\n"
        "3000 press ESCAPE\n"  // the title's quit box
        "+300 press LEFT\n"
        "+200 press RETURN\n"
        "+5000 move 1 1\n";
    ASSERT_EQ(RunHeadless(a, script, root / "a.log"), 0);
    const Frames f = ReadFrames(ReadAll(root / "a.log"));
    uint32_t titleAt = 0;
    for (const auto& p : f.presents)
        if (p.second == "0x40193539e583f25") {
            titleAt = p.first;
            break;
        }
    EXPECT_GE(titleAt, 2000u) << "the title comes after the movie";
    EXPECT_LT(titleAt, 3000u);
    EXPECT_GT(f.end, 3500u);
    EXPECT_LT(f.end, 4500u) << "the keys during the logo did not reach the title";
}

}  // namespace
