// The demo game laid out by the build: its story compiles cleanly with the game's own
// compiler, its parts sheets hold the regions the screens read, and every sound and
// movie the story names is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/CwpCodec.h"
#include "engine/MemoryFile.h"
#include "engine/PackArchive.h"
#include "engine/Presenter32.h"
#include "engine/Surface.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

// A fresh copy of the built game folder: the program writes its files into it.
struct DemoGame : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        game = FreshTestFolder("demo_");
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
        for (const char* made : {"compile.log", "tovu_sce.dat", "tovu_define.dat", "modebug.bin"}) fs::remove(game / made);
    }

    // Runs the program in the game folder; its exit status (0 for a normal exit with 0).
    int Run(const std::string& mode, const std::string& input = "") {
        std::ofstream(game / "input.txt") << input;
        const std::string cmd = "cd '" + game.string() +
                                "' && VELM_PLATFORM=headless VELM_HEADLESS_INPUT=input.txt VELM_HEADLESS_LOG=run.log"
                                " ./velm " + mode + " > /dev/null 2>&1";
        return std::system(cmd.c_str());
    }

    fs::path game;
};

TEST_F(DemoGame, StoryAndDefinitionsCompileWithoutAMessage) {
    ASSERT_EQ(Run("2"), 0);
    EXPECT_TRUE(fs::exists(game / "tovu_define.dat"));
    EXPECT_TRUE(fs::exists(game / "tovu_sce.dat"));
    EXPECT_FALSE(fs::exists(game / "compile.log")) << ReadAll(game / "compile.log");
}

TEST_F(DemoGame, DefinitionsCompileAloneInModeFour) {
    ASSERT_EQ(Run("4"), 0);
    EXPECT_TRUE(fs::exists(game / "tovu_define.dat"));
    EXPECT_FALSE(fs::exists(game / "tovu_sce.dat"));
}

// Compile and play: the logo, then the title, shown in frames that differ.
TEST_F(DemoGame, CompileAndPlayReachesTheTitle) {
    ASSERT_EQ(Run("3", "4000 move 480 40\n"), 0);
    EXPECT_FALSE(fs::exists(game / "compile.log"));
    std::istringstream log(ReadAll(game / "run.log"));
    std::set<std::string> hashes;
    for (std::string line; std::getline(log, line);)
        if (auto at = line.find(" hash="); line.find(" present ") != std::string::npos && at != std::string::npos)
            hashes.insert(line.substr(at));
    EXPECT_GE(hashes.size(), 3u) << "black, the title, the title with a lit item";
}

// ---------------------------------------------------------------- the parts sheets

struct Sheets : ::testing::Test {
    void SetUp() override {
        PresenterDesc desc;
        desc.width = 1;
        desc.height = 1;
        presenter.Init(&desc);
        ASSERT_EQ(archive.OpenArchive(EngineName(kBuiltGame / "cg" / "tovu_gra.pck").c_str()), 0);
    }

    // The picture of an entry, or null.
    Surface* Load(const std::string& name) {
        MemoryFile file;
        if (archive.ReadByNameToFile((name + ".cwp").c_str(), &file) != 0) return nullptr;
        Surface* s = presenter.CreateSurface(kSurfaceKindMemory);
        CwpCodec codec;
        if (!s || codec.LoadStream(s, &file) != 0) return nullptr;
        return s;
    }
    static uint32_t At(Surface* s, int x, int y) {
        const uint32_t p = static_cast<const uint32_t*>(s->LockPixels())[size_t(y) * s->GetPitch() + x];
        s->UnlockPixels();
        return p & 0xFFFFFF;
    }

    Presenter32 presenter;
    PackArchive archive;
};

