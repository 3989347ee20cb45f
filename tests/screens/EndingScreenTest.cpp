/*
 * Runs the ending on a fake clock: each StepAt sets the time since the start, passes an input code
 * and calls Run once. The painted images keep to separate colour channels, green for staff strips,
 * red for the logo and blue for backgrounds, so one pixel tells which layers reach a row. The
 * first step starts the ending, so tests of the running screen begin with StepAt(0). They may then
 * jump far ahead, because positions and pictures follow from elapsed time and not from the number
 * of steps.
 */
#include "screens/EndingScreen.h"

#include <cmath>

#include "ScreenFakes.h"

namespace {

// Strip s is green 7(s + 1) + 10; its mask hides its first ten rows, so a wrong
// mask origin or a cut strip whose mask top is not moved shows.
uint32_t StripGreen(int32_t s) { return uint32_t(7 * (s + 1) + 10); }

// Each 40 pixel strip has its picture in the left 800 columns and its mask in the right 800, where
// white lets the picture through. Strip 10 fills rows 400 to 439, with its mask white from row
// 410.
void PaintStaff(DrawingSurface* sheet) {
    sheet->Create(1600, 40 * 32);
    sheet->FillRect(0, nullptr);
    for (int32_t s = 0; s < 32; ++s) {
        const Rect strip{0, 40 * s, 800, 40 * s + 40};
        sheet->FillRect(StripGreen(s) << 8, &strip);
        const Rect mask{800, 40 * s + 10, 1600, 40 * s + 40};
        sheet->FillRect(0x00FFFFFF, &mask);
    }
}

// The logo is red; its rising mask is solid, its standing mask covers the top half only.
constexpr int32_t kLogoHeight = 400;
// Three columns 800 wide: picture, rising mask, standing mask. The unequal masks reveal which one
// was used.
void PaintLogo(DrawingSurface* s) {
    s->Create(2400, kLogoHeight);
    s->FillRect(0, nullptr);
    const Rect logo{0, 0, 800, kLogoHeight}, rising{800, 0, 1600, kLogoHeight}, standing{1600, 0, 2400, 200};
    s->FillRect(0x000000C0, &logo);
    s->FillRect(0x00FFFFFF, &rising);
    s->FillRect(0x00FFFFFF, &standing);
}

// Backgrounds are blue, a shade per name.
const std::map<std::string, uint32_t> kBackgroundBlue = {
    {"BG010", 0x30}, {"BG020", 0x40}, {"BG030", 0x50}, {"BG031", 0x60}, {"BG040", 0x70},
    {"BG050", 0x80}, {"BG060", 0x90}, {"BG080", 0xA0}, {"black", 0x08},
};

struct EndingTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        calls.images["p_endstaff"] = PaintStaff;
        calls.images["p_endlogo"] = PaintLogo;
        for (const auto& [name, blue] : kBackgroundBlue) {
            // FillRect takes blue in the high byte, while Pixel returns it in the low byte, hence
            // the opposite shifts here and in Blue().
            const uint32_t c = blue << 16;
            // The colour is captured by value because the painter runs long after this loop step
            // has ended.
            calls.images[name] = [c](DrawingSurface* s) {
                s->Create(800, 600);
                s->FillRect(c, nullptr);
            };
        }
        calls.current = kScreenEnding;
        start = calls.source.now;
    }
    void TearDown() override {
        ending.Release();
        ScreenTest::TearDown();
    }
    // One step at t ms into the ending (the first step starts it).
    void StepAt(uint32_t t, InputCode code = 0) {
        // Times are relative to start, so a test can replay the ending by moving start to the
        // current clock.
        calls.source.now = start + t;
        Key(code);
        ending.Run();
    }
    uint32_t Green(int32_t y) { return (Pixel(calls.back, 100, y) >> 8) & 0xFF; }
    uint32_t Blue(int32_t y) { return Pixel(calls.back, 100, y) & 0xFF; }
    uint32_t Red(int32_t y) { return (Pixel(calls.back, 100, y) >> 16) & 0xFF; }
    // The strip on screen at row y, -1 when none.
    int32_t StripAt(int32_t y) {
        // Inverts StripGreen: 87 gives (87 - 10) / 7 - 1 = strip 10. Rounding absorbs up to 3
        // levels of blending error, and zero can only mean no strip, since the lowest strip green
        // is 17.
        const int32_t g = int32_t(Green(y));
        if (g == 0) return -1;
        return int32_t(std::lround((g - 10) / 7.0)) - 1;
    }

    uint32_t start = 0;
    EndingScreen ending;
};

