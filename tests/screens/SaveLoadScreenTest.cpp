/*
 * Drives the save/load page through whole visits: a test opens it in save or load mode, feeds it
 * key codes and cursor positions one Run at a time, then checks the call log, the store, the
 * page's state and pixels of the drawn result. The store is the real one held in memory, with its
 * writes going to a counter, while loading a slot and switching screens go to fakes that log.
 * Sheets are flat colours, so a single pixel tells which picture was drawn there and how it was
 * mixed. Two plain tests at the top check the caption text and the arrow-key table without any
 * screen.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/InputState.h"
#include "app/ScreenIndex.h"
#include "screens/SaveLoadScreen.h"
#include "screens/TitleScreen.h"
#include "script/SaveData.h"
#include "script/SaveRecord.h"
#include "script/ScenarioServices.h"
#include "tests/screens/ScreenFakes.h"

namespace {

// The two backgrounds differ in each channel, so one pixel tells which mode's sheet was loaded.
// The low byte is red here: 0x00203040 reads back as 0x00403020 after Px.
constexpr uint32_t kSaveBg = 0x00203040;
constexpr uint32_t kLoadBg = 0x00402010;
constexpr uint32_t kTabColour = 0x00800000;  // + 0x10 per tab
constexpr uint32_t kLoadLit = 0x0000C000;
constexpr uint32_t kSaveLit = 0x000000C0;
constexpr uint32_t kBackLit = 0x00C0C000;

// The page sheet with every region flat and every mask solid white.
void PaintPageSheet(DrawingSurface* s, uint32_t bg) {
    // The page itself fills the top 600 rows; the lit pictures, masks and tabs lie in the rows
    // below it.
    s->Create(800, 700);
    s->FillRect(0, nullptr);
    const Rect all{0, 0, 800, 600};
    s->FillRect(bg, &all);
    // Some of these rectangles overlap, and the later fill wins, so changing the order changes
    // what the sheet holds.
    const struct { Rect r; uint32_t c; } regions[] = {
        {{120, 600, 240, 626}, kSaveLit},   {{120, 626, 240, 652}, kLoadLit},   {{600, 600, 720, 652}, 0xFFFFFF},
        {{558, 631, 634, 667}, kBackLit},   {{634, 631, 710, 667}, 0xFFFFFF},   {{192, 631, 384, 663}, 0xFFFFFF},
        {{0, 667, 714, 692}, 0x00808080},
    };
    for (const auto& g : regions) s->FillRect(g.c, &g.r);
    for (int t = 0; t < 4; ++t) {
        // Tab 1, for example, covers x 32 to 63 in colour 0x00800010. A separate shade for each
        // tab shows whether the right picture was taken.
        const Rect r{32 * t, 631, 32 * t + 32, 663};
        s->FillRect(kTabColour + 0x10 * uint32_t(t), &r);
    }
}

// Sheet colours are COLORREFs; pixels read back as 0x00RRGGBB.
uint32_t Px(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Mixes each channel alone as bg + (src - bg) * a and cuts the fraction. With bg 0x00203040, src
// 0x00800010 and a 0.7 the low byte is 64 - 33.6 = 30 and the whole result 0x00630E1E. Channels
// are treated alike, so the byte order does not matter as long as both inputs share it.
uint32_t Blend(uint32_t bg, uint32_t src, double a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double b = (bg >> shift) & 0xFF, f = (src >> shift) & 0xFF;
        out |= uint32_t(b + (f - b) * a) << shift;
    }
    return out;
}

// The tolerance is for each channel and includes its limit; 0 asks for an exact match. The top
// byte is not compared. Both sides become int before the subtraction, since an unsigned difference
// would wrap instead of going negative.
bool Near(uint32_t a, uint32_t b, int tol = 3) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tol || d < -tol) return false;
    }
    return true;
}

// A fixed clock makes the caption of a fresh save predictable: 2007/01/03 09:05. The one-digit
// values also show the padding with zeros.
struct ClockServices : ScenarioServices {
    ScenarioLocalTime LocalTime() override { return ScenarioLocalTime{2007, 1, 3, 9, 5}; }
};

// Kept outside the fixture because CountWrite has no object to count in. SetUp must zero it, or
// counts would carry over from one test to the next.
int g_Writes = 0;
int CountWrite(const std::string&, const uint8_t*, size_t) {
    ++g_Writes;
    return 1;
}

// The real store in memory (writes counted, not made); the load and the managers recorded.
struct FakeStoreCalls : SaveLoadCalls {
    // Must be set before the first call, as the methods use it unchecked; the fixture's SetUp does
    // so.
    RecordingCalls* calls = nullptr;
    // -1 plays a refused load. 1 and 2 are both accepted, and the tests expect the page to treat
    // the open choice differently for each.
    int32_t loadResult = 1;
    // Non-zero tells the page that movies are being skipped, in which case the saved movie must
    // not be started again.
    int32_t skipped = 0;
    // During these tests the current screen is the page itself, so the 17 arrives through the same
    // SetMode that Open uses for the return screen. The load tests then check that the page does
    // not go to a screen 17.
    int32_t LoadFromSlot(int32_t i) override {
        calls->Log("load " + std::to_string(i));
        // As the store does: mode 17 to the current screen.
        if (loadResult != -1)
            if (Screen* s = calls->GetScreen(calls->CurrentScreen())) s->SetMode(17);
        return loadResult;
    }
    void DrawWindowOnChoiceBackground() override { calls->Log("window on choice"); }
    int32_t MoviesSkipped() override { return skipped; }
    void SetMessageFrameStyle(int32_t s) override { calls->Log("frame style " + std::to_string(s)); }
    // Of the rectangle only element 2 is logged, so a test that cares about the others has to
    // extend the text.
    void PlayMovieRemember(const char* name, const int32_t rect[4]) override {
        calls->Log(std::string("remember ") + name + " " + std::to_string(rect[2]));
    }
};

// Glyph strings drawn as a solid 100x20 block of full coverage, the text logged.
struct BlockGlyphCalls : RecordingCalls {
    // The base call keeps the usual log entry. The block ends before x + 100 and y + 20, which
    // lets a test find the first uncovered column at exactly x + 100.
    void DrawGlyphString(DrawingSurface* target, const ScreenFont& f, int32_t x, int32_t y,
                         const std::string& t) override {
        RecordingCalls::DrawGlyphString(target, f, x, y, t);
        const Rect r{x, y, x + 100, y + 20};
        target->FillRect(0xFFFFFFFF, &r);
        // Height comes before width, as in "Face 20x10".
        faces.push_back(f.face + " " + std::to_string(f.height) + "x" + std::to_string(f.width));
    }
    std::vector<std::string> faces;
};

// Sits in the screen table at the game's place, so a reset or mode change the page makes on the
// game shows up in the log.
struct FakeGame : Screen {
    RecordingCalls* calls = nullptr;
    void Reset() override { calls->Log("game reset"); }
    void Release() override {}
    int32_t Run() override { return 0; }
    void SetMode(int32_t m) override { calls->Log("game mode " + std::to_string(m)); }
};

class SaveLoadTest : public ScreenTest {
protected:
    // The base goes first: it binds the presenter and the recording calls that the rest builds on.
    void SetUp() override {
        ScreenTest::SetUp();
        calls.images["p_save"] = [](DrawingSurface* s) { PaintPageSheet(s, kSaveBg); };
        calls.images["p_load"] = [](DrawingSurface* s) { PaintPageSheet(s, kLoadBg); };
        calls.message = "box";
        store.SetServices(&services);
        store.SetFolder("/nonexistent/");
        // Every save ends in this hook, so a test can tell one write from none without touching a
        // disk.
        store.writeHook = CountWrite;
        store.loaded = 1;
        g_Writes = 0;
        fake.calls = &calls;
        fake.store = &store;
        game.calls = &calls;
        SetSaveLoadCalls(&fake);
        calls.screens[kScreenGame] = &game;
        calls.screens[kScreenSaveLoad] = &screen;
        calls.current = kScreenSaveLoad;
    }
    // The page gives its surfaces back while the calls and the presenter still exist; the base
    // takes both down afterwards.
    void TearDown() override {
        screen.Release();
        SetSaveLoadCalls(nullptr);
        ScreenTest::TearDown();
    }
    // From the set-up state the first Run builds the page and the second is idle. The log is
    // cleared at the end, so later checks see only what the test itself caused. Set-up calls must
    // therefore be tested without this helper.
    void Open(int32_t ret, int32_t load) {
        screen.SetMode(ret);
        screen.SetLoadMode(load);
        screen.Run();
        // The first idle step takes the cursor's first position.
        screen.Run();
        calls.log.clear();
    }
    // Plain numbers passed here are Windows virtual-key codes: 13 Enter, 27 Escape, 33 and 34 Page
    // Up and Page Down, 37 to 40 left, up, right and down.
    void Step(InputCode code) {
        // Past the repeat filter of a code pressed just before.
        calls.source.now += 500;
        Key(code);
        screen.Run();
    }
    // Hover the item's rectangle, then click it.
    void Click(int32_t item) {
        const HitRect& r = calls.input.hitRects[item];
        // A failed ASSERT returns from this helper only; the test goes on without the click.
        ASSERT_EQ(r.enabled, 1) << item;
        // Going to a corner first makes the next move a real one, even when the cursor already
        // rests on the item.
        MoveTo(1, 1);
        screen.Run();
        MoveTo(r.x + r.width / 2, r.y + r.height / 2);
        screen.Run();
        Step(kInputLeftButton);
    }
    // Month, day, hour and minute are left alone, so in a fresh store the caption starts
    // "2000/00/00 00:00". The year 2000 also tells an old record from one saved by the fake clock
    // in 2007.
    void Use(int slot, const char* title = "t", const char* memo = "m") {
        SaveRecord& r = store.Slot(slot);
        r.used = 1;
        r.year = 2000;
        std::strcpy(r.title, title);
        std::strcpy(r.memo, memo);
    }
    // Yes in the open box: an arrow lights Yes, Enter takes it.
    void BoxYes() {
        Step(37);
        Step(13);
    }

    SaveData store;
    ClockServices services;
    FakeStoreCalls fake;
    FakeGame game;
    SaveLoadScreen screen;
};

// Builds records by hand and compares whole captions, byte for byte.
TEST(SaveLoadCaption, Formats) {
    auto rec = [](uint8_t used, uint16_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, const char* t, const char* m) {
        auto r = std::make_unique<SaveRecord>();
        // Clearing the whole record first leaves zeros behind each text, so strcpy can never be
        // followed by leftover bytes.
        std::memset(r.get(), 0, sizeof(SaveRecord));
        r->used = used;
        r->year = y;
        r->month = mo;
        r->day = d;
        r->hour = h;
        r->minute = mi;
        std::strcpy(r->title, t);
        std::strcpy(r->memo, m);
        return r;
    };
    // The widths are minimums: 1 becomes "01", while 65535 and 255 print in full. The literal is
    // split before "Chapter" because a hex escape takes every hex digit that follows, and C is
    // one.
    const struct { std::unique_ptr<SaveRecord> r; std::string want; } cases[] = {
        {rec(0, 2007, 1, 3, 9, 5, "a", "b"), "NO DATA"},
        // Only 1 is a saved game, as the load accepts.
        {rec(2, 2007, 1, 3, 9, 5, "a", "b"), "NO DATA"},
        {rec(1, 2007, 1, 3, 9, 5, "Chapter", "memo"), "2007/01/03 09:05\x20\x81\x7C\x20" "Chapter\x81\x40memo"},
        {rec(1, 2010, 12, 31, 23, 59, "", ""), "2010/12/31 23:59\x20\x81\x7C\x20\x81\x40"},
        {rec(1, 65535, 255, 255, 255, 255, "x", "y"), "65535/255/255 255:255\x20\x81\x7C\x20x\x81\x40y"},
    };
    for (const auto& c : cases) EXPECT_EQ(SaveLoadScreen::FormatSlotCaption(*c.r), c.want);

    // Texts that fill their fields with no end are cut at the field.
    auto full = rec(1, 2007, 1, 3, 9, 5, "", "");
    // No zero byte remains in either field, so a formatter that looked only for the terminator
    // would run past the end. The expected text has exactly 141 and 101 characters.
    std::memset(full->title, 'T', sizeof full->title);
    std::memset(full->memo, 'M', sizeof full->memo);
    EXPECT_EQ(SaveLoadScreen::FormatSlotCaption(*full),
              "2007/01/03 09:05\x20\x81\x7C\x20" + std::string(141, 'T') + "\x81\x40" + std::string(101, 'M'));
}

// Asks the table directly, without a page. -1 means nothing is lit. Tabs 15 to 20 wrap sideways,
// so left from 15 gives 20 and right from 20 gives 15, while a row keeps its place on left and
// right.
TEST(SaveLoadKeys, ArrowMap) {
    // {current, left, right, up, down}
    const int32_t rows[][5] = {
        {-1, 0, 0, 33, 0},   {0, 0, 0, 15, 1},     {1, 1, 1, 0, 2},      {2, 2, 2, 1, 3},
        {3, 3, 3, 2, 33},    {4, 4, 4, 3, 5},      {8, 8, 8, 7, 9},      {9, 9, 9, 8, 15},
        {15, 20, 16, 32, 0}, {16, 15, 17, 32, 0},  {19, 18, 20, 32, 0},  {20, 19, 15, 32, 0},
        {30, 32, 32, 33, 15}, {31, 31, 31, 33, 15}, {32, 30, 30, 33, 15}, {33, 33, 33, 3, 32},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(SaveLoadScreen::ArrowTarget(r[0], 37), r[1]) << r[0];
        EXPECT_EQ(SaveLoadScreen::ArrowTarget(r[0], 39), r[2]) << r[0];
        EXPECT_EQ(SaveLoadScreen::ArrowTarget(r[0], 38), r[3]) << r[0];
        EXPECT_EQ(SaveLoadScreen::ArrowTarget(r[0], 40), r[4]) << r[0];
    }
}

// Calls Run directly instead of Open, because Open would clear the log of the set-up that is
// checked here.
TEST_F(SaveLoadTest, SetUpLoadsTheModesSheetAndShowsThePage) {
    screen.SetMode(kScreenGame);
    screen.SetLoadMode(0);
    EXPECT_EQ(screen.Run(), 0);
    EXPECT_TRUE(calls.Has("load p_MsgBox20"));
    EXPECT_TRUE(calls.Has("load p_save"));
    EXPECT_TRUE(calls.Has("transition 20"));
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
    const InputState& in = calls.input;
    for (int i : {0, 9, 15, 20, 33}) EXPECT_EQ(in.hitRects[i].enabled, 1) << i;
    // Item 32 has no active rectangle though the arrows can reach it, and 35 stays off until a box
    // opens.
    for (int i : {10, 14, 21, 30, 31, 32, 34, 35}) EXPECT_EQ(in.hitRects[i].enabled, 0) << i;
    // Rows are 42 apart, so row 3 starts at 236; tabs are 40 apart from item 15, so item 17 starts
    // at 259.
    EXPECT_EQ(in.hitRects[3].y, 110 + 42 * 3);
    EXPECT_EQ(in.hitRects[17].x, 179 + 80);
    // Ten captions per page.
    EXPECT_EQ(calls.Count("glyphs 0,0 NO DATA"), 10);
    // The work surface holds the clean sheet again.
    EXPECT_EQ(Pixel(screen.workSurface, 10, 10), Px(kSaveBg));

    // Leaving and coming back in load mode starts again from the set-up, with "p_load".
    Step(27);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateSetUp);
    calls.log.clear();
    screen.SetLoadMode(1);
    screen.Run();
    EXPECT_TRUE(calls.Has("load p_load"));
    // The box sheet was loaded on the first visit and is kept; only the page sheet changes with
    // the mode.
    EXPECT_FALSE(calls.Has("load p_MsgBox20"));
}

TEST_F(SaveLoadTest, ReleaseGivesBackEverySurface) {
    // Taken after SetUp, so surfaces the presenter already has are part of the baseline and only
    // the page's own are measured.
    const int32_t before = presenter.GetSurfaceCount();
    Open(kScreenGame, 0);
    EXPECT_GT(presenter.GetSurfaceCount(), before);
    screen.Release();
    EXPECT_EQ(presenter.GetSurfaceCount(), before);
    // A later visit makes them again.
    screen.Reset();
    Open(kScreenGame, 1);
    EXPECT_NE(screen.captionText, nullptr);
    EXPECT_EQ(Pixel(screen.workSurface, 10, 10), Px(kLoadBg));
}

TEST_F(SaveLoadTest, SaveIntoAnEmptySlotAsksNothing) {
    Open(kScreenGame, 0);
    Step(34);  // page 1
    Click(2);
    EXPECT_EQ(g_Writes, 1);
    // Page 1, row 2 is slot 10 * 1 + 2 = 12.
    EXPECT_EQ(store.Slot(12).used, 1);
    EXPECT_EQ(SaveLoadScreen::FormatSlotCaption(store.Slot(12)).substr(0, 16), "2007/01/03 09:05");
    EXPECT_TRUE(calls.Has("transition 0"));
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
    EXPECT_EQ(screen.chosenRow, -1);
}

TEST_F(SaveLoadTest, OverwriteAsksWithMessageFive) {
    Open(kScreenGame, 0);
    // The record changes after the page was drawn, so the question must depend on the store at the
    // time of the click and not on the caption shown.
    Use(4, "old");
    Click(4);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateOverwriteBox);
    // While the box is open its own item takes clicks and the rows below do not; the last check of
    // this test sees the rows come back.
    EXPECT_EQ(calls.input.hitRects[35].enabled, 1);
    EXPECT_EQ(calls.input.hitRects[4].enabled, 0);
    EXPECT_EQ(g_Writes, 0);
    // No keeps the slot.
    Step(27);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
    EXPECT_STREQ(store.Slot(4).title, "old");
    EXPECT_EQ(g_Writes, 0);
    // Yes saves over it.
    Click(4);
    BoxYes();
    EXPECT_EQ(g_Writes, 1);
    // The store's current record has no title in this test, so an empty title proves that the old
    // record was replaced and not just given a new date.
    EXPECT_STREQ(store.Slot(4).title, "");
    EXPECT_EQ(store.Slot(4).year, 2007);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
    EXPECT_EQ(calls.input.hitRects[4].enabled, 1);
}

TEST_F(SaveLoadTest, DeleteAllClearsEveryStoredSlot) {
    Open(kScreenGame, 1);
    Use(0);
    Use(59);
    // Six pages of ten rows end at slot 59. Slot 99 shows that the clearing covers the store and
    // not only what the pages can reach.
    Use(99);  // no page shows it
    // Only the arrows reach the delete item: Up from nothing is back, Down from back is delete.
    Step(38);
    Step(40);
    EXPECT_EQ(screen.items.hover, SaveLoadScreen::kDeleteAll);
    Step(13);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateDeleteBox);
    // Escape answers No, after which even the hidden slot must still be in use.
    Step(27);
    EXPECT_EQ(store.Slot(99).used, 1);
    Step(38);
    Step(40);
    Step(13);
    BoxYes();
    for (int s : {0, 59, 99}) EXPECT_EQ(store.Slot(s).used, 0) << s;
    // One write covers the whole clearing, not one for each slot.
    EXPECT_EQ(g_Writes, 1);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
}

TEST_F(SaveLoadTest, LoadFromTheTitleStartsTheGame) {
    TitleScreen title;
    // Starts from a known state so that the change made by the load can be seen at the end.
    title.state = TitleScreen::kStateBack;
    calls.screens[kScreenTitle] = &title;
    Open(kScreenTitle, 1);
    Use(7);
    fake.loadResult = 1;
    Click(7);
    EXPECT_TRUE(calls.Has("load 7"));
    EXPECT_TRUE(calls.Has("window on choice"));
    EXPECT_TRUE(calls.Has("game reset"));
    EXPECT_TRUE(calls.Has("game mode 2"));
    EXPECT_EQ(calls.current, kScreenGame);
    EXPECT_FALSE(calls.Has("screen 17"));
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateSetUp);
    EXPECT_EQ(title.state, TitleScreen::kStateBackWithMusic);
    // The title is a local of this test, and the table outlives it; the address must be gone
    // before TearDown runs.
    calls.screens[kScreenTitle] = nullptr;
}

TEST_F(SaveLoadTest, LoadFromTheGameGoesBackToIt) {
    // Result 2 must close the open choice, result 1 must redraw its window, and neither may do the
    // other's work.
    const struct { int32_t result; const char* call; const char* notCall; } cases[] = {
        {2, "select close", "window on choice"},
        {1, "window on choice", "select close"},
    };
    for (const auto& c : cases) {
        // The round before ended on the game screen, so the page has to be made current again.
        calls.current = kScreenSaveLoad;
        Open(kScreenGame, 1);
        Use(3);
        fake.loadResult = c.result;
        Click(3);
        EXPECT_TRUE(calls.Has(c.call)) << c.result;
        EXPECT_FALSE(calls.Has(c.notCall)) << c.result;
        EXPECT_FALSE(calls.Has("game mode 2"));
        EXPECT_EQ(calls.current, kScreenGame);
        EXPECT_EQ(screen.returnScreen, kScreenGame);
        EXPECT_EQ(screen.state, SaveLoadScreen::kStateSetUp);
        // No compose or transition of the old scene after a load.
        EXPECT_FALSE(calls.Has("compose"));
    }
}

TEST_F(SaveLoadTest, EmptyOrRefusedLoadStaysOnThePage) {
    const int32_t returnScreens[] = {kScreenTitle, kScreenGame};
    // The return screen must survive a refusal in both cases, since leaving the page later depends
    // on it.
    for (int32_t ret : returnScreens) {
        Open(ret, 1);
        Click(5);  // empty: the store is not asked
        EXPECT_FALSE(calls.Has("load 5"));
        Use(5);
        fake.loadResult = -1;
        Click(5);
        EXPECT_TRUE(calls.Has("load 5"));
        EXPECT_EQ(calls.current, kScreenSaveLoad) << ret;
        EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
        EXPECT_EQ(screen.returnScreen, ret);
        EXPECT_FALSE(calls.Has("game reset"));
        // Empties the slot again, because the next round begins by clicking it as an empty one.
        store.Slot(5).used = 0;
    }
}

TEST_F(SaveLoadTest, LeavingAfterALoadRestartsTheSavedMovie) {
    std::strcpy(store.Current().movieName, "loop.mpg");
    store.Current().movieRect[2] = 320;
    for (int32_t skipped : {0, 1}) {
        calls.current = kScreenSaveLoad;
        Open(kScreenGame, 1);
        Use(1);
        fake.skipped = skipped;
        Click(1);
        // Comparing the two truths checks both ways: the calls must be there when movies run and
        // absent when they are skipped.
        EXPECT_EQ(calls.Has("frame style 1"), skipped == 0);
        EXPECT_EQ(calls.Has("remember loop.mpg 320"), skipped == 0);
    }
}

TEST_F(SaveLoadTest, BackShowsTheGameSceneOrLetsTheTitleRedraw) {
    Open(kScreenGame, 0);
    Click(SaveLoadScreen::kBack);
    EXPECT_TRUE(calls.Has("screen 2"));
    EXPECT_TRUE(calls.Has("compose"));
    EXPECT_TRUE(calls.Has("transition 20"));
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateSetUp);

    // The second Open clears the log, so the missing compose and transition below speak only of
    // the way back to the title.
    Open(kScreenTitle, 1);
    Step(kInputRightButton);
    EXPECT_TRUE(calls.Has("screen 1"));
    EXPECT_FALSE(calls.Has("compose"));
    EXPECT_FALSE(calls.Has("transition 20"));
}

TEST_F(SaveLoadTest, PageKeysWrap) {
    Open(kScreenGame, 0);
    // Pages run from 0 to 5, so one step past either end comes out at the other. The last row
    // leaves page 1, which the check at the end of the test relies on.
    const struct { int32_t from; InputCode code; int32_t to; } cases[] = {
        {0, 33, 5}, {5, 34, 0}, {0, kInputWheelUp, 5}, {5, kInputWheelDown, 0}, {2, 34, 3}, {2, 33, 1},
    };
    for (const auto& c : cases) {
        screen.page = c.from;
        calls.log.clear();
        Step(c.code);
        EXPECT_EQ(screen.page, c.to) << c.code;
        EXPECT_TRUE(calls.Has("present"));
    }
    // The page is kept between visits.
    Step(27);
    screen.SetMode(kScreenGame);
    screen.Run();
    EXPECT_EQ(screen.page, 1);
}

TEST_F(SaveLoadTest, PageSwitchItems) {
    // From the title the save page cannot be reached and is not lit.
    Open(kScreenTitle, 1);
    // Lights the item by hand, both as the key position and as the hover, so that the drawing and
    // Enter are tested without a route to it.
    screen.items.keyIndex = SaveLoadScreen::kSavePage;
    screen.items.hover = SaveLoadScreen::kSavePage;
    screen.DrawHover();
    // Tolerance 0: even a faint trace of the lit picture would fail.
    EXPECT_TRUE(Near(Pixel(calls.back, 760, 20), Px(kLoadBg), 0));
    calls.log.clear();
    Step(13);
    EXPECT_EQ(screen.mode, 1);
    EXPECT_FALSE(calls.Has("load p_save"));

    // From the game it is lit and switches.
    Open(kScreenGame, 1);
    screen.items.keyIndex = screen.items.hover = SaveLoadScreen::kSavePage;
    screen.DrawHover();
    EXPECT_TRUE(Near(Pixel(calls.back, 760, 20), Px(kSaveLit)));
    Step(13);
    EXPECT_EQ(screen.mode, 0);
    EXPECT_TRUE(calls.Has("load p_save"));
    EXPECT_TRUE(calls.Has("transition 20"));
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
    // And back to the load page by the load item.
    screen.items.keyIndex = screen.items.hover = SaveLoadScreen::kLoadPage;
    screen.DrawHover();
    EXPECT_TRUE(Near(Pixel(calls.back, 760, 20), Px(kLoadLit)));
    Step(13);
    EXPECT_EQ(screen.mode, 1);
}

// Needs its own calls object so that the caption text leaves real pixels. Open is not used, as it
// drives and clears the fixture's log.
TEST_F(SaveLoadTest, CaptionsOfThePageInTwoShades) {
    BlockGlyphCalls glyphs;
    glyphs.Attach(&presenter);
    // Shares the presenter and the sheets with the fixture, so both objects see the same surfaces
    // and images.
    glyphs.images = calls.images;
    std::strcpy(glyphs.settings.fontFace, "Face");
    SetScreenCalls(&glyphs);
    // Filled before Run, because the captions are made during the set-up.
    Use(50, "first");
    Use(59, "last");
    Use(60, "never");
    screen.page = 5;
    screen.SetMode(kScreenGame);
    screen.SetLoadMode(1);
    screen.Run();
    // Row r of page 5 is slot 50 + r; slot 60 is on no page.
    EXPECT_TRUE(glyphs.Has("glyphs 0,0 2000/00/00 00:00\x20\x81\x7C\x20" "first\x81\x40m"));
    EXPECT_TRUE(glyphs.Has("glyphs 0,0 2000/00/00 00:00\x20\x81\x7C\x20" "last\x81\x40m"));
    // Slots 50 and 59 are used, which leaves eight empty rows; a caption for slot 60 would make
    // the count wrong.
    EXPECT_EQ(glyphs.Count("glyphs 0,0 NO DATA"), 8);
    ASSERT_FALSE(glyphs.faces.empty());
    EXPECT_EQ(glyphs.faces[0], "Face 20x10");
    // Text in 0x444444 at (48, 117 + 42 r), its shadow in 0x888888 one pixel lower.
    DrawingSurface* work = screen.workSurface;
    screen.DrawPage(work);
    for (int r : {0, 9}) {
        // The block is 20 high, so line y holds text only and line y + 20 shadow only. Row 9 gives
        // y = 117 + 378 = 495.
        const int y = 117 + 42 * r;
        EXPECT_TRUE(Near(Pixel(work, 48 + 50, y), 0x444444)) << r;
        EXPECT_TRUE(Near(Pixel(work, 48 + 50, y + 20), 0x888888)) << r;
        EXPECT_TRUE(Near(Pixel(work, 48 + 100, y + 5), Px(kLoadBg), 6)) << r;  // uncovered: nearly the sheet
        EXPECT_TRUE(Near(Pixel(work, 47, y + 5), Px(kLoadBg), 0)) << r;
    }
    // Released while the calls that made the surfaces are still bound. Then the fixture's calls
    // return, since this local object ends before TearDown.
    screen.Release();
    SetScreenCalls(&calls);
}

TEST_F(SaveLoadTest, HoverDrawing) {
    Open(kScreenGame, 0);
    screen.page = 1;
    // Row 2 multiplied by the grey band; the current tab at 0.7 over the page.
    MoveTo(400, 110 + 42 * 2 + 10);
    screen.Run();
    EXPECT_EQ(screen.items.hover, 2);
    EXPECT_TRUE(calls.Has("present"));
    // The band's 0x80 halves each channel: 0x40 * 0x80 / 0xFF is about 0x20, hence 0x00101820 from
    // 0x00203040. Tolerance 1 allows for rounding, and row 1 just above must be untouched.
    EXPECT_TRUE(Near(Pixel(calls.back, 752, 113 + 84 + 1), Px(0x00101820), 1));
    EXPECT_TRUE(Near(Pixel(calls.back, 752, 113 + 42 + 1), Px(kSaveBg), 0));
    // Page 1's tab from the sheet's second tab picture; the other tabs stay as the sheet has them.
    EXPECT_TRUE(Near(Pixel(calls.back, 179 + 40 + 5, 540), Px(Blend(kSaveBg, kTabColour + 0x10, 0.7))));
    EXPECT_TRUE(Near(Pixel(calls.back, 179 + 5, 540), Px(kSaveBg)));
    // The back button's lit picture.
    MoveTo(700, 70);
    screen.Run();
    EXPECT_EQ(screen.items.hover, SaveLoadScreen::kBack);
    EXPECT_TRUE(Near(Pixel(calls.back, 700, 70), Px(kBackLit)));
    // A tab chosen by click becomes the page.
    Click(19);
    EXPECT_EQ(screen.page, 4);
    EXPECT_EQ(screen.state, SaveLoadScreen::kStateIdle);
}

}  // namespace
