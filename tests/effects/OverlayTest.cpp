/*
 * Checks g_Overlay, the code that draws blinks, mouth frames, full animations, the wait icon and
 * the volume indicator, against the headless platform. The fixture swaps in blank animation tables
 * and known settings before a test and puts the old values back after it, because g_DefineData,
 * g_SaveData and g_Overlay are shared globals. A test typically fills a table record, starts a
 * slot by name, moves the virtual clock and then asks for a draw. Results are read from slot
 * fields, from timer lines in the headless log, or by comparing the back buffer with a picture
 * built from plain surface calls.
 */
#include <cstring>
#include <string>

#include "EffectsFixture.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/SaveRecord.h"

namespace {

using platform::headless::Advance;

// Value-initialising the record leaves offsets, frame counts, times and the key at 0, so a test
// sets just those it needs. Copying at most size - 1 bytes keeps the last byte zero, so a longer
// name is cut but still terminated.
AnimeRecord Record(const char* name, const char* group, int32_t srcX, int32_t srcY, int32_t w, int32_t h) {
    AnimeRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.group, group, sizeof r.group - 1);
    r.srcX = srcX;
    r.srcY = srcY;
    r.width = w;
    r.height = h;
    return r;
}

// Stands in for the surroundings the overlay asks about. Tests change the two fields directly;
// with the defaults there is no background picture and the message window counts as visible.
class Background : public OverlayServices {
public:
    DrawingSurface* image = nullptr;
    int32_t visible = 1;
    DrawingSurface* BackgroundImage() override { return image; }
    int32_t MessageWindowVisible() override { return visible; }
};

class OverlayTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The shared tables are copied before the assignments below overwrite them; TearDown
        // depends on these copies, so a newly modified global needs a line in both places.
        savedDefine.mepachi = g_DefineData.mepachi;
        savedDefine.kuti = g_DefineData.kuti;
        savedDefine.full = g_DefineData.full;
        savedDefine.fullCount = g_DefineData.fullCount;
        savedDefine.timing = g_DefineData.timing;
        savedRecord = std::make_unique<SaveRecord>(g_SaveData.Current());
        // Full-size blank tables let a test write entries by index, and the names found are then
        // just the ones that the test put there.
        g_DefineData.mepachi.assign(kDefineAnimeCount, AnimeRecord{});
        g_DefineData.kuti.assign(kDefineAnimeCount, AnimeRecord{});
        g_DefineData.full.assign(kDefineAnimeCount, AnimeRecord{});
        g_DefineData.fullCount = 0;
        g_SaveData.Current().colourMode = 0;
        g_SaveData.Current().fullAnimeSwitch = 1;
        g_Overlay.SetServices(&services);
        g_Overlay.Init();
        // The values are the delay before a blink, the size of the random part added to it, and
        // the frame period, in milliseconds. A random part of 0 makes the delay exactly 3000,
        // which the timing tests rely on.
        g_Overlay.SetMepachiTime(MepachiTiming{3000, 0, 60});
        g_Overlay.StopMepachi(-1);
        g_Overlay.StopFullAnime();
        // The mouth flags are cleared by hand because ResetKuti would also draw the active slots.
        for (int32_t& a : g_Overlay.mouthActive) a = 0;
        // Emptied last, so timer lines written during the set-up cannot satisfy a test's
        // expectations.
        platform::headless::ClearLog();
    }
    void TearDown() override {
        g_Overlay.StopMepachi(-1);
        g_Overlay.StopFullAnime();
        // Surfaces handed over by Give were created by the fixture's presenter, so they are
        // released before the base class tears down.
        g_Overlay.Release();
        // The services object is a member of this fixture and dies with it, while g_Overlay lives
        // on; the pointer must not outlast the test.
        g_Overlay.SetServices(nullptr);
        g_DefineData.mepachi = savedDefine.mepachi;
        g_DefineData.kuti = savedDefine.kuti;
        g_DefineData.full = savedDefine.full;
        g_DefineData.fullCount = savedDefine.fullCount;
        g_DefineData.timing = savedDefine.timing;
        g_SaveData.Current() = *savedRecord;
        EffectsTest::TearDown();
    }

    // A surface the overlay owns from now on (given back by its Release).
    DrawingSurface* Give(int32_t w, int32_t h) {
        DrawingSurface* s = presenter.CreateDrawingSurface(0);
        EXPECT_EQ(s->Create(w, h), 0);
        s->FillRect(0, nullptr);
        return s;
    }

    // The period of the last "timer set" of id in the headless log, -1 when none.
    static int LastTimerSet(int id) {
        // Including " period=" ends the number, so a search for id 2 does not match id 26. The
        // loop runs to the end of the log, so a later match replaces an earlier one.
        const std::string key = "timer set id=" + std::to_string(id) + " period=";
        int period = -1;
        for (const std::string& line : platform::headless::Log()) {
            const size_t at = line.find(key);
            if (at != std::string::npos) period = std::stoi(line.substr(at + key.size()));
        }
        return period;
    }
    static bool TimerKilled(int id) {
        // The id is the last thing on the line, so the key is compared with the line's end: id 2
        // then cannot match a line for id 25.
        const std::string key = "timer kill id=" + std::to_string(id);
        for (const std::string& line : platform::headless::Log())
            if (line.size() >= key.size() && line.compare(line.size() - key.size(), key.size(), key) == 0) return true;
        return false;
    }

    struct {
        std::vector<AnimeRecord> mepachi, kuti, full;
        int fullCount = 0;
        MepachiTiming timing{};
    } savedDefine;
    std::unique_ptr<SaveRecord> savedRecord;
    Background services;
};