TEST_F(Sheets, EverySheetCoversTheRegionsItsReadersTake) {
    const struct { const char* name; int w, h; } kSheets[] = {
        {"p_message", 690, 297},      // frame, mask, cells, eight button masks to x 690
        {"p_message_log", 408, 1280},  // lit close button mask ends at (408, 1280)
        {"p_select", 586, 280},       // overlay mask at (0, 224), 56 rows
        {"p_MsgBox20", 572, 372},     // kept box to x 572, lit No to y 372
        {"p_menu", 981, 600},         // lit items to x 981
        {"anime_cursor", 210, 23},    // five masks from x 105
        {"p_volume", 512, 64},
        {"p_save", 720, 692},  {"p_load", 720, 692},  // back button mask to x 710, row highlight to y 692
        {"p_config", 710, 925},                       // label mask at (0, 900)
        {"p_cg", 800, 1087},   {"p_memory", 800, 849},  // the last page's grid band
        {"p_music", 800, 1510},                       // play marker and its six masks
        {"p_cgtn01", 480, 600}, {"p_metn01", 480, 360},  // lit thumbnails 300 and 180 rows lower
        {"ch_mina", 600, 650},  {"ch_sora", 600, 650},  // picture, mask, three blink rows
        {"bg_yard", 800, 600},  {"bg_class", 800, 600}, {"bg_river", 800, 600},
        {"bg_night", 800, 600}, {"ev_sunset", 800, 600},
        {"p_endstaff", 1600, 1280},  // 32 strips of 40 rows, masks from x 800
        {"p_endlogo", 2400, 1},      // logo, rising mask, standing mask
        {"BG010", 800, 600}, {"BG020", 800, 600}, {"BG030", 800, 600}, {"BG031", 800, 600},
        {"BG040", 800, 600}, {"BG050", 800, 600}, {"BG060", 800, 600}, {"BG080", 800, 600},
        {"black", 800, 600},
        {"ef_snow", 32, 32},   // masks in columns 0-15, flakes in 16-31
        {"p_roses", 224, 32},  // 14 frames of 16, masks 16 rows below
        {"p_rosel", 336, 48},  // 14 frames of 24, masks 24 rows below
    };
    for (const auto& sheet : kSheets) {
        Surface* s = Load(sheet.name);
        ASSERT_NE(s, nullptr) << sheet.name;
        EXPECT_GE(s->GetWidth(), sheet.w) << sheet.name;
        EXPECT_GE(s->GetHeight(), sheet.h) << sheet.name;
    }
}

// Every region a menu screen reads from its sheet holds its own part: a picture part is
// painted all over (no black of the bare sheet), a mask holds white, a control the page
// shows unlit stands out of the backdrop's plain rows, and no two regions of a sheet
// share a pixel (so no part shows a fragment of another).
TEST_F(Sheets, EveryRegionTheMenusReadIsPaintedWithItsOwnPart) {
    enum Kind { kPart, kMask, kOnPage };
    struct Region {
        std::string what;
        int x0, y0, x1, y1;
        Kind kind;
        bool shared = false;  // the screens' own regions overlap here
    };
    auto pageControls = [](std::vector<Region>& r, int tabs) {
        for (int t = 0; t < tabs; ++t)
            r.push_back({"unlit tab " + std::to_string(t + 1), 179 + 40 * t, 534, 211 + 40 * t, 566, kOnPage});
        r.push_back({"unlit back", 694, 64, 770, 100, kOnPage});
    };
    std::vector<Region> config = {
        {"option labels", 0, 600, 296, 900, kPart},      {"label mask", 0, 900, 148, 925, kMask},
        {"slider track", 296, 600, 602, 625, kPart},     {"lit slider track", 296, 625, 602, 650, kPart},
        {"track mask", 296, 650, 602, 675, kMask},       {"font list background", 296, 675, 574, 740, kPart},
        {"font row light", 299, 743, 571, 766, kPart},   {"font list mask", 296, 805, 574, 870, kMask},
        {"slider bar", 296, 870, 602, 889, kPart},       {"lit slider bar", 296, 889, 602, 908, kPart},
        {"list buttons", 602, 600, 648, 630, kPart},     {"lit list buttons", 648, 600, 694, 630, kPart},
        {"list button mask", 602, 630, 648, 660, kMask}, {"mark", 694, 600, 710, 616, kPart},
        {"back", 602, 660, 678, 696, kPart},             {"lit back", 678, 660, 754, 696, kPart},
        {"back mask", 602, 696, 678, 732, kMask},
    };
    std::vector<Region> saveLoad = {
        {"lit tabs", 0, 631, 192, 663, kPart},
        {"tab mask", 192, 631, 224, 663, kMask},
        {"lit save and load", 120, 600, 240, 652, kPart, true},  // read across tabs 5 and 6
        {"save and load mask", 600, 600, 720, 652, kMask, true},  // white, as is the back mask it crosses
        {"lit back", 558, 631, 634, 667, kPart},
        {"back mask", 634, 631, 710, 667, kMask},
        {"row light", 0, 667, 714, 692, kPart},
    };
    pageControls(saveLoad, 6);
    auto grid = [&](int tabs) {
        std::vector<Region> r = {
            {"digit colour", 0, 600, 20, 631, kPart},     {"digit masks", 200, 600, 600, 631, kMask},
            {"lit tabs", 0, 631, 32 * tabs, 663, kPart},  {"tab mask", 192, 631, 224, 663, kMask},
            {"cell light", 224, 631, 304, 691, kPart},    {"lit back", 558, 631, 634, 667, kPart},
            {"back mask", 634, 631, 710, 667, kMask},
        };
        pageControls(r, tabs);
        return r;
    };
    const std::vector<Region> music = {
        // The rows' mask lets the highlights through at part strength: grey, not white.
        {"playing rows", 0, 600, 720, 1020, kPart},    {"lit rows", 0, 1020, 720, 1440, kPart},
        {"row mask", 0, 1440, 720, 1475, kPart},       {"lit stop", 720, 600, 796, 636, kPart},
        {"lit back", 720, 636, 796, 672, kPart},       {"play marker", 0, 1475, 35, 1510, kPart},
        {"marker masks", 35, 1475, 245, 1510, kMask},  {"unlit stop", 584, 64, 660, 100, kOnPage},
        {"unlit back", 694, 64, 770, 100, kOnPage},
    };
    const std::pair<const char*, std::vector<Region>> sheets[] = {
        {"p_config", config}, {"p_save", saveLoad}, {"p_load", saveLoad},
        {"p_cg", grid(6)},    {"p_memory", grid(3)}, {"p_music", music}};
    for (const auto& [name, regions] : sheets) {
        Surface* s = Load(name);
        ASSERT_NE(s, nullptr) << name;
        for (const Region& r : regions) {
            SCOPED_TRACE(std::string(name) + ": " + r.what);
            int black = 0, white = 0, unlike = 0;
            for (int y = r.y0; y < r.y1; ++y)
                for (int x = r.x0; x < r.x1; ++x) {
                    const uint32_t p = At(s, x, y);
                    black += p == 0;
                    white += p == 0xFFFFFF;
                    unlike += p != At(s, r.x0 + (r.x1 - r.x0) / 2, y);
                }
            switch (r.kind) {
            case kPart: EXPECT_EQ(black, 0) << "bare sheet shows through"; break;
            case kMask: EXPECT_GT(white, 0) << "nothing shows through the mask"; break;
            case kOnPage: EXPECT_GT(unlike, 0) << "only the backdrop"; break;
            }
            for (const Region& o : regions) {
                if (&o == &r || o.shared || r.shared) continue;
                const bool overlap = r.x0 < o.x1 && o.x0 < r.x1 && r.y0 < o.y1 && o.y0 < r.y1;
                EXPECT_FALSE(overlap) << "shares pixels with " << o.what;
            }
        }
    }
}

