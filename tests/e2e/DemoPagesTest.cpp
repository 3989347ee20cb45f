// Screenshots and sound of the demo game's menu pages, taken on the headless backend: the
// configuration page's labels, lit options and list arrows, every page's tabs and back
// button, the music room's rows and tracks, and a scene the story played opened again
// from the recollection menu and the gallery.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;

namespace fs = std::filesystem;

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const size_t i = (size_t(y) * w + x) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

Picture ReadPng(const fs::path& p) {
    Picture pic;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.c_str())) return pic;
    image.format = PNG_FORMAT_RGB;
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr)) return Picture{};
    pic.w = int(image.width);
    pic.h = int(image.height);
    return pic;
}

int Brightness(uint32_t p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }

// A row of a drawn control varies across it, where the backdrop's rows are plain; a bare
// sheet shows as black.
void ExpectDrawn(const Picture& pic, const std::string& what, int x0, int y0, int x1, int y1) {
    SCOPED_TRACE(what);
    int varied = 0, black = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            varied += pic.At(x, y) != pic.At(x0, y);
            black += pic.At(x, y) == 0;
        }
    EXPECT_GT(varied, (x1 - x0) * (y1 - y0) / 20) << "only the backdrop";
    EXPECT_EQ(black, 0) << "a black bar";
}

// Where a control's letters and frame lie: the cells of its w x h rectangle whose colour
// differs from the row's colour at column `plain` (a column of the control's own ground).
std::vector<bool> Ink(const Picture& pic, int x0, int y0, int w, int h, int plain) {
    std::vector<bool> ink(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink[size_t(y) * w + x] = pic.At(x0 + x, y0 + y) != pic.At(x0 + plain, y0 + y);
    return ink;
}

// Whether the ink of a w x h button widens downward (an arrow pointing up) or upward.
enum class Arrow { kNone, kUp, kDown };
Arrow ArrowOf(const Picture& pic, int x0, int y0, int w, int h) {
    const std::vector<bool> ink = Ink(pic, x0, y0, w, h, 1);
    std::vector<int> width;
    for (int y = 2; y < h - 2; ++y) {
        int n = 0;
        for (int x = 2; x < w - 2; ++x) n += ink[size_t(y) * w + x];
        if (n > 0) width.push_back(n);
    }
    if (width.size() < 4) return Arrow::kNone;
    if (width.front() + 4 <= width.back()) return Arrow::kUp;
    if (width.back() + 4 <= width.front()) return Arrow::kDown;
    return Arrow::kNone;
}

struct Spot {
    int x, y;
};
// The title's items.
constexpr Spot kNewGame{480, 40}, kMemory{480, 100}, kMusic{480, 160}, kLoad{690, 40}, kGallery{690, 100},
    kConfig{690, 160};
constexpr Spot kAside{400, 590};  // on no control of any page

// From the title, shown at 3.9 s after the logo: opens an item at 4.6 s; its page is up
// (its transition done) by 7.6 s, where the lines that follow start.
constexpr uint32_t kPageUp = 7600;
std::string Open(Spot item) {
    std::ostringstream s;
    s << "4000 move " << item.x << ' ' << item.y << "\n+300 move " << item.x << ' ' << item.y << "\n+300 click left "
      << item.x << ' ' << item.y << '\n' << kPageUp << " move " << kAside.x << ' ' << kAside.y << '\n';
    return s.str();
}
std::string MoveAt(uint32_t t, Spot at) {
    return std::to_string(t) + " move " + std::to_string(at.x) + ' ' + std::to_string(at.y) + '\n';
}
std::string ClickAt(uint32_t t, Spot at) {
    return MoveAt(t, at) + std::to_string(t + 100) + " click left " + std::to_string(at.x) + ' ' +
           std::to_string(at.y) + '\n';
}

struct DemoPages : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        root = FreshTestFolder("demo_pages_");
        game = root / "game";
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
    }
    // Compiles and plays with the input, keeping the sound and (unless told not to) every frame.
    void Play(const std::string& input, bool frames = true) {
        const fs::path folder = root / "frames";
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (frames) setenv("VELM_HEADLESS_CAPTURE", folder.c_str(), 1);
        setenv("VELM_HEADLESS_AUDIO", (root / "run.wav").c_str(), 1);
        const int status = RunHeadless(game, input, root / "run.log", "3");
        unsetenv("VELM_HEADLESS_CAPTURE");
        unsetenv("VELM_HEADLESS_AUDIO");
        EXPECT_EQ(status, 0);
        log = ReadAll(root / "run.log");
        EXPECT_EQ(log.find("script error"), std::string::npos) << log.substr(0, 200);
        sound = ReadCapture(root / "run.wav");
    }
    // The picture shown at t.
    Picture Shot(uint32_t t) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", PresentAt(log, t).number);
        const Picture pic = ReadPng(root / "frames" / name);
        EXPECT_EQ(pic.w, 800) << name;
        return pic;
    }
    fs::path root, game;
    std::string log;
    std::vector<int16_t> sound;
};