// Slot i uses timer 2 * i + 2 for the delay and 2 * i + 3 for the frames, so slot 0 has 2 and 3.
// The frame timer must not exist until the delay timer has fired and been killed.
TEST_F(OverlayTest, BlinkRunsTheSequenceThenWaitsOneMillisecondMore) {
    g_DefineData.mepachi[0] = Record("eye", "", 0, 500, 4, 4);
    DrawingSurface* layer = Make(40, 520);
    g_Overlay.StartMepachi(0, "eye", layer, 100);
    EXPECT_EQ(g_Overlay.blinkActive[0], 1);
    EXPECT_EQ(LastTimerSet(2), 3000);
    // A reference, so the later reads of s.frame see the slot as the timers change it.
    const AnimeSlot& s = g_Overlay.blink[0];
    // The mask lies in the right half of the layer: 40 / 2 = 20, plus an x offset of 0. The screen
    // row is y offset + 600 - srcY, here 0 + 600 - 500 = 100.
    EXPECT_EQ(s.maskX, 20);
    EXPECT_EQ(s.screenX, 100);
    EXPECT_EQ(s.screenY, 100);

    RunMessagesFor(2999);
    EXPECT_EQ(LastTimerSet(3), -1);
    RunMessagesFor(1);  // the delay is over: frames every 60 ms
    EXPECT_EQ(LastTimerSet(3), 60);
    EXPECT_TRUE(TimerKilled(2));
    std::vector<int32_t> shown;
    // The slot's frame is an index into blinkSequence, not a picture number; the pictures after
    // the four ticks are 1, 2, 1 and 0.
    for (int i = 0; i < 4; ++i) {
        RunMessagesFor(60);
        shown.push_back(g_Overlay.blinkSequence[s.frame]);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 1, 0}));
    // Cleared so that the kill of timer 3 and the new period of timer 2 found below come from the
    // fifth tick.
    platform::headless::ClearLog();
    RunMessagesFor(60);  // the fifth frame ends the blink and arms the next
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(g_Overlay.blinkActive[0], 1);
    EXPECT_TRUE(TimerKilled(3));
    EXPECT_EQ(LastTimerSet(2), 3001);
}

