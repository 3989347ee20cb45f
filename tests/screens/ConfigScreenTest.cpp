/*
 * Exercises the settings page on two levels. Tables check the static functions that turn cursor
 * positions into slider values, values into bar widths and arrow keys into items. The fixture then
 * runs the whole screen a frame at a time against fakes: a test opens the page, feeds it a cursor
 * position and an input code, and looks at the settings block, the recorded call log or the pixels
 * of the back surface. Opening comes first, because it runs the layout and empties the log that
 * later checks read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/InputState.h"
#include "app/ScreenIndex.h"
#include "screens/ConfigScreen.h"
#include "screens/GameScreen.h"
#include "screens/TitleScreen.h"
#include "tests/screens/ScreenFakes.h"

namespace {

// Sheet colours are COLORREFs; pixels read back as 0x00RRGGBB.
uint32_t Px(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Written as 0x00BBGGRR, so this one reads back through Px as 0xC00080.
constexpr uint32_t kListButton = 0x8000C0;
constexpr uint32_t kBar = 0x0000C0, kActiveBar = 0x00C0C0, kLitDisplay = 0x00C000, kMarkColour = 0xFF0000;

// Compares the three colour channels one by one and ignores the top byte. A difference of 2 still
// passes: green 0xC0 matches 0xBE but not 0xBD.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 2 || d < -2) return false;
    }
    return true;
}

// "p_config" with flat regions; every mask white.
void PaintConfigSheet(DrawingSurface* s) {
    s->Create(800, 950);
    // The grey goes down first, so a pixel copied from outside the regions below shows up as
    // 0x202020.
    s->FillRect(0x202020, nullptr);
    // The order counts: the last entry blackens the mask at (602,630) from x 625 on, so its left
    // 23 pixels alone stay white. Painted earlier, it would be covered by the white entry.
    const struct { Rect r; uint32_t c; } regions[] = {
        {{0, 0, 800, 600}, 0x303030},        {{296, 600, 602, 625}, 0xA00000}, {{296, 625, 602, 650}, 0x00A000},
        {{296, 650, 602, 675}, 0xFFFFFF},    {{296, 870, 596, 889}, kBar},     {{296, 889, 596, 908}, kActiveBar},
        {{0, 900, 296, 925}, 0xFFFFFF},      {{602, 630, 694, 660}, 0xFFFFFF}, {{602, 696, 754, 732}, 0xFFFFFF},
        {{296, 805, 574, 870}, 0xFFFFFF},    {{148, 750, 296, 775}, kLitDisplay}, {{694, 600, 710, 616}, kMarkColour},
        {{602, 600, 694, 630}, kListButton}, {{625, 630, 694, 660}, 0x000000},  // one mask for all list buttons
    };
    for (const auto& g : regions) s->FillRect(g.c, &g.r);
}

// Glyph strings as a solid block, with the face they were drawn in.
struct ConfigTestCalls : RecordingCalls {
    // Stores text, face and size in drawn rather than in the log, for example "Gamma@Gamma 20x10",
    // height before width. The block is always 100 by 20, whatever the text or font.
    void DrawGlyphString(DrawingSurface* target, const ScreenFont& f, int32_t x, int32_t y,
                         const std::string& t) override {
        const Rect r{x, y, x + 100, y + 20};
        target->FillRect(0xFFFFFFFF, &r);
        drawn.push_back(t + "@" + f.face + " " + std::to_string(f.height) + "x" + std::to_string(f.width));
    }
    void SelectInstalledFace(const char* face) override { Log(std::string("select face ") + face); }
    void ApplyTextColors() override { Log("text colours"); }
    void SetFrameStyle(int32_t s) override { Log("frame " + std::to_string(s)); }
    std::vector<std::string> drawn;
};

// Logs into the same RecordingCalls as the screen calls, so one log holds both. The calls pointer
// starts null and must be set before the screen runs; SetUp does that.
struct FakeConfigCalls : ConfigCalls {
    RecordingCalls* calls = nullptr;
    std::vector<std::string> fonts;
    int32_t FontCount() override { return int32_t(fonts.size()); }
    // at() throws on a bad index, so a list position that was not wrapped into range fails the
    // test instead of reading past the vector.
    std::string FontName(int32_t i) override { return fonts.at(size_t(i)); }
    void SetMusicVolume(int32_t v) override { calls->Log("music volume " + std::to_string(v)); }
    void SetEffectVolume(int32_t v) override { calls->Log("effect volume " + std::to_string(v)); }
    void SetVoiceVolume(int32_t v) override { calls->Log("voice volume " + std::to_string(v)); }
    void SetMovieVolume(int32_t v) override { calls->Log("movie volume " + std::to_string(v)); }
    void SetDefaults() override {
        // As the settings' own defaults: bytes 9-11, flags and tables untouched.
        SystemDataBlock& s = calls->settings;
        s.fullScreen = 0;
        s.transitionLevel = 0;
        s.musicVolume = 90;
        s.voiceVolume = 100;
        s.effectVolume = 100;
        s.textSpeed = 20;
        s.autoWait = 30;
        // Clears the whole field first, so no tail of a longer name stays behind the new
        // terminator.
        std::memset(s.fontFace, 0, sizeof s.fontFace);
        std::strcpy(s.fontFace, "Default");
    }
    void ResetAllSlots() override { calls->Log("reset slots"); }
};

// Runs the screen against its own ConfigTestCalls, c, in place of the base fixture's calls,
// because the tests need the drawn text and the font calls recorded as well.
class ConfigTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        c.Attach(&presenter);
        // Copy the shared images before adding the sheet; the other way round, this assignment
        // would drop "p_config".
        c.images = calls.images;
        c.images["p_config"] = PaintConfigSheet;
        c.message = "box";
        // Three different volumes, so a log line or a slider that took the wrong one is noticed.
        c.settings.musicVolume = 50;
        c.settings.voiceVolume = 60;
        c.settings.effectVolume = 70;
        std::strcpy(c.settings.fontFace, "Beta");
        fake.calls = &c;
        fake.fonts = {"Alpha", "Beta", "Gamma", "Delta"};
        SetScreenCalls(&c);
        SetConfigCalls(&fake);
        c.screens[kScreenConfig] = &screen;
        c.current = kScreenConfig;
    }
    void TearDown() override {
        screen.Release();
        // The fake is a member and dies with the fixture, so the global pointer must not outlive
        // it.
        SetConfigCalls(nullptr);
        ScreenTest::TearDown();
    }
    // Takes the page from layout to idle in one Run, then empties both records so that a test sees
    // what its own steps cause. A failed ASSERT here returns from Open alone; the calling test
    // goes on.
    void Open(int32_t ret) {
        screen.SetMode(ret);
        screen.Run();
        ASSERT_EQ(screen.state, ConfigScreen::kStateIdle);
        c.log.clear();
        c.drawn.clear();
    }
    // One input code, one frame. The clock jumps a full second each time, so the same code twice
    // in a row counts as two presses and not as a held key.
    void Step(InputCode code) {
        // Past the key-repeat filter.
        c.source.now += 1000;
        c.input.SetCode(code);
        screen.Run();
    }
    // Changes the cursor source and nothing else; the screen notices the move in its next Run.
    void MoveTo(int32_t x, int32_t y) {
        c.source.x = x;
        c.source.y = y;
    }
    // Moves the keyboard item to an item the way a hit test would.
    void Pick(int32_t item) { screen.items.hover = screen.items.keyIndex = item; }

    // Declared ahead of fake and screen, so it is destroyed after them and fake.calls stays valid
    // for as long as fake exists.
    ConfigTestCalls c;
    FakeConfigCalls fake;
    ConfigScreen screen;
};

}  // namespace

// Double arithmetic on the single-precision constants (53 gives 197, 56 gives 48).
TEST(ConfigSliders, DragMapping) {
    // Slider 14 runs from x 450 to 750 at 3 pixels a unit, cut down: 453 gives 1, 749 gives 99.
    // Sliders 12 and 13 run backwards from x 50 to 350, from 200 and 50 down to 1. Their low end
    // is 1 and not 0: at 349 slider 12 has about 0.67 left, which becomes 1.
    const struct { int32_t slider, x, value; } cases[] = {
        {14, 0, 0},    {14, 450, 0},   {14, 451, 0},    {14, 453, 1},  {14, 600, 50},  {14, 749, 99},
        {14, 750, 100}, {14, 900, 100}, {12, 0, 200},    {12, 50, 200}, {12, 51, 199},  {12, 53, 197},
        {12, 349, 1},  {12, 350, 1},   {12, 800, 1},    {13, 50, 50},  {13, 56, 48},   {13, 350, 1},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ConfigScreen::DragValue(t.slider, t.x), t.value) << t.slider << " x " << t.x;
}

TEST(ConfigSliders, ClickMappingWithItsBands) {
    // The cursor's x counts only within a narrow band of y. Outside it, a click gives the value at
    // the slider's right end: at x 600, slider 14 gives 50 for y 150 but 100 for y 170, and slider
    // 12 at x 100 gives 1 for both y 385 and y 405.
    const struct { int32_t slider, x, y, value; } cases[] = {
        {14, 449, 150, 0},  {14, 750, 150, 100}, {14, 600, 150, 50}, {14, 600, 170, 100}, {16, 600, 203, 50},
        {15, 600, 289, 100}, {12, 49, 390, 200},  {12, 51, 390, 199}, {12, 349, 390, 1},   {12, 100, 385, 1},
        {12, 100, 405, 1},  {13, 49, 450, 50},   {13, 56, 450, 48},  {13, 100, 445, 1},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ConfigScreen::ClickValue(t.slider, t.x, t.y), t.value) << t.slider << " " << t.x << "," << t.y;
}

// Values from the settings file are clamped before they become a bar; the fraction
// stays in double arithmetic on the float constant (50 gives 149, 100 gives 299).
TEST(ConfigSliders, BarWidths) {
    // Bars of 12 and 13 grow as the value falls, so 1 fills all 300 pixels and the maximum gives
    // 0. Out-of-range values behave like the nearest end: 255 draws as 100, -7 as 1 and 999 as
    // 200.
    const struct { int32_t slider, value, width; } cases[] = {
        {14, 0, 0},   {14, 50, 149}, {14, 100, 299}, {14, 255, 299}, {12, 1, 300}, {12, 2, 296},
        {12, 200, 0}, {12, -7, 300}, {12, 999, 0},   {13, 1, 300},   {13, 30, 119}, {13, 50, 0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ConfigScreen::BarWidth(t.slider, t.value), t.width) << t.slider << " " << t.value;
    // The steps are 50 a unit below full volume, (1 - 100) * 50 = -4950. Zero does not follow that
    // line, which would give -5000; it has its own value, -9999.
    EXPECT_EQ(ConfigScreen::MovieVolume(0), -9999);
    EXPECT_EQ(ConfigScreen::MovieVolume(1), -4950);
    EXPECT_EQ(ConfigScreen::MovieVolume(100), 0);
}

// "The option of a row" follows the settings, so the table runs under two settings.
TEST(ConfigKeys, UpDownTable) {
    // Block a leaves the options at 0 and b gives them their other value, so a move into a pair
    // must land on the option in force: down from 1 goes to 2 under a and to 3 under b. In the
    // pairs 0/1 and 6/7 the lower item stands for value 1, so there the two results swap sides.
    SystemDataBlock a{}, b{};
    b.fullScreen = 1;
    b.transitionLevel = 2;
    b.skipUnread = 1;
    b.keepSkipAfterChoice = 1;
    b.listedSpeakersOnly = 1;
    b.muteListedSpeakers = 1;
    // Codes 38 and 40 are Up and Down. The walk follows the rows and not the item numbers, so 16
    // comes between 14 and 15. Starts without a row of their own, such as -1, 36 and 48, enter at
    // an end: Up goes to 43, Down to the display pair.
    const struct { int32_t from, code, withA, withB; } cases[] = {
        {0, 38, 43, 43},  {1, 40, 2, 3},    {2, 38, 1, 0},    {3, 40, 4, 5},    {4, 38, 2, 3},
        {5, 40, 7, 6},    {6, 38, 4, 5},    {7, 40, 12, 12},  {8, 38, 15, 15},  {9, 40, 10, 11},
        {10, 38, 8, 9},   {11, 40, 44, 44}, {12, 38, 7, 6},   {12, 40, 13, 13}, {13, 38, 12, 12},
        {13, 40, 38, 38}, {14, 38, 35, 35}, {14, 40, 16, 16}, {16, 38, 14, 14}, {16, 40, 15, 15},
        {15, 38, 16, 16}, {15, 40, 8, 9},   {35, 38, 38, 38}, {35, 40, 14, 14}, {37, 38, 13, 13},
        {38, 40, 35, 35}, {41, 38, 45, 45}, {41, 40, 42, 42}, {42, 38, 41, 41}, {42, 40, 43, 43},
        {43, 38, 42, 42}, {43, 40, 1, 0},   {44, 38, 10, 11}, {44, 40, 45, 45}, {45, 38, 44, 44},
        {45, 40, 41, 41}, {-1, 38, 43, 43}, {-1, 40, 1, 0},   {36, 40, 1, 0},   {48, 38, 43, 43},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(ConfigScreen::VerticalTarget(t.from, t.code, a), t.withA) << t.from << " " << t.code;
        EXPECT_EQ(ConfigScreen::VerticalTarget(t.from, t.code, b), t.withB) << t.from << " " << t.code;
    }
    // Partners must name each other, so both directions are checked. A slider such as 12 has no
    // partner and gives -1.
    const int32_t pairs[][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {35, 36}, {37, 38}};
    for (const auto& p : pairs) {
        EXPECT_EQ(ConfigScreen::PairPartner(p[0]), p[1]);
        EXPECT_EQ(ConfigScreen::PairPartner(p[1]), p[0]);
    }
    EXPECT_EQ(ConfigScreen::PairPartner(12), -1);
}

TEST_F(ConfigTest, LayoutEnablesThePageItemsAndShowsThePage) {
    screen.SetMode(kScreenGame);
    screen.Run();
    EXPECT_TRUE(c.Has("load p_config"));
    EXPECT_TRUE(c.Has("transition 20"));
    for (int32_t i = 0; i < 50; ++i) {
        // The gaps are as important as the ranges: 36 stays without a hit rectangle, and 46 to 49
        // stay off while no question box is open.
        const bool page = i <= 16 || i == 35 || i == 37 || i == 38 || (i >= 41 && i <= 45);
        EXPECT_EQ(c.input.hitRects[i].enabled, page ? 1 : 0) << i;
    }
    EXPECT_EQ(c.input.hitRects[12].width, 306);
    // The current face found case-insensitively, and the rows from it.
    EXPECT_EQ(screen.fontTop, 1);
    std::strcpy(c.settings.fontFace, "gAMMA");
    screen.state = ConfigScreen::kStateLayout;
    screen.Run();
    EXPECT_EQ(screen.fontTop, 2);
    // A face that is not in the list leaves the top row where it was, here at 2.
    std::strcpy(c.settings.fontFace, "Missing");
    screen.state = ConfigScreen::kStateLayout;
    screen.Run();
    EXPECT_EQ(screen.fontTop, 2);
}

TEST_F(ConfigTest, EscAppliesEveryVolumeAndShowsTheSceneAgain) {
    Open(kScreenGame);
    Step(27);
    // The movie volume is worked out from the music volume: (50 - 100) * 50 = -2500. The loop
    // below checks that each line is present, not their order.
    const std::vector<std::string> want = {"music volume 50", "movie volume -2500", "effect volume 70",
                                           "voice volume 60", "select face Beta", "screen 2",
                                           "compose", "transition 20"};
    for (const auto& w : want) EXPECT_TRUE(c.Has(w)) << w;
    EXPECT_EQ(screen.state, ConfigScreen::kStateLayout);
    EXPECT_EQ(screen.items.hover, -1);

    // To the title: it redraws itself.
    c.log.clear();
    // Leaving has moved current on to the other screen, so it is set back before the page is
    // opened again.
    c.current = kScreenConfig;
    Open(kScreenTitle);
    Step(kInputRightButton);
    EXPECT_TRUE(c.Has("screen 1"));
    EXPECT_FALSE(c.Has("compose"));
    EXPECT_FALSE(c.Has("transition 20"));
}

TEST_F(ConfigTest, SecondBackItemLeavesWithoutVolumes) {
    c.settings.frameStyle = 3;
    Open(kScreenGame);
    // Item 36 has no enabled hit rectangle, so the test gets there by keyboard: Left on 35 moves
    // to its partner.
    Pick(35);
    Step(37);
    EXPECT_EQ(screen.items.keyIndex, 36);
    c.log.clear();
    Step(13);
    EXPECT_TRUE(c.Has("select face Beta"));
    EXPECT_TRUE(c.Has("text colours"));
    EXPECT_TRUE(c.Has("frame 3"));
    EXPECT_TRUE(c.Has("screen 2"));
    EXPECT_EQ(c.settings.frameStyle, 3);
    for (const auto& l : c.log) EXPECT_EQ(l.find("volume"), std::string::npos) << l;
}

TEST_F(ConfigTest, LeftRightStepAndClamp) {
    Open(kScreenGame);
    // Codes 37 and 39 are Left and Right. On 12 and 13 Left raises the value and Right lowers it,
    // as their tracks run backwards: 20 becomes 21 and 30 becomes 29. At a limit the value stays,
    // yet a volume is still sent, as "music volume 0" shows. A null in applied means that no call
    // is checked.
    const struct { int32_t item, start, code, end; const char* applied; } cases[] = {
        {12, 200, 37, 200, nullptr}, {12, 1, 39, 1, nullptr},      {12, 20, 37, 21, nullptr},
        {13, 50, 37, 50, nullptr},   {13, 1, 39, 1, nullptr},      {13, 30, 39, 29, nullptr},
        {14, 0, 37, 0, "music volume 0"}, {14, 100, 39, 100, "music volume 100"},
        {15, 10, 39, 11, "effect volume 11"}, {16, 10, 37, 9, "voice volume 9"},
    };
    for (const auto& t : cases) {
        screen.SetSliderValue(t.item, t.start);
        Pick(t.item);
        c.log.clear();
        Step(t.code);
        EXPECT_EQ(screen.SliderValue(t.item), t.end) << t.item << " from " << t.start;
        if (t.applied) {
            EXPECT_TRUE(c.Has(t.applied)) << t.applied;
        }
    }
    // The music volume also goes to the movies.
    Pick(14);
    // The cases above left the music at 100. Left makes it 99, and (99 - 100) * 50 is -50.
    c.log.clear();
    Step(37);
    EXPECT_TRUE(c.Has("movie volume -50"));
}

TEST_F(ConfigTest, PairOptionsWriteTheirBytes) {
    Open(kScreenGame);
    // Bytes are read by raw offset, so the table also fixes where these fields lie in the settings
    // block. Within a pair the nonzero option comes first and the zero one after it, so the second
    // write is visible too. The transition pair, 2 and 3, writes 0 and 2, not 0 and 1.
    const struct { int32_t item; size_t offset; uint8_t value; } cases[] = {
        {3, 1, 2}, {2, 1, 0}, {5, 2, 1}, {4, 2, 0}, {6, 3, 1}, {7, 3, 0}, {9, 9, 1}, {8, 9, 0}, {11, 10, 1}, {10, 10, 0},
    };
    for (const auto& t : cases) {
        Pick(t.item);
        Step(13);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&c.settings)[t.offset], t.value) << t.item;
    }
    // Display: switches only when the byte changes.
    Pick(1);
    Step(13);
    EXPECT_FALSE(c.Has("fullscreen 0"));
    Pick(0);
    Step(13);
    EXPECT_TRUE(c.Has("fullscreen 1"));
    EXPECT_EQ(c.settings.fullScreen, 1);
}

TEST_F(ConfigTest, SliderDragAppliesWithoutMovieAndEndsQuietly) {
    Open(kScreenGame);
    MoveTo(600, 150);
    Step(kInputLeftButton);
    ASSERT_EQ(screen.state, ConfigScreen::kStateDrag);
    c.log.clear();
    // 800 lies beyond the track's end at 750, so the value stops at 100. MovieVolume(100) is 0,
    // which is the line that must be absent: a click sends the movie volume, a drag does not.
    MoveTo(800, 150);
    Step(kInputDrag);
    EXPECT_EQ(c.settings.musicVolume, 100);
    EXPECT_TRUE(c.Has("music volume 100"));
    EXPECT_FALSE(c.Has("movie volume 0"));
    EXPECT_TRUE(c.Has("present"));
    // The active bar, full length at once.
    EXPECT_EQ(Pixel(c.back, 450 + 298, 150), Px(kActiveBar));
    MoveTo(0, 150);
    Step(kInputDrag);
    EXPECT_EQ(c.settings.musicVolume, 0);
    c.log.clear();
    // A frame without the drag code ends the drag, and it does so without presenting anything.
    Step(kInputNone);
    EXPECT_EQ(screen.state, ConfigScreen::kStateIdle);
    EXPECT_FALSE(c.Has("present"));
}

TEST_F(ConfigTest, ClickOnSliderSetsFromCursor) {
    Open(kScreenGame);
    MoveTo(51, 390);
    Step(kInputNone);  // hover by the move
    ASSERT_EQ(screen.items.hover, 12);
    Step(kInputLeftButton);
    // One pixel into the track of slider 12 is 200 - 1 / 1.5, about 199.3, cut to 199.
    EXPECT_EQ(c.settings.textSpeed, 199);
    MoveTo(600, 150);
    Step(kInputNone);
    Step(kInputLeftButton);
    EXPECT_EQ(c.settings.musicVolume, 50);
    EXPECT_TRUE(c.Has("movie volume -2500"));
}

// Drawn bars follow the value and never pass the track, whatever the file held.
TEST_F(ConfigTest, BarsOnThePageAreClamped) {
    c.settings.musicVolume = 50;
    c.settings.voiceVolume = 255;
    Open(kScreenGame);
    // With no item hovered, the bars appear in their normal colour and not in the active one.
    Pick(-1);
    screen.DrawHover();
    // A value of 50 gives a width of 149, so column 148 is the last one filled and 149 is already
    // background. The voice value 255 is drawn as 100, 299 wide, and ends at column 298.
    EXPECT_EQ(Pixel(c.back, 450 + 148, 150), Px(kBar));
    EXPECT_NE(Pixel(c.back, 450 + 149, 150), Px(kBar));
    EXPECT_EQ(Pixel(c.back, 450 + 298, 210), Px(kBar));
    EXPECT_NE(Pixel(c.back, 450 + 300, 210), Px(kBar));
}

TEST_F(ConfigTest, ResetKeepsSpeakerBytesAndCentresOnlyOnChange) {
    c.settings.listedSpeakersOnly = 1;
    c.settings.muteListedSpeakers = 1;
    c.settings.fullScreen = 1;
    Open(kScreenGame);
    Pick(37);
    Step(13);
    ASSERT_EQ(screen.state, ConfigScreen::kStateResetBox);
    // While the box is open its own items take the hits, and the page items beneath, such as
    // slider 12, are off.
    EXPECT_EQ(c.input.hitRects[49].enabled, 1);
    EXPECT_EQ(c.input.hitRects[12].enabled, 0);
    MoveTo(300, 320);
    Step(kInputNone);
    Step(kInputLeftButton);
    EXPECT_EQ(screen.state, ConfigScreen::kStateLayout);
    EXPECT_EQ(c.settings.listedSpeakersOnly, 1);
    EXPECT_EQ(c.settings.muteListedSpeakers, 1);
    EXPECT_EQ(c.settings.musicVolume, 90);
    EXPECT_TRUE(c.Has("display 0"));
    EXPECT_TRUE(c.Has("centre"));
    EXPECT_TRUE(c.Has("music volume 90"));
    // The voice setting does become 100, but the reset sends the music volume and not this one.
    EXPECT_FALSE(c.Has("voice volume 100"));
    EXPECT_EQ(screen.font.face, "Default");
    screen.Run();
    EXPECT_EQ(screen.state, ConfigScreen::kStateIdle);

    // Again with the display already at its default: no switch.
    c.log.clear();
    Pick(37);
    Step(13);
    // One pixel away from the first round's position, so that the screen sees a move and hovers
    // Yes again.
    MoveTo(301, 321);
    Step(kInputNone);
    Step(kInputLeftButton);
    EXPECT_TRUE(c.Has("display 0"));
    EXPECT_FALSE(c.Has("centre"));
}

TEST_F(ConfigTest, DeleteAllClearsProgressButKeepsSceneTables) {
    // Marks at both low and high indexes show that the clearing covers the tables and not just
    // their first entries. sceneStartPositions and fullAnimations are set because they must
    // survive it.
    c.settings.globalFlags[0] = 5;
    c.settings.globalFlags[799] = 5;
    c.settings.cgSeenFlags[599] = 1;
    c.settings.sceneFlags[99] = 1;
    c.settings.readMarks[49999] = 1;
    c.settings.sceneStartPositions[3] = 77;
    c.settings.fullAnimations = 1;
    Open(kScreenGame);
    // "No" first: nothing cleared.
    Pick(38);
    Step(13);
    ASSERT_EQ(screen.state, ConfigScreen::kStateDeleteBox);
    // Esc answers the question with No and goes back to layout, so one more Run is needed before
    // an item can be picked.
    Step(27);
    EXPECT_EQ(screen.state, ConfigScreen::kStateLayout);
    EXPECT_EQ(c.settings.globalFlags[0], 5);
    EXPECT_FALSE(c.Has("reset slots"));
    screen.Run();
    Pick(38);
    Step(13);
    MoveTo(300, 320);
    Step(kInputNone);
    Step(13);
    EXPECT_EQ(c.settings.globalFlags[0], 0);
    EXPECT_EQ(c.settings.globalFlags[799], 0);
    EXPECT_EQ(c.settings.cgSeenFlags[599], 0);
    EXPECT_EQ(c.settings.sceneFlags[99], 0);
    EXPECT_EQ(c.settings.readMarks[49999], 0);
    EXPECT_EQ(c.settings.sceneStartPositions[3], 77);
    EXPECT_EQ(c.settings.fullAnimations, 1);
    EXPECT_TRUE(c.Has("reset slots"));
}

TEST_F(ConfigTest, FontListWrapsAndNormalisesTop) {
    Open(kScreenGame);
    // With four faces the top wraps modulo 4, also from below: -9 becomes 3 and 6 becomes 2.
    // Drawing writes the wrapped value back to fontTop, which the range checks after it rely on.
    const struct { int32_t top; std::vector<std::string> rows; } cases[] = {
        {3, {"Delta@Delta 20x10", "Alpha@Alpha 20x10", "Beta@Beta 20x10"}},
        {-1, {"Delta@Delta 20x10", "Alpha@Alpha 20x10", "Beta@Beta 20x10"}},
        {-9, {"Delta@Delta 20x10", "Alpha@Alpha 20x10", "Beta@Beta 20x10"}},
        {6, {"Gamma@Gamma 20x10", "Delta@Delta 20x10", "Alpha@Alpha 20x10"}},
    };
    for (const auto& t : cases) {
        screen.fontTop = t.top;
        c.drawn.clear();
        screen.DrawFontList(c.back, -1);
        EXPECT_EQ(c.drawn, t.rows) << t.top;
        EXPECT_GE(screen.fontTop, 0);
        EXPECT_LT(screen.fontTop, 4);
    }
    // The hovered row is filled with 0xFF00FE (a COLORREF: red FE, blue FF).
    screen.DrawFontList(c.back, 43);
    EXPECT_EQ(Pixel(screen.box.colourSurface, 0, 0), 0xFE00FFu);
    // The rows go through one surface, which keeps the row drawn last, item 43. With 41 hovered it
    // therefore ends up white.
    screen.DrawFontList(c.back, 41);
    EXPECT_EQ(Pixel(screen.box.colourSurface, 0, 0), 0xFFFFFFu);
}

TEST_F(ConfigTest, NoInstalledFacesDrawsNoRowsAndListKeysDoNothing) {
    // With no faces there is no count to wrap by, so paging, the wheel, the list button and a row
    // must all leave fontTop and the chosen face alone. The size 20x10 belongs to the list rows,
    // so its absence means that none was drawn.
    fake.fonts.clear();
    Open(kScreenGame);
    screen.fontTop = 0;
    Step(34);
    Step(kInputWheelUp);
    Pick(44);
    Step(13);
    Pick(41);
    Step(13);
    EXPECT_EQ(screen.fontTop, 0);
    EXPECT_EQ(std::string(c.settings.fontFace), "Beta");
    for (const auto& d : c.drawn) EXPECT_EQ(d.find("20x10"), std::string::npos) << d;
}

TEST_F(ConfigTest, ChoosingAFaceShowsItAtOnceAndTheWindowTakesItOnLeaving) {
    Open(kScreenGame);
    Step(34);  // Page Down: top 1 -> 6 -> wraps to 2 when drawn
    EXPECT_EQ(screen.fontTop, 2);
    Step(kInputWheelUp);
    EXPECT_EQ(screen.fontTop, 1);
    c.drawn.clear();
    Pick(42);  // Gamma
    Step(13);
    EXPECT_EQ(std::string(c.settings.fontFace), "Gamma");
    // 18x9 is not a list row but text drawn in the chosen face straight away. The call that
    // selects the face for the window waits until the page is left.
    EXPECT_NE(std::find(c.drawn.begin(), c.drawn.end(), "Gamma@Gamma 18x9"), c.drawn.end());
    EXPECT_FALSE(c.Has("select face Gamma"));
    Step(27);
    EXPECT_TRUE(c.Has("select face Gamma"));
    // A long name is cut to the face field at a character boundary.
    c.current = kScreenConfig;
    // In code page 932 the byte 0x82 starts a two-byte character, so the tail is ten such
    // characters. Thirty bytes hold the 20 letters and five whole characters; 31 would split one.
    fake.fonts[2] = std::string(20, 'x') + std::string(20, '\x82');
    Open(kScreenGame);
    // "Gamma" is no longer in the list, so the top row keeps its place and this item still stands
    // for fonts[2].
    Pick(42);
    Step(13);
    EXPECT_EQ(std::strlen(c.settings.fontFace), 30u);
}

// The title and the game open the page through the screen table's slot.
TEST_F(ConfigTest, TitleAndGameOpenThePage) {
    TitleScreen title;
    c.screens[kScreenTitle] = &title;
    c.current = kScreenTitle;
    title.OpenConfig();
    EXPECT_EQ(c.current, kScreenConfig);
    EXPECT_EQ(screen.returnScreen, kScreenTitle);
    screen.Run();
    Step(27);
    EXPECT_EQ(c.current, kScreenTitle);

    GameScreen game;
    c.screens[kScreenGame] = &game;
    c.current = kScreenGame;
    game.OpenConfig();
    EXPECT_EQ(c.current, kScreenConfig);
    EXPECT_EQ(screen.returnScreen, kScreenGame);
    c.log.clear();
    screen.Run();
    EXPECT_FALSE(c.Has("load p_config")) << "later visits skip the set-up";
    Step(27);
    EXPECT_EQ(c.current, kScreenGame);
    EXPECT_TRUE(c.Has("compose"));
    title.Release();
    game.Release();
}

TEST_F(ConfigTest, HoverLightsTheOptionAndMarksItsRow) {
    Open(kScreenGame);
    MoveTo(210, 150);
    Step(kInputNone);
    ASSERT_EQ(screen.items.hover, 0);
    EXPECT_TRUE(Near(Pixel(c.back, 210, 150), Px(kLitDisplay)));
    EXPECT_EQ(Pixel(c.back, 25, 124), Px(kMarkColour));
    // The page is 600 rows high, so this point lies just below it and over no item.
    MoveTo(600, 600);
    Step(kInputNone);
    EXPECT_FALSE(Near(Pixel(c.back, 210, 150), Px(kLitDisplay)));
    EXPECT_NE(Pixel(c.back, 25, 124), Px(kMarkColour));
}

// The slider follows a held button at the frame pace (10 ms a step), whatever the
// key-repeat filter makes of the held code: to 100 at the right end, 0 at the left, with
// pauses in the middle and past the repeat delays.
TEST_F(ConfigTest, HeldDragAtFramePaceFollowsTheCursor) {
    Open(kScreenGame);
    // Unlike Step, this sets no input code and moves the clock by 10 ms, so the key-repeat filter
    // sees the button as held.
    auto step = [&] {
        c.source.now += 10;
        screen.Run();
    };
    auto dragTo = [&](int32_t x) {
        MoveTo(x, 155);
        c.input.SetCode(kInputDrag);
        step();
    };
    MoveTo(600, 155);
    c.input.Press(kInputLeftButton);
    step();
    step();
    ASSERT_EQ(screen.state, ConfigScreen::kStateDrag);
    for (int32_t x = 600; x <= 700; x += 5) dragTo(x);
    // (700 - 450) / 3 is 83.3, cut to 83.
    EXPECT_EQ(c.settings.musicVolume, 83);
    for (int i = 0; i < 60; ++i) step();  // held still, past 400 ms
    EXPECT_EQ(screen.state, ConfigScreen::kStateDrag);
    // The last positions lie past 750 and, on the way back, before 450, so both ends of the range
    // are reached by overshooting them.
    for (int32_t x = 700; x <= 790; x += 2) dragTo(x);
    EXPECT_EQ(c.settings.musicVolume, 100);
    EXPECT_TRUE(c.Has("music volume 100"));
    for (int32_t x = 790; x >= 400; x -= 10) dragTo(x);
    EXPECT_EQ(c.settings.musicVolume, 0);
    EXPECT_EQ(screen.state, ConfigScreen::kStateDrag);
    c.input.ReleasePressed(kInputLeftButton);
    c.log.clear();
    step();
    EXPECT_EQ(screen.state, ConfigScreen::kStateIdle);
    EXPECT_FALSE(c.Has("present")) << "the drag ends without a redraw";
    // A move after the up changes nothing.
    MoveTo(700, 155);
    c.input.ConsumeOnMove();
    step();
    EXPECT_EQ(c.settings.musicVolume, 0);

    // Another code ends the drag, even while the button stays down.
    MoveTo(500, 215);
    c.input.Press(kInputLeftButton);
    step();
    step();
    ASSERT_EQ(screen.state, ConfigScreen::kStateDrag);
    c.input.Press('X');
    step();
    EXPECT_EQ(screen.state, ConfigScreen::kStateIdle);
}

// The list buttons share the mask at (602,630), lit or not; the reset always sets the
// display mode from the default byte and centres the window only when the byte changed.
TEST_F(ConfigTest, ListButtonMaskAndResetDisplayTable) {
    Open(kScreenGame);
    for (const int32_t hovered : {-1, 44, 45}) {
        screen.DrawPage(c.back, hovered);
        // The point is the middle of the 23 by 30 area at the mask's left, the part that the test
        // sheet leaves white.
        EXPECT_TRUE(Near(Pixel(c.back, 447 + 11, 473 + 15), Px(kListButton))) << "up, hovered " << hovered;
        EXPECT_TRUE(Near(Pixel(c.back, 447 + 11, 508 + 15), Px(kListButton))) << "down, hovered " << hovered;
    }
    const struct { uint8_t before; std::vector<std::string> want; } cases[] = {
        {1, {"display 0", "centre"}},
        {0, {"display 0"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.before));
        c.settings.fullScreen = t.before;
        screen.state = ConfigScreen::kStateLayout;
        screen.Run();
        Pick(37);
        Step(13);
        ASSERT_EQ(screen.state, ConfigScreen::kStateResetBox);
        // Gives x 301 in the first round and 300 in the second, so the cursor moves in both.
        MoveTo(300 + t.before, 320);  // a move onto Yes
        Step(kInputNone);
        c.log.clear();
        Step(kInputLeftButton);
        // Collects the display calls in their order and compares the whole list, so an additional
        // "fullscreen" line or a second "centre" would fail too.
        std::vector<std::string> display;
        for (const auto& l : c.log)
            if (l.rfind("display", 0) == 0 || l == "centre" || l.rfind("fullscreen", 0) == 0) display.push_back(l);
        EXPECT_EQ(display, t.want);
        EXPECT_EQ(c.settings.fullScreen, 0);
    }
}
