// Screenshots of the demo game's configuration and save pages, taken on the headless
// backend: the sliders, the page tabs and the back buttons are drawn, not left as the
// plain backdrop or a black bar.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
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

// A row of a drawn control varies across it, where the backdrop's rows are plain; a bare
// sheet shows as black.
void ExpectDrawn(const Picture& pic, const char* what, int x0, int y0, int x1, int y1) {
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

struct MenuPages : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltGame / "velm")) << "the demo game was not built: " << kBuiltGame;
        root = FreshTestFolder("menu_pages_");
        game = root / "game";
        fs::copy(kBuiltGame, game, fs::copy_options::recursive);
    }
    // The page shown at t after the input, from the captured frames.
    Picture Shot(const std::string& input, uint32_t t) {
        const fs::path frames = root / "frames";
        fs::remove_all(frames);
        fs::create_directories(frames);
        setenv("VELM_HEADLESS_CAPTURE", frames.c_str(), 1);
        const int status = RunHeadless(game, input, root / "run.log", "3");
        unsetenv("VELM_HEADLESS_CAPTURE");
        EXPECT_EQ(status, 0);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", PresentAt(ReadAll(root / "run.log"), t).number);
        const Picture pic = ReadPng(frames / name);
        EXPECT_EQ(pic.w, 800) << name;
        return pic;
    }
    fs::path root, game;
};

TEST_F(MenuPages, TheConfigurationPageShowsItsSlidersAndBack) {
    const Picture pic = Shot("4000 move 690 160\n+300 move 690 160\n+300 click left 690 160\n+3000 move 400 590\n", 7400);
    ASSERT_EQ(pic.w, 800);
    const struct { const char* what; int x, y; } sliders[] = {
        {"voice slider", 47, 383}, {"speed slider", 47, 443}, {"music slider", 447, 143},
        {"effect slider", 447, 263}, {"system voice slider", 447, 203}};
    for (const auto& s : sliders) ExpectDrawn(pic, s.what, s.x + 2, s.y + 2, s.x + 304, s.y + 23);
    ExpectDrawn(pic, "back", 694, 64, 770, 100);
}

TEST_F(MenuPages, TheSavePageShowsItsTabsAndBack) {
    const Picture pic =
        Shot("4000 move 480 40\n+500 click left 480 40\n+3000 move 747 470\n+300 click left 747 470\n+2500 move 400 590\n",
             10200);
    ASSERT_EQ(pic.w, 800);
    for (int t = 0; t < 6; ++t) ExpectDrawn(pic, ("tab " + std::to_string(t + 1)).c_str(), 179 + 40 * t, 534, 211 + 40 * t, 566);
    ExpectDrawn(pic, "back", 694, 64, 770, 100);
}

}  // namespace