// Delay timers here are 8 for slot 3 and 10 for slot 4. The start of s014 gets 1 ms although 3000
// is configured, and it finds the record S014, so case does not matter in the name.
TEST_F(OverlayTest, BlinkDelaysAndUnreachableSlots) {
    g_DefineData.mepachi[0] = Record("S014", "", 0, 0, 4, 4);
    g_DefineData.mepachi[1] = Record("eye", "", 0, 0, 4, 4);
    DrawingSurface* layer = Make(40, 40);
    g_Overlay.StartMepachi(3, "s014", layer, 0);
    EXPECT_EQ(LastTimerSet(8), 1);
    // A random part of 7 adds 0 to 6, so the delay may be 500 to 506 and the upper bound 507 is
    // excluded.
    g_Overlay.SetMepachiTime(MepachiTiming{500, 7, 60});
    g_Overlay.StartMepachi(4, "eye", layer, 0);
    const int d = LastTimerSet(10);
    EXPECT_GE(d, 500);
    EXPECT_LT(d, 507);
    // Slot 12 and up are prepared but have no timer and never advance.
    g_Overlay.StartMepachi(12, "eye", layer, 0);
    g_Overlay.StartMepachi(19, "eye", layer, 0);
    EXPECT_EQ(g_Overlay.blinkActive[12], 1);
    // 26 and 40 are the ids the formula 2 * i + 2 would give slots 12 and 19.
    EXPECT_EQ(LastTimerSet(26), -1);
    EXPECT_EQ(LastTimerSet(40), -1);
    g_Overlay.OnMepachiFrameTimer(12);
    EXPECT_EQ(g_Overlay.blink[12].frame, 0);
    // Out-of-range slots and unknown names.
    g_Overlay.StartMepachi(20, "eye", layer, 0);
    // These calls carry no expectation of their own; they must return without touching memory
    // outside the slot arrays, whose last index is 19.
    g_Overlay.StartMepachi(-2, "eye", layer, 0);
    g_Overlay.OnMepachiStartTimer(-1);
    g_Overlay.OnMepachiFrameTimer(99);
    // Slot 4 is still running from above. A start with an unknown name ends the old blink and
    // kills its timer before giving up.
    g_Overlay.StartMepachi(4, "nobody", layer, 0);
    EXPECT_EQ(g_Overlay.blinkActive[4], 0);
    EXPECT_TRUE(TimerKilled(10));
}

TEST_F(OverlayTest, StopAllEndsEveryBlinkSlotAndItsTimers) {
    // A srcY of 600 puts the sprite at row 600 - 600 = 0, on the screen, so a slot that wrongly
    // stayed active could show in the final comparison.
    g_DefineData.mepachi[0] = Record("eye", "", 0, 600, 4, 4);
    DrawingSurface* layer = Make(40, 620, 0x00FF00);
    for (int i : {0, 5, 11, 15, 19}) g_Overlay.StartMepachi(i, "eye", layer, 0);
    RunMessagesFor(3000);  // slot 5 and 11 are in their frames now
    platform::headless::ClearLog();
    g_Overlay.StopMepachi(-1);
    for (int i = 0; i < Overlay::kBlinkSlots; ++i) EXPECT_EQ(g_Overlay.blinkActive[i], 0) << i;
    for (int id : {3, 13, 25}) EXPECT_TRUE(TimerKilled(id)) << id;
    // Far longer than the 3000 ms delay, so a surviving frame timer would have finished its blink
    // and armed timer 2 again.
    RunMessagesFor(10000);
    EXPECT_EQ(LastTimerSet(2), -1);
    Back()->FillRect(0x123456, nullptr);
    const std::vector<uint32_t> before = Pixels(Back());
    g_Overlay.DrawMepachi();
    EXPECT_EQ(Pixels(Back()), before);
}

// Neighbouring pixels differ, so a copy shifted by one pixel is noticed. Sums above 255 carry into
// the next channel: x = 20, y = 0 gives 260 and the colour 0x050504, so the channels are not
// always equal.
uint32_t SheetPattern(int32_t x, int32_t y) { return uint32_t(x * 13 + y * 7) * 0x010101u & 0xFFFFFF; }