TEST_F(DemoPages, TheConfigurationPageShowsItsSlidersAndBack) {
    Play(Open(kConfig));
    const Picture pic = Shot(kPageUp - 200);
    ASSERT_EQ(pic.w, 800);
    const struct { const char* what; int x, y; } sliders[] = {
        {"text speed slider", 47, 383}, {"auto wait slider", 47, 443}, {"music slider", 447, 143},
        {"effect slider", 447, 263}, {"voice slider", 447, 203}};
    for (const auto& s : sliders) ExpectDrawn(pic, s.what, s.x + 2, s.y + 2, s.x + 304, s.y + 23);
    ExpectDrawn(pic, "back", 694, 64, 770, 100);
}

// Every row says what it sets, in the band over its control (beside the cursor mark); each
// option lit by the pointer shows the same word as the option itself, in another light;
// the font list's buttons show arrows, lit or not.
TEST_F(DemoPages, TheConfigurationPageLabelsItsRowsAndLightsEachOptionsOwnWord) {
    const struct { int item, x, y; } options[] = {
        {0, 205, 143}, {1, 47, 143},  {2, 47, 203},  {3, 205, 203},  {4, 205, 263},  {5, 47, 263},
        {6, 47, 323},  {7, 205, 323}, {8, 447, 323}, {9, 605, 323}, {10, 447, 383}, {11, 605, 383},
        {37, 205, 503}, {38, 47, 503},  // reset and delete all
    };
    constexpr Spot kListUp{458, 488}, kListDown{458, 523};
    std::string input = Open(kConfig);
    uint32_t t = kPageUp;
    for (const auto& o : options) input += MoveAt(t += 300, {o.x + 74, o.y + 12});
    for (const Spot& at : {kListUp, kListDown, kAside}) input += MoveAt(t += 300, at);
    Play(input);
    const Picture page = Shot(kPageUp + 250);
    ASSERT_EQ(page.w, 800);

    const struct { const char* what; int x, y; } rows[] = {
        {"screen", 47, 143},       {"transitions", 47, 203}, {"skip", 47, 263},        {"after a choice", 47, 323},
        {"text speed", 47, 383},   {"auto wait", 47, 443},   {"delete and reset", 47, 503},
        {"music volume", 447, 143}, {"voice volume", 447, 203}, {"effect volume", 447, 263},
        {"every speaker", 447, 323}, {"listed speakers", 447, 383}, {"font", 447, 443},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int ink = 0;
        for (int y = r.y - 20; y < r.y - 4; ++y)
            for (int x = r.x; x < r.x + 306; ++x) ink += page.At(x, y) != page.At(r.x, y);
        EXPECT_GT(ink, 20) << "no label over the row";
    }

    t = kPageUp;
    for (const auto& o : options) {
        SCOPED_TRACE("option " + std::to_string(o.item));
        const Picture lit = Shot((t += 300) + 250);
        ASSERT_EQ(lit.w, 800);
        const std::vector<bool> a = Ink(page, o.x, o.y, 148, 25, 2), b = Ink(lit, o.x, o.y, 148, 25, 2);
        int unlike = 0, changed = 0;
        for (size_t i = 0; i < a.size(); ++i) unlike += a[i] != b[i];
        for (int y = o.y; y < o.y + 25; ++y)
            for (int x = o.x; x < o.x + 148; ++x) changed += page.At(x, y) != lit.At(x, y);
        EXPECT_EQ(unlike, 0) << "the lit option shows another word";
        EXPECT_GT(changed, 500) << "the option does not light";
    }
    const Picture upLit = Shot(t + 550), downLit = Shot(t + 850);
    EXPECT_EQ(ArrowOf(page, 447, 473, 23, 30), Arrow::kUp);
    EXPECT_EQ(ArrowOf(page, 447, 508, 23, 30), Arrow::kDown);
    EXPECT_EQ(ArrowOf(upLit, 447, 473, 23, 30), Arrow::kUp);
    EXPECT_EQ(ArrowOf(downLit, 447, 508, 23, 30), Arrow::kDown);
}