TEST_F(Sheets, ColourKeysAndMasksWhereTheScreensReadThem) {
    Surface* menu = Load("p_menu");
    Surface* volume = Load("p_volume");
    Surface* box = Load("p_MsgBox20");
    Surface* cursor = Load("anime_cursor");
    ASSERT_TRUE(menu && volume && box && cursor);
    EXPECT_EQ(At(menu, 801, 1), 0u) << "black keys out around the lit items";
    EXPECT_NE(At(menu, 890, 20), 0u) << "lit item 0";
    EXPECT_EQ(At(volume, 111, 0), 0xFF00FFu) << "magenta keys out the label column";
    EXPECT_NE(At(volume, 300, 16), 0xFF00FFu) << "the full bar";
    EXPECT_EQ(At(box, 140, 180), 0xFFFFFFu) << "the box frame's mask";
    EXPECT_EQ(At(box, 140, 256), 0xFFFFFFu) << "the buttons' mask";
    for (int k = 0; k < 5; ++k) {
        bool shown = false;
        for (int x = 0; x < 21; ++x)
            for (int y = 0; y < 23; ++y) shown = shown || At(cursor, 105 + 21 * k + x, y) != 0;
        EXPECT_TRUE(shown) << "mask of cursor frame " << k;
    }
}

// A blink frame is drawn through the figure's mask at the eyes, and the part of the
// picture outside the figure is white so that the multiplying blit leaves the stage as it is.
TEST_F(Sheets, CharacterHalvesAndBlinkRowsLineUp) {
    Surface* ch = Load("ch_mina");
    ASSERT_NE(ch, nullptr);
    const int half = ch->GetWidth() / 2;
    // Eye rectangle of the blink record: offset (100, 120), 100 x 30.
    for (int y = 120; y < 150; y += 7)
        for (int x = 100; x < 200; x += 9) EXPECT_EQ(At(ch, half + x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(At(ch, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(At(ch, half + 2, 2), 0u);
    // Frame 0 (open eyes) and frame 2 (closed) differ; frame 0 matches the picture's eyes.
    bool differ = false, same = true;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            differ = differ || At(ch, x, 560 + y) != At(ch, x, 620 + y);
            same = same && At(ch, x, 560 + y) == At(ch, 100 + x, 120 + y);
        }
    EXPECT_TRUE(differ);
    EXPECT_TRUE(same);
}

// Where a mask is white the picture beside it must show something, and where the mask is
// black (see-through) nothing of the picture shows: a count of (shown, hidden ink).
struct MaskedCells {
    int shown = 0, hiddenInk = 0;
};
MaskedCells Cells(Surface* s, int x0, int y0, int w, int h, int maskX, int maskY) {
    MaskedCells c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t m = Sheets::At(s, maskX + x, maskY + y), p = Sheets::At(s, x0 + x, y0 + y);
            if (m == 0xFFFFFFu) {
                ++c.shown;
                EXPECT_NE(p, 0u) << "white mask over a black picture at " << x0 + x << "," << y0 + y;
            }
            if (m == 0 && p != 0) ++c.hiddenInk;
        }
    return c;
}

// Every strip the staff roll places has letters under its mask, and the strip's own rows
// hold nothing that would leak into the next one.
TEST_F(Sheets, StaffStripsAndEndLogoShowThroughTheirMasks) {
    Surface* staff = Load("p_endstaff");
    Surface* logo = Load("p_endlogo");
    ASSERT_TRUE(staff && logo);
    for (int s = 0; s < 32; ++s) {
        const MaskedCells c = Cells(staff, 0, 40 * s, 800, 40, 800, 40 * s);
        EXPECT_GT(c.shown, 100) << "strip " << s;
        EXPECT_EQ(c.hiddenInk, 0) << "strip " << s;
        EXPECT_EQ(At(staff, 400, 40 * s), 0u) << "the strip's top row stays clear, strip " << s;
    }
    const int h = logo->GetHeight();
    EXPECT_LE(h, 400) << "the standing logo at y 200 must fit the screen";
    const MaskedCells standing = Cells(logo, 0, 0, 800, h, 1600, 0);
    EXPECT_GT(standing.shown, 1000);
    EXPECT_EQ(standing.hiddenInk, 0);
    // The rising mask lets the logo through more faintly, and nowhere outside the standing one.
    int rising = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < 800; x += 2) {
            const uint32_t r = At(logo, 800 + x, y) & 0xFF, st = At(logo, 1600 + x, y) & 0xFF;
            EXPECT_LE(r, st) << x << "," << y;
            rising += r != 0;
        }
    EXPECT_GT(rising, 200);
    Surface* black = Load("black");
    Surface* first = Load("BG010");
    Surface* second = Load("BG020");
    ASSERT_TRUE(black && first && second);
    EXPECT_EQ(At(black, 400, 300) | At(black, 0, 0) | At(black, 799, 599), 0u);
    EXPECT_NE(At(first, 400, 100), At(second, 400, 100)) << "the slideshow changes picture";
}

// The weather sprites: each flake and petal frame is drawn through the mask the effect
// reads beside or under it.
TEST_F(Sheets, WeatherSpritesLieBesideTheirMasks) {
    Surface* snow = Load("ef_snow");
    ASSERT_NE(snow, nullptr);
    for (int big = 0; big < 2; ++big) {
        const MaskedCells c = Cells(snow, 16, 16 * big, 16, 16, 0, 16 * big);
        EXPECT_GT(c.shown, 8) << "flake " << big;
        EXPECT_EQ(At(snow, 0, 16 * big), 0u) << "the cell's corner is see-through";
    }
    for (const int size : {16, 24}) {
        Surface* petals = Load(size == 16 ? "p_roses" : "p_rosel");
        ASSERT_NE(petals, nullptr);
        bool turns = false;
        for (int f = 0; f < 14; ++f) {
            const MaskedCells c = Cells(petals, size * f, 0, size, size, size * f, size);
            EXPECT_GT(c.shown, size) << size << " frame " << f;
            EXPECT_EQ(c.hiddenInk, 0) << size << " frame " << f;
            for (int y = 0; y < size && f > 0; ++y)
                for (int x = 0; x < size; ++x)
                    turns = turns || At(petals, size * f + x, size + y) != At(petals, x, size + y);
        }
        EXPECT_TRUE(turns) << "the frames of " << size << " differ";
    }
}

// ---------------------------------------------------------------- sounds and movies

TEST(DemoStory, EverySoundAndMovieItNamesIsInTheGameFolder) {
    const std::string story = ReadAll(fs::path(VELM_SOURCE_DIR) / "demo" / "tovu_sce.txt");
    ASSERT_FALSE(story.empty());
    PackArchive wave;
    ASSERT_EQ(wave.OpenArchive(EngineName(kBuiltGame / "voice" / "tovu_wave.pck").c_str()), 0);
    int voices = 0, effects = 0, tracks = 0, movies = 0;
    const std::regex voice(R"((?:^|\s)(w[a-z]{3}[0-9]{4}))");
    for (auto it = std::sregex_iterator(story.begin(), story.end(), voice); it != std::sregex_iterator(); ++it, ++voices)
        EXPECT_GE(wave.FindByName(((*it)[1].str() + ".eog").c_str()), 0) << (*it)[1];
    const std::regex effect(R"(SoundEffectPlay(?:Loop)?\s+(\S+))");
    for (auto it = std::sregex_iterator(story.begin(), story.end(), effect); it != std::sregex_iterator(); ++it, ++effects)
        EXPECT_GE(wave.FindByName(((*it)[1].str() + ".eog").c_str()), 0) << (*it)[1];
    const std::regex music(R"(MusicPlay\s+([0-9]+))");
    for (auto it = std::sregex_iterator(story.begin(), story.end(), music); it != std::sregex_iterator(); ++it, ++tracks) {
        char name[3];
        std::snprintf(name, sizeof name, "%02d", std::stoi((*it)[1].str()));
        const fs::path bgm = kBuiltGame / "bgm";
        EXPECT_TRUE(fs::exists(bgm / (std::string(name) + ".eog")) || fs::exists(bgm / (std::string(name) + ".wav")))
            << name;
    }
    const std::regex movie(R"(Movie\s+(\S+))");
    for (auto it = std::sregex_iterator(story.begin(), story.end(), movie); it != std::sregex_iterator(); ++it, ++movies)
        EXPECT_TRUE(fs::exists(kBuiltGame / "movie" / (*it)[1].str())) << (*it)[1];
    EXPECT_TRUE(fs::exists(kBuiltGame / "movie" / "logo.mpg"));
    // The story ends through the staff roll, which plays track 8.
    EXPECT_NE(story.find("\nProgram 3 "), std::string::npos);
    EXPECT_TRUE(fs::exists(kBuiltGame / "bgm" / "08.eog"));
    // The story uses every kind.
    EXPECT_GT(voices, 0);
    EXPECT_GT(effects, 0);
    EXPECT_GT(tracks, 0);
    EXPECT_GT(movies, 0);
}

// The build makes the demo and the tests read its files: made again, the pictures, music
// and movies are the same byte for byte (the voices depend on the speech synthesizer found).
TEST(DemoAssets, MadeAgainTheyAreTheSameByteForByte) {
    const fs::path tool = fs::path(VELM_BINARY_DIR) / "demo" / "demo_assets";
    ASSERT_TRUE(fs::exists(tool));
    const fs::path again = FreshTestFolder("demo_assets_");
    const std::string cmd = "'" + tool.string() + "' game '" + again.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int compared = 0;
    for (const char* folder : {"cg", "bgm", "movie"})
        for (const auto& entry : fs::directory_iterator(kBuiltGame / folder)) {
            const fs::path made = again / folder / entry.path().filename();
            EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(made)) << made;
            ++compared;
        }
    EXPECT_GE(compared, 12);
}

// "@kw" gives the key wait to the glyph after it, so it must stand just before the mark
// that closes a phrase: the text stops there, not inside the next words.
TEST(DemoStory, KeyWaitsFallAtTheEndOfAPhrase) {
    const std::string story = ReadAll(fs::path(VELM_SOURCE_DIR) / "demo" / "tovu_sce.txt");
    ASSERT_FALSE(story.empty());
    int waits = 0;
    for (size_t at = story.find("@kw"); at != std::string::npos; at = story.find("@kw", at + 1), ++waits) {
        const std::string next = story.substr(at + 3, 3);  // one UTF-8 kana or mark
        const bool ends = next == "。" || next == "、" || next == "」" || next == "！" || next == "？" || next == "…";
        EXPECT_TRUE(ends) << "the wait falls on " << next << " in: " << story.substr(at - std::min<size_t>(at, 30), 60);
    }
    EXPECT_GT(waits, 0);
}

}  // namespace