// Fixes the order of one blink draw: background piece, masked sprite, then the colour filter.
// Another order would change the pixels, since the filter has to reach the background under the
// sprite too.
TEST_F(OverlayTest, MaskedBlinkPutsTheBackgroundUnderTheSprite) {
    g_DefineData.mepachi[0] = Record("eye", "", 2, 40, 6, 5);
    g_DefineData.mepachi[0].offsetX = 3;
    g_DefineData.mepachi[0].offsetY = 8;
    DrawingSurface* layer = Make(40, 80);
    Paint(layer, SheetPattern);
    services.image = Make(800, 600, 0x3040C0);
    g_SaveData.Current().colourMode = 1;
    g_SaveData.Current().colourRgb[0] = g_SaveData.Current().colourRgb[1] = g_SaveData.Current().colourRgb[2] = 0x88;
    g_Overlay.StartMepachi(1, "eye", layer, 50);
    Back()->FillRect(0x00FF00, nullptr);

    DrawingSurface* want = Make(800, 600, 0x00FF00);
    const Rect screen{53, 568, 59, 573};  // (50 + 3, 8 + 600 - 40)
    // The background is read at the same coordinates it is written to, which replaces whatever the
    // back buffer held there, here the green fill.
    want->Blit(screen.left, screen.top, services.image, &screen);
    const Rect frame0{2, 40, 8, 45};
    // The mask position is the half width plus the x offset, 20 + 3, and the y offset, 8; it does
    // not depend on srcX or srcY.
    want->BlitMultiplyMasked(screen.left, screen.top, layer, &frame0, layer, 20 + 3, 8);
    want->MultiplyColour(0x888888, &screen);
    g_Overlay.DrawMepachi();
    EXPECT_EQ(Pixels(Back()), Pixels(want));

    // Switched off, or under an open choice window: nothing.
    g_SystemData.block.blinkAnimations = 0;
    Back()->FillRect(0x00FF00, nullptr);
    g_Overlay.DrawMepachi();
    // The point (55, 570) lies inside the sprite's rectangle, 53 to 58 by 568 to 572.
    EXPECT_EQ(Px(Back(), 55, 570) & 0xFFFFFF, 0x00FF00u);
}

// ResetKuti draws frame 0 of the active mouth slots, filters each drawn rectangle and then clears
// the flags. Slot 2 uses a mask; slot 15 is found through its group, where "hero" matches "Hero",
// and is copied plainly.
TEST_F(OverlayTest, ResetKutiDrawsFrameZeroFilteredAndClearsAllSlots) {
    g_DefineData.kuti[0] = Record("mouth", "", 1, 100, 5, 3);
    g_DefineData.kuti[1] = Record("bgmouth", "Hero", 0, 4, 4, 2);
    g_DefineData.kuti[1].offsetX = 10;
    g_DefineData.kuti[1].offsetY = 30;
    DrawingSurface* layer = Make(40, 120);
    Paint(layer, SheetPattern);
    g_SaveData.Current().colourMode = 4;
    g_Overlay.StartKuti(2, "mouth", layer, 0);
    g_Overlay.StartKutiInGroup(15, "bgmouth", layer, 200, "hero");
    ASSERT_EQ(g_Overlay.mouthActive[2], 1);
    ASSERT_EQ(g_Overlay.mouthActive[15], 1);

    // Switched off: nothing drawn, the slots stay for the next line.
    g_SystemData.block.mouthAnimations = 0;
    Back()->FillRect(0x00FF00, nullptr);
    g_Overlay.ResetKuti();
    EXPECT_EQ(Pixels(Back()), Pixels(Make(800, 600, 0x00FF00)));
    EXPECT_EQ(g_Overlay.mouthActive[2], 1);
    EXPECT_EQ(g_Overlay.mouthActive[15], 1);

    g_SystemData.block.mouthAnimations = 1;
    DrawingSurface* want = Make(800, 600, 0x00FF00);
    // The expected position comes from the slot itself, so this test checks the drawing rather
    // than the placement of slot 2.
    const AnimeSlot& a = g_Overlay.mouth[2];
    const Rect srcA{1, 100, 6, 103};
    want->BlitMultiplyMasked(a.screenX, a.screenY, layer, &srcA, layer, a.maskX, a.maskY);
    const Rect rectA{a.screenX, a.screenY, a.screenX + 5, a.screenY + 3};
    want->GreyWeighted(&rectA);
    const Rect srcB{0, 4, 4, 6};
    // The target is 200 + 10 = 210 across and 30 down, without the 600 - srcY term that blinks
    // use.
    want->Blit(210, 30, layer, &srcB);  // no mask: a plain copy at (x + x offset, y offset)
    const Rect rectB{210, 30, 214, 32};
    want->GreyWeighted(&rectB);
    g_Overlay.ResetKuti();
    EXPECT_EQ(Pixels(Back()), Pixels(want));
    for (int i = 0; i < Overlay::kMouthSlots; ++i) EXPECT_EQ(g_Overlay.mouthActive[i], 0) << i;

    // Slots past the twenty are ignored.
    g_Overlay.StartKutiInGroup(20, "bgmouth", layer, 0, "Hero");
    g_Overlay.StartKuti(-1, "mouth", layer, 0);
}