TEST_F(EndingTest, StartPlaysTrackEightAndTheFirstFrameShowsNoRoll) {
    StepAt(0);
    EXPECT_EQ(ending.state, EndingScreen::kStateRolling);
    // The old music has to stop before the new track starts, so the order of these two entries
    // matters.
    const std::vector<std::string> head(calls.log.begin(), calls.log.begin() + 2);
    EXPECT_EQ(head, (std::vector<std::string>{"stop music", "music 8"}));
    EXPECT_TRUE(calls.Has("load BG010"));
    EXPECT_EQ(calls.Count("present"), 1);
    for (int32_t y = 0; y < 600; y += 7) {
        ASSERT_EQ(StripAt(y), -1) << y;
        ASSERT_EQ(Blue(y), 0x30u) << y;
    }
    // The first 21 lines are blank, the rest of the table holds 38 strips.
    int32_t strips = 0;
    for (int32_t line = 0; line < EndingScreen::kRollLines; ++line) {
        // Strips are numbered 0 to 31, so 32 marks a blank line. At 40 pixels each, 21 blank lines
        // make 840 pixels, more than the 600 on screen, which is why the roll starts out of sight.
        if (line <= 20) {
            EXPECT_EQ(ending.roll[line], 32) << line;
        }
        strips += ending.roll[line] != 32;
    }
    EXPECT_EQ(strips, 38);
    EXPECT_EQ(ending.roll[21], 15);
    EXPECT_EQ(ending.roll[123], 5);
    EXPECT_EQ(ending.roll[124], 32);
}

TEST_F(EndingTest, RollAtEightySevenSecondsOverTheSixthBackground) {
    StepAt(0);
    StepAt(87000);
    EXPECT_EQ(EndingScreen::RollPosition(87000), 2737);
    EXPECT_TRUE(calls.Has("load BG040"));
    // Line 68 (strip 10) cut by 17 px at the top, its mask cut with it.
    struct Row {
        int32_t y;
        int32_t strip;
    } rows[] = {
        {0, 10},    {22, 10},   {23, -1},   {222, -1}, {223, -1}, {232, -1}, {233, 22}, {262, 22},
        {263, -1},  {273, 11},  {302, 11},  {303, -1}, {513, 23}, {543, -1}, {553, 1},  {582, 1},
        {583, -1},  {599, -1},
    };
    for (const Row& r : rows) EXPECT_EQ(StripAt(r.y), r.strip) << r.y;
    // Row 100 lies in a gap between strips, so the background shows there unmixed.
    EXPECT_NEAR(int(Blue(100)), 0x70, 1);
    EXPECT_EQ(Red(300), 0u) << "no logo yet";
}

TEST_F(EndingTest, BackgroundChangesEveryStepOfSeventeenPointFourSeconds) {
    struct Row {
        uint32_t t;
        int32_t index;
    } rows[] = {{0, 0},      {17399, 0},  {17400, 1},  {34799, 1},  {34800, 2},  {87000, 5},
                {173999, 9}, {174000, 10}, {191400, 10}, {400000, 10}, {0xFFFFFFFFu, 10}};
    // The index is t / 17400 rounded down and held at 10: 191400 would give 11, and the largest
    // clock value must not run past the end either.
    for (const Row& r : rows) EXPECT_EQ(EndingScreen::BackgroundIndex(r.t), r.index) << r.t;
    EXPECT_STREQ(EndingScreen::BackgroundName(8), "BG080");
    EXPECT_STREQ(EndingScreen::BackgroundName(9), "black");
    EXPECT_STREQ(EndingScreen::BackgroundName(0), "BG010");

    // An image is loaded only when the index changes.
    StepAt(0);
    // Whole seconds up to 34000 cross just one boundary, 17400, first noticed at 18000. The reload
    // at that point shows that the index is compared, not the name.
    for (uint32_t t = 1000; t < 34800; t += 1000) StepAt(t);
    EXPECT_EQ(calls.Count("load BG010"), 2) << "indexes 0 and 1 are both BG010, loaded once each";
    StepAt(34800);
    EXPECT_EQ(calls.Count("load BG020"), 1);
}