TEST_F(DemoPages, TheSavePageShowsItsTabsAndBack) {
    Play("4000 move 480 40\n+500 click left 480 40\n+3000 move 747 470\n+300 click left 747 470\n+2500 move 400 590\n");
    const Picture pic = Shot(10200);
    ASSERT_EQ(pic.w, 800);
    for (int t = 0; t < 6; ++t) ExpectDrawn(pic, "tab " + std::to_string(t + 1), 179 + 40 * t, 534, 211 + 40 * t, 566);
    ExpectDrawn(pic, "back", 694, 64, 770, 100);
}

// The pages opened from the title show their page tabs and back (and the music room its
// stop) before the pointer goes near them.
TEST_F(DemoPages, EveryMenuPageShowsItsTabsAndBackUnlit) {
    const struct { const char* page; Spot item; int tabs; } pages[] = {
        {"load", kLoad, 6}, {"gallery", kGallery, 6}, {"memory", kMemory, 3}, {"music", kMusic, 0}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        Play(Open(p.item));
        const Picture pic = Shot(kPageUp + 200);
        ASSERT_EQ(pic.w, 800);
        for (int t = 0; t < p.tabs; ++t)
            ExpectDrawn(pic, "tab " + std::to_string(t + 1), 179 + 40 * t, 534, 211 + 40 * t, 566);
        ExpectDrawn(pic, "back", 694, 64, 770, 100);
        if (p.tabs == 0) ExpectDrawn(pic, "stop", 584, 64, 660, 100);
    }
}

// The music room: the rows that play stand out from the rows that do not, and each row
// that plays is heard after the room's stop has silenced the one before; a row that does
// not play leaves the room silent.
TEST_F(DemoPages, EveryPlayingRowOfTheMusicRoomIsHeard) {
    constexpr bool kPlays[12] = {false, true, true, false, true, true, true, false, false, true, false, false};
    Play(Open(kMusic));
    const Picture room = Shot(kPageUp + 200);
    ASSERT_EQ(room.w, 800);
    int dimmestPlaying = 255, brightestSilent = 0;
    for (int r = 0; r < 12; ++r) {
        int brightest = 0;
        for (int y = 117 + 38 * r; y < 152 + 38 * r; ++y)
            for (int x = 60; x < 600; ++x) brightest = std::max(brightest, Brightness(room.At(x, y)));
        if (kPlays[r])
            dimmestPlaying = std::min(dimmestPlaying, brightest);
        else
            brightestSilent = std::max(brightestSilent, brightest);
    }
    EXPECT_GE(dimmestPlaying, brightestSilent + 60) << "the rows that do not play look like the rows that do";

    constexpr Spot kStop{622, 82};
    constexpr uint32_t kFirst = kPageUp + 500, kPerRow = 5000;
    std::string input = Open(kMusic);
    for (int r = 0; r < 12; ++r) {
        const uint32_t t = kFirst + kPerRow * r;
        input += ClickAt(t, kStop) + ClickAt(t + 1500, {400, 134 + 38 * r});
    }
    Play(input + MoveAt(kFirst + kPerRow * 12, kAside), false);
    ASSERT_FALSE(sound.empty());
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const uint32_t chosen = kFirst + kPerRow * r + 1600;
        const int peak = CapturePeak(sound, chosen + 1500, chosen + 3300);
        if (kPlays[r])
            EXPECT_GE(peak, 2000) << "the row plays nothing";
        else
            EXPECT_LT(peak, 100) << "a row that does not play is heard";
    }
}