// Frame k of the full-animation sheet is a block of colour 0x10 * (k + 1).
uint32_t FramePattern(int32_t x, int32_t y) { return 0x100000u * uint32_t(y / 10 + 1); }

// The record's key equals the slot number passed to the start, and "BG01" finds "bg01". The four
// frames lie below one another in the sheet, 10 rows each.
TEST_F(OverlayTest, FullAnimationTimeline) {
    AnimeRecord r = Record("bg01", "", 0, 0, 8, 10);
    r.frames = 4;
    r.frameMs = 100;
    r.repeatMs = 1000;
    r.key = 0;
    g_DefineData.full[0] = r;
    g_DefineData.fullCount = 1;
    DrawingSurface* sheet = Make(8, 40);
    Paint(sheet, FramePattern);
    g_Overlay.StartFullAnime(0, "BG01", sheet, 100);
    ASSERT_EQ(g_Overlay.fullActive[0], 1);
    const AnimeSlot& s = g_Overlay.full[0];
    ASSERT_EQ(s.screenX, 100);
    // With srcY 0 the row is 0 + 600 - 0, just below the screen, which is why the slot is moved by
    // hand next.
    ASSERT_EQ(s.screenY, 600);
    // Draw it where it can be seen.
    g_Overlay.full[0].screenY = 50;

    // {ms since the start, the frame shown or -1 for not drawn}
    const struct { uint32_t at; int frame; } timeline[] = {
        {0, -1},   {1, 0},    {100, 0},  {101, 1},  {201, 1},  {202, 2},  {303, 3},
        {404, 0},  {500, -1}, {1404, -1}, {1405, 0}, {1504, 0}, {1505, 1},
    };
    // A change needs more than 100 ms since the last one, so sampling at 101, 202, 303 and 404
    // moves one frame each time. The draw at 404 wraps to frame 0 and still shows it, then the
    // animation pauses. The pause ends after 404 + 1000 = 1404, so 1405 is the first visible draw.
    // Draws advance the state, so adding or removing a row can shift the later ones.
    uint32_t now = 0;
    for (const auto& step : timeline) {
        Advance(step.at - now);
        now = step.at;
        Back()->FillRect(0x777777, nullptr);
        g_Overlay.DrawFullAnime();
        const uint32_t px = Px(Back(), 103, 55) & 0xFFFFFF;
        // The grey 0x777777 is not a frame colour, so an undrawn step cannot be mistaken for a
        // frame.
        const uint32_t want = step.frame < 0 ? 0x777777u : FramePattern(0, step.frame * 10);
        EXPECT_EQ(px, want) << "at " << step.at;
    }

    // The record's switch off: nothing.
    g_SaveData.Current().fullAnimeSwitch = 0;
    Back()->FillRect(0x777777, nullptr);
    // Reaches 1515, where frame 1 would still be showing, so the untouched grey is due to the
    // switch and not to a pause.
    Advance(10);
    g_Overlay.DrawFullAnime();
    EXPECT_EQ(Px(Back(), 103, 55) & 0xFFFFFF, 0x777777u);
    g_Overlay.StopFullAnime();
    EXPECT_EQ(g_Overlay.fullActive[0], 0);
}