TEST_F(EndingTest, EndLogoRisesThenStandsWithItsSecondMask) {
    struct Rise {
        uint32_t t;
        int32_t rise;
    } rises[] = {{160001, 0}, {160018, 1}, {163500, 200}, {166999, 399}};
    // The 400 pixel logo rises over 7000 ms from 160000, rounded down: 18 ms gives 18 * 400 / 7000
    // = 1, and 6999 ms gives 399.
    for (const Rise& r : rises) EXPECT_EQ(EndingScreen::LogoRise(r.t), r.rise) << r.t;

    StepAt(0);
    StepAt(160000);
    EXPECT_EQ(Red(599), 0u);
    // A rise of 200 puts the top of the logo at 600 - 200 = 400, so row 399 is still clear.
    StepAt(163500);
    EXPECT_EQ(Red(399), 0u);
    EXPECT_NEAR(int(Red(400)), 0xC0, 1);
    EXPECT_NEAR(int(Red(599)), 0xC0, 1);
    StepAt(166999);
    EXPECT_EQ(Red(200), 0u);
    EXPECT_NEAR(int(Red(201)), 0xC0, 1);
    EXPECT_NEAR(int(Red(501)), 0xC0, 1) << "rising mask covers the whole logo";
    // The logo now stands at row 200 and its second mask shows 200 rows, so row 450, which was red
    // one millisecond earlier, is empty.
    StepAt(167000);
    EXPECT_EQ(Red(199), 0u);
    EXPECT_NEAR(int(Red(200)), 0xC0, 1);
    EXPECT_EQ(Red(450), 0u) << "standing mask";
}

TEST_F(EndingTest, RollFinishesAtOneSeventyFourSecondsAndKeepsItsLastFrame) {
    StepAt(0);
    StepAt(173999);
    EXPECT_EQ(ending.state, EndingScreen::kStateRolling);
    StepAt(174000);
    EXPECT_EQ(ending.state, EndingScreen::kStateFinished);
    // From here the log must stay empty, which rules out present calls as well as loads.
    calls.log.clear();
    StepAt(200000);
    StepAt(900000);
    EXPECT_TRUE(calls.log.empty()) << "nothing drawn or loaded once finished";
    // A finished ending waits without limit; input then leaves it just as it does during the roll,
    // and the state returns to start.
    StepAt(900001, kInputLeftButton);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"transition 12", "screen 1"}));
    EXPECT_EQ(ending.state, EndingScreen::kStateStart);
}

TEST_F(EndingTest, AnyInputDuringTheRollFadesToBlackAndOpensTheTitle) {
    for (InputCode code : {kInputLeftButton, InputCode(27), InputCode(65)}) {
        calls.log.clear();
        // The same object is used for each code. Leaving put it back in the start state, so moving
        // start to the current clock begins a fresh ending.
        start = calls.source.now;
        StepAt(0);
        StepAt(50000);
        // Clears the loads and frames of the roll, so the comparison sees only what the leaving
        // step does.
        calls.log.clear();
        StepAt(50016, code);
        EXPECT_EQ(calls.log, (std::vector<std::string>{"transition 12", "screen 1"})) << code;
        EXPECT_EQ(ending.state, EndingScreen::kStateStart);
        // Must stop the test here when null, since the following checks read through the pointer.
        ASSERT_NE(ending.fade, nullptr);
        EXPECT_EQ(Pixel(ending.fade, 400, 300), 0u);
        EXPECT_EQ(ending.fade->GetWidth(), 800);
        EXPECT_EQ(ending.fade->GetHeight(), 600);
    }
    // The next ending starts over: music, first picture and an empty screen.
    calls.log.clear();
    start = calls.source.now;
    StepAt(0);
    EXPECT_TRUE(calls.Has("music 8"));
    EXPECT_TRUE(calls.Has("load BG010"));
}

TEST_F(EndingTest, MissingImagesLeaveTheTimingGoing) {
    calls.images.clear();
    // One step in each phase: start, roll, rising logo, standing logo and finish. Without images
    // each must still advance the state, and Enter must still open the title.
    for (uint32_t t : {0u, 87000u, 163500u, 167000u, 174000u}) StepAt(t);
    EXPECT_EQ(ending.state, EndingScreen::kStateFinished);
    StepAt(175000, 13);
    EXPECT_TRUE(calls.Has("screen 1"));
}

}  // namespace