// A few clicks through the whole story: lines go on, the choice takes its first row, and
// the title's quit item and Yes end the program after the ending.
std::string PlayThrough() {
    std::ostringstream s;
    s << "4000 move " << kNewGame.x << ' ' << kNewGame.y << "\n+500 click left " << kNewGame.x << ' ' << kNewGame.y
      << '\n';
    for (int i = 0; i < 80; ++i)
        for (const Spot& at : {Spot{300, 148}, Spot{589, 220}, Spot{346, 345}})
            s << "+300 move " << at.x << ' ' << at.y << "\n+100 click left " << at.x << ' ' << at.y << '\n';
    return s.str();
}

// Once the story has played its recollection scene, the memory menu shows the scene's
// thumbnail and caption, opens it on its own picture with its music, and comes back to
// the menu when the scene ends; the gallery shows the event picture the scene showed.
TEST_F(DemoPages, AScenePlayedInTheStoryOpensFromTheMemoryMenuAndReturnsToIt) {
    Play(PlayThrough(), false);
    ASSERT_EQ(log.find("script exhausted"), std::string::npos) << "the story did not end";

    constexpr Spot kNeutral{304, 148};  // between two cells of the menu
    constexpr Spot kCell0{160, 160};
    constexpr uint32_t kChosen = kPageUp + 1000;
    const std::string choose = Open(kMemory) + MoveAt(kPageUp + 300, kNeutral) + MoveAt(kPageUp + 800, kCell0) +
                               std::to_string(kChosen) + " click left 160 160\n";
    Play(choose + MoveAt(kChosen + 3000, kNeutral));
    const Picture menu = Shot(kPageUp + 700), hovered = Shot(kChosen - 50), scene = Shot(kChosen + 2900);
    ASSERT_EQ(menu.w, 800);
    ASSERT_EQ(hovered.w, 800);
    ASSERT_EQ(scene.w, 800);
    // The thumbnail of the unlocked cell: a face of the event picture, 1:10.
    EXPECT_EQ(menu.At(153, 157), 0xF0D0B0u) << "cell 0 still locked";
    int caption = 0;
    for (int y = 360; y < 490; ++y)
        for (int x = 128; x < 800; ++x) caption += menu.At(x, y) != hovered.At(x, y);
    EXPECT_GT(caption, 200) << "no caption under the lit scene";
    // The scene opens on the river at dusk: the sun, not the menu or a black stage.
    const uint32_t sun = scene.At(640, 300);
    EXPECT_GT(sun >> 16 & 0xFF, 0xE0u) << std::hex << sun;
    EXPECT_GT(sun >> 8 & 0xFF, 0xB0u) << std::hex << sun;
    EXPECT_LT(sun & 0xFF, 0xA0u) << std::hex << sun;
    EXPECT_GE(CapturePeak(sound, kChosen + 1500, kChosen + 2900), 2000) << "the scene's music";
    const std::string menuShown = PresentAt(log, kPageUp + 700).hash;

    // Clicked through, it ends back on the menu as it was before the scene.
    std::string input = choose;
    for (int i = 0; i < 36; ++i) input += ClickAt(kChosen + 3000 + 400 * i, kNeutral);
    Play(input, false);
    const std::vector<PresentLine> presents = PresentLines(log);
    ASSERT_FALSE(presents.empty());
    EXPECT_EQ(presents.back().hash, menuShown) << "the scene did not return to the menu";

    Play(Open(kGallery));
    EXPECT_EQ(Shot(kPageUp + 200).At(153, 157), 0xF0D0B0u) << "the gallery's first picture is still unseen";
}

}  // namespace