// Two separate refusals: record 0 has a matching key but no frames, and record 1 has frames but
// its key names slot 10, past the last one. The table stores copies, so changing r afterwards
// leaves record 0 as it was.
TEST_F(OverlayTest, FullAnimationsOutsideTheSlotsOrWithoutFramesDoNotStart) {
    AnimeRecord r = Record("bg01", "", 0, 0, 8, 10);
    r.frames = 0;
    r.key = 3;
    g_DefineData.full[0] = r;
    r.frames = 2;
    r.key = 10;
    g_DefineData.full[1] = r;
    g_DefineData.fullCount = 2;
    DrawingSurface* sheet = Make(8, 40);
    g_Overlay.StartFullAnime(3, "bg01", sheet, 0);
    EXPECT_EQ(g_Overlay.fullActive[3], 0);
    g_Overlay.StartFullAnime(10, "bg01", sheet, 0);
    for (int i = 0; i < Overlay::kFullSlots; ++i) EXPECT_EQ(g_Overlay.fullActive[i], 0);
    Advance(50);
    g_Overlay.DrawFullAnime();
}

// The plain fixture leaves both images null; this one supplies generated images of simple colours,
// so a probed pixel tells which part was drawn.
class OverlayIconTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Five frames of 21 x 23 take columns 0 to 104, and the mask of a frame lies 105 columns
        // to its right. Frame 3 starts at 63 and has the colour 0x800000.
        g_Overlay.iconImage = Give(210, 23);
        // Frames in the left half, their masks (all white) in the right half.
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 210; ++x)
                Px(g_Overlay.iconImage, x, y) = x < 105 ? 0x200000u * uint32_t(x / 21 + 1) : 0xFFFFFFu;
        // The left 112 columns are labels and the other 400 are bars: filled in the upper 32 rows,
        // empty in the lower 32.
        g_Overlay.volumeImage = Give(512, 64);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 512; ++x)
                Px(g_Overlay.volumeImage, x, y) = x < 112 ? 0x111111u : y < 32 ? 0xEE0000u : 0x0000EEu;
        Paint(Back(), SheetPattern);
        g_Overlay.SetWaitIconPos(300, 400);
    }
};

// A draw advances at most one frame, however late it is. The next due time is the old one plus 160
// unless that has passed too, in which case it is counted from now.
TEST_F(OverlayIconTest, WaitIconFrameRuleNeverCatchesUp) {
    g_Overlay.ShowWaitIcon(nullptr);
    const uint32_t t0 = platform::headless::PeekClock();
    EXPECT_EQ(g_Overlay.iconNextFrame, t0 + 160);
    Advance(159);
    g_Overlay.DrawWaitIcon();
    EXPECT_EQ(g_Overlay.iconFrame, 0);
    Advance(1);
    g_Overlay.DrawWaitIcon();
    EXPECT_EQ(g_Overlay.iconFrame, 1);
    EXPECT_EQ(g_Overlay.iconNextFrame, t0 + 320);
    // 100 ms late: the old time + 160.
    Advance(260);
    // The clock is at t0 + 420 and the frame was due at 320; 320 + 160 = 480 is still ahead, so
    // the old rhythm is kept.
    g_Overlay.DrawWaitIcon();
    EXPECT_EQ(g_Overlay.iconFrame, 2);
    EXPECT_EQ(g_Overlay.iconNextFrame, t0 + 480);
    // A second late: now + 160.
    Advance(1480);
    // The clock is at t0 + 1900 and 480 + 160 = 640 is long past, so the time restarts from now
    // and the frame goes from 2 to 3 without skipping.
    g_Overlay.DrawWaitIcon();
    EXPECT_EQ(g_Overlay.iconFrame, 3);
    EXPECT_EQ(g_Overlay.iconNextFrame, platform::headless::PeekClock() + 160);
    DrawingSurface* want = Make(800, 600);
    Paint(want, SheetPattern);
    const Rect frame3{63, 0, 84, 23};
    want->BlitMasked(300, 400, g_Overlay.iconImage, &frame3, g_Overlay.iconImage, 105 + 63, 0);
    EXPECT_EQ(Pixels(Back()), Pixels(want));

    // The message window hidden: neither advanced nor drawn.
    services.visible = 0;
    Paint(Back(), SheetPattern);
    // Longer than the 160 ms interval, so a frame would be due if the window were visible.
    Advance(500);
    g_Overlay.DrawWaitIcon();
    EXPECT_EQ(g_Overlay.iconFrame, 3);
    EXPECT_EQ(Px(Back(), 305, 405) & 0xFFFFFF, SheetPattern(305, 405));
}

// Shown elements are drawn straight onto the back buffer, so the area beneath is kept and pasted
// back on hiding. For the volume and the notice the save must come before the drawing, or the
// paste would bring back the element itself.
TEST_F(OverlayIconTest, SaveUndersLeaveThePictureAsItWas) {
    const std::vector<uint32_t> before = Pixels(Back());
    g_Overlay.ShowWaitIcon(nullptr);
    Advance(200);
    g_Overlay.DrawWaitIcon();
    EXPECT_NE(Pixels(Back()), before);
    g_Overlay.HideWaitIcon(nullptr);
    EXPECT_EQ(Pixels(Back()), before);
    EXPECT_EQ(g_Overlay.iconShown, 0);
    g_Overlay.DrawWaitIcon();  // forgotten or hidden: not drawn
    EXPECT_EQ(Pixels(Back()), before);

    g_Overlay.SaveVolumeArea(Back());
    g_Overlay.ShowVolume();
    EXPECT_EQ(g_Overlay.DrawVolume(), 1);
    EXPECT_NE(Pixels(Back()), before);
    g_Overlay.HideVolume();
    EXPECT_EQ(Pixels(Back()), before);

    g_Overlay.SaveNoticeArea(Back());
    const Rect notice{10, 10, 410, 32};
    Back()->FillRect(0xABCDEF, &notice);
    g_Overlay.HideNotice();
    EXPECT_EQ(Pixels(Back()), before);
}

TEST_F(OverlayIconTest, VolumeBarsAndTheirThreeSeconds) {
    // 29 gives 115 and 58 gives 231, one less than 4 * volume, while 75 and 100 give the exact
    // product; a simple multiplication by 4 would not pass.
    const struct { int32_t volume, length; } bars[] = {{0, 0}, {29, 115}, {58, 231}, {75, 300}, {100, 400}};
    for (const auto& b : bars) EXPECT_EQ(Overlay::VolumeBarLength(b.volume), b.length) << b.volume;

    g_SystemData.block.voiceVolume = 75;
    g_SystemData.block.musicVolume = 0;
    g_Overlay.SaveVolumeArea(Back());
    g_Overlay.ShowVolume();
    Advance(2999);
    EXPECT_EQ(g_Overlay.DrawVolume(), 1);
    EXPECT_EQ(g_Overlay.volumeShown, 1);
    EXPECT_EQ(Px(Back(), 150, 20) & 0xFFFFFF, 0x111111u);        // labels
    // The bar starts at column 256, so a length of 300 fills columns 256 to 555 and column 556 is
    // the first empty one.
    EXPECT_EQ(Px(Back(), 256 + 299, 20) & 0xFFFFFF, 0xEE0000u);  // voice: 300 filled
    EXPECT_EQ(Px(Back(), 256 + 300, 20) & 0xFFFFFF, 0x0000EEu);  // then empty
    EXPECT_EQ(Px(Back(), 256, 50) & 0xFFFFFF, 0x0000EEu);        // music 0: all empty
    Advance(1);
    // At exactly 3000 ms the call still returns 1 because it drew, but it also hides the indicator
    // and restores the picture; the next call returns 0.
    EXPECT_EQ(g_Overlay.DrawVolume(), 1);  // drawn, then taken away
    EXPECT_EQ(g_Overlay.volumeShown, 0);
    EXPECT_EQ(Px(Back(), 256, 20) & 0xFFFFFF, SheetPattern(256, 20));
    EXPECT_EQ(g_Overlay.DrawVolume(), 0);

    // A hide with nothing shown pastes nothing: the picture may have changed since.
    Back()->FillRect(0x555555, nullptr);
    g_Overlay.HideVolume();
    EXPECT_EQ(Px(Back(), 256, 20) & 0xFFFFFF, 0x555555u);
    g_Overlay.StopMepachi(-1);
    EXPECT_EQ(Px(Back(), 256, 20) & 0xFFFFFF, 0x555555u);
}

// With no images loaded, the show and draw calls must do nothing, and the set-up must not have
// raised a message box.
TEST_F(OverlayTest, MissingImagesDisableIconAndIndicatorQuietly) {
    ASSERT_EQ(g_Overlay.iconImage, nullptr);
    ASSERT_EQ(g_Overlay.volumeImage, nullptr);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    g_Overlay.ShowVolume();
    EXPECT_EQ(g_Overlay.DrawVolume(), 0);
    Back()->FillRect(0x555555, nullptr);
    g_Overlay.ShowWaitIcon(nullptr);
    Advance(500);
    g_Overlay.DrawWaitIcon();
    EXPECT_EQ(Px(Back(), 0, 0) & 0xFFFFFF, 0x555555u);
}

TEST_F(OverlayTest, ColourModesPickTheirFilter) {
    Paint(Back(), SheetPattern);
    const Rect rect{10, 10, 60, 40};
    using Op = void (*)(DrawingSurface*, const Rect*);
    // The first colour byte lands in the low channel: bytes 0x11, 0x22, 0x33 make 0x332211. Using
    // three different bytes exposes a swapped order. Modes 0 and 5 must leave the picture alone.
    const struct { int32_t mode; Op op; } modes[] = {
        {0, [](DrawingSurface*, const Rect*) {}},
        {1, [](DrawingSurface* s, const Rect* r) { s->MultiplyColour(0x332211, r); }},
        {2, [](DrawingSurface* s, const Rect* r) { s->ScreenColour(0x332211, r); }},
        {3, [](DrawingSurface* s, const Rect* r) { s->Sepia(r); }},
        {4, [](DrawingSurface* s, const Rect* r) { s->GreyWeighted(r); }},
        {5, [](DrawingSurface*, const Rect*) {}},
    };
    SaveRecord& rec = g_SaveData.Current();
    rec.colourRgb[0] = 0x11;
    rec.colourRgb[1] = 0x22;
    rec.colourRgb[2] = 0x33;
    for (const auto& m : modes) {
        // Both pictures are painted afresh in each round, since the filters change pixels in place
        // and would otherwise build on the previous mode. Comparing whole pictures also proves
        // that nothing outside the rectangle changed.
        Paint(Back(), SheetPattern);
        DrawingSurface* want = Make(800, 600);
        Paint(want, SheetPattern);
        m.op(want, &rect);
        rec.colourMode = m.mode;
        g_Overlay.ApplyColorModeToRect(&rec, &rect);
        EXPECT_EQ(Pixels(Back()), Pixels(want)) << "mode " << m.mode;
    }
}

}  // namespace
