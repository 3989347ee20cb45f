/*
 * Drives the scene recollection menu against recorded calls and checks its arrow map, set-up,
 * captions, scene start, locking and ways out. The fixture puts its own recorder in place of the
 * base one, paints a menu sheet and three thumbnail sheets, and offers 40 scenes. Enter runs
 * set-up and empties the log; HoverCell then moves the cursor and Step sends a code, each running
 * the screen once. A page has 18 cells in rows of six, so cell c of page p is scene 18 * p + c,
 * counted from 0. Results are read from the ordered log, the screen's fields and back-buffer
 * pixels.
 */
#include "screens/RecollectionScreen.h"

#include "CgGalleryTestFakes.h"

namespace {

constexpr uint32_t kBase = 0x202020;
constexpr uint32_t kShortBand = 0x505050;

void PaintMemorySheet(DrawingSurface* s) {
    s->Create(800, 849);
    s->FillRect(0, nullptr);
    // The short band is 152 pixels high, two cell rows of 76. Its grey differs from the base, so
    // one pixel shows whether it was drawn.
    const struct { Rect r; uint32_t c; } regions[] = {
        {{0, 0, 800, 600}, kBase},
        {{0, 697, 800, 849}, kShortBand},
        {{0, 600, 20, 631}, 0x00C000},
        {{192, 631, 224, 663}, 0xFFFFFF},
        {{224, 631, 304, 691}, 0x808080},
        {{558, 631, 634, 667}, 0xA00000},
        {{634, 631, 710, 667}, 0xFFFFFF},
    };
    for (const auto& g : regions) s->FillRect(g.c, &g.r);
    PaintDigitMasks(s);
}

// A screen that records what the scene start does to it.
struct GameStub : Screen {
    explicit GameStub(RecordingCalls& c) : calls(c) {}
    void Reset() override { calls.Log("game reset"); }
    void Release() override {}
    int32_t Run() override { return 0; }
    void SetMode(int32_t m) override { calls.Log("game mode " + std::to_string(m)); }
    RecordingCalls& calls;
};

// Records the refresh with the other calls.
struct SceneCalls : RecordingCalls {
    void ResetCurrentGame() override { Log("reset game"); }
    void SaveIndicatorAreas(DrawingSurface*) override { Log("save areas"); }
    void ClearHistory() override { Log("clear history"); }
    void SetReplayMode(int32_t on) override { Log("replay " + std::to_string(on)); }
    void RefreshFlagWindow() override { Log("flag window"); }
    void StopSE() override { Log("stop se"); }
    void StopLoopSE() override { Log("stop loop se"); }
};

struct RecollectionTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        // Comes after the base set-up so that scene is the recorder in force when the screen runs.
        SetScreenCalls(&scene);
        scene.Attach(&presenter);
        SetGalleryCalls(&gallery);
        scene.images["p_memory"] = PaintMemorySheet;
        // Each sheet is 480 by 360: three rows of six 80 by 60 thumbnails, unlit in the upper half
        // and lit in the lower. The two colours let a pixel tell which half was copied.
        for (int32_t p = 0; p < 3; ++p)
            scene.images[gallery::PageSheetName("p_metn", p)] = [](DrawingSurface* s) {
                s->Create(480, 360);
                s->FillRect(0x0000C0, nullptr);
                const Rect lit{0, 180, 480, 360};
                s->FillRect(0x00C000, &lit);
            };
        scene.current = kScreenRecollection;
        scene.screens[kScreenGame] = &game;
        gallery.sceneCount = 40;
        gallery.captionA.assign(40, "first");
        gallery.captionB.assign(40, "second");
    }
    void TearDown() override {
        // The screen lets go of its surfaces while both sets of calls are still in place.
        screen.Release();
        SetGalleryCalls(nullptr);
        ScreenTest::TearDown();
    }
    void Enter() {
        screen.Run();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_EQ(screen.state, RecollectionScreen::kStateIdle);
        scene.log.clear();
    }
    void Step(InputCode code) {
        scene.input.SetCode(code);
        screen.Run();
    }
    void HoverCell(int32_t i) {
        scene.input.cursorX = -1;  // counts as a move even onto the same place
        // Cells are 96 apart across and 76 down. Cell 14 is column 2, row 2, so the cursor goes to
        // 349, 309.
        scene.source.x = 117 + 96 * (i % 6) + 40;
        scene.source.y = 127 + 76 * (i / 6) + 30;
        screen.Run();
    }
    std::vector<std::string> Glyphs() const {
        std::vector<std::string> out;
        for (const auto& l : scene.log)
            if (l.rfind("glyphs", 0) == 0) out.push_back(l);
        return out;
    }

    // Declared before gallery and game because both are constructed with a reference to it.
    SceneCalls scene;
    FakeGalleryCalls gallery{scene};
    GameStub game{scene};
    RecollectionScreen screen;
};

TEST(RecollectionLayout, ArrowMapWithTheDownRule) {
    struct Row { int32_t from, key, page, count, to; };
    // Columns are from, key, page, count and expected target; keys 37 to 40 are left, up, right
    // and down. Items 0 to 17 are cells, 18 to 20 the page tabs, 21 back, and -1 means no item
    // yet. Page 2 wraps at cell 7 even with only 40 scenes. With a count of 14, down from 9 finds
    // no scene 15 and lands on 9 + 12 = 21, the back button; from 10 the sum is 22, so it goes to
    // tab 18.
    const Row rows[] = {
        {-1, 37, 0, 40, 21}, {-1, 40, 0, 40, 0},
        {0, 37, 0, 40, 17}, {0, 37, 2, 40, 7}, {0, 38, 0, 40, 21}, {3, 38, 0, 40, 21},
        {7, 39, 2, 40, 0}, {7, 39, 0, 40, 8}, {8, 38, 0, 40, 2}, {17, 37, 0, 40, 16}, {17, 39, 0, 40, 0},
        {17, 38, 0, 40, 11}, {17, 40, 0, 40, 18}, {13, 40, 0, 40, 18},
        {18, 37, 0, 40, 20}, {20, 39, 0, 40, 18}, {19, 38, 0, 40, 12}, {19, 38, 2, 40, 6}, {19, 40, 0, 40, 0},
        {21, 37, 0, 40, 21}, {21, 39, 0, 40, 21}, {21, 38, 0, 40, 18}, {21, 40, 0, 40, 0},
        // Down: i + 6 when that scene exists, else i + 12; cells 2-7 of page 2 go to the tabs.
        {2, 40, 0, 40, 8}, {2, 40, 0, 6, 14}, {4, 40, 2, 40, 18}, {1, 40, 2, 44, 7}, {1, 40, 2, 40, 13},
        // Past back, where no item is, Down goes to the first tab.
        {11, 40, 0, 15, 18}, {10, 40, 0, 14, 18}, {9, 40, 0, 14, 21},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RecollectionScreen::KeyTarget(r.from, r.key, r.page, r.count), r.to)
            << r.from << " key " << r.key << " page " << r.page << " count " << r.count;
}

TEST_F(RecollectionTest, SetUpShowsTheFirstPageInSilence) {
    screen.Run();
    // Only the first page's thumbnails are loaded, and sound is cut after the transition.
    const std::vector<std::string> want = {"fade 1",       "load p_memory", "load p_metn01", "transition 20",
                                           "stop se",      "stop loop se",  "stop voice",    "stop music",
                                           "present"};
    EXPECT_EQ(scene.log, want);
    EXPECT_EQ(scene.input.hitRects[17].enabled, 1);
    EXPECT_EQ(scene.input.hitRects[21].enabled, 1);
    // Items end at 21, the back button.
    EXPECT_EQ(scene.input.hitRects[22].enabled, 0);
}

TEST_F(RecollectionTest, CaptionOnlyOverAnUnlockedScene) {
    scene.settings.sceneFlags[1] = 1;
    gallery.captionA[1] = "one@ntwo";
    Enter();
    HoverCell(1);
    EXPECT_EQ(Glyphs(), (std::vector<std::string>{"glyphs 0,0 one", "glyphs 0,20 two", "glyphs 0,40 second"}));
    EXPECT_EQ(Pixel(scene.back, 120 + 96 + 40, 135), 0x00C000u);  // lit thumbnail
    scene.log.clear();
    HoverCell(2);  // locked: its lit number, no caption
    EXPECT_TRUE(Glyphs().empty());
    // Scene 2 is shown as number 03: the tens digit is at x 140 within the cell grid, the units 20
    // further right.
    EXPECT_EQ(ReadDigit(scene.back, 140 + 192, 145, true), 0);
    EXPECT_EQ(ReadDigit(scene.back, 160 + 192, 145, true), 3);
    EXPECT_EQ(Pixel(scene.back, 120 + 96 + 40, 135), 0xC00000u);  // unlit thumbnail again (COLORREF 0x0000C0)
}

TEST_F(RecollectionTest, SceneStartRunsItsStepsInOrder) {
    struct Case { uint8_t track; std::string music; };
    // A stored track of 12 is played; 0 and 150 are not played and give a fade instead.
    const Case cases[] = {{12, "music 12"}, {0, "fade 1"}, {150, "fade 1"}};
    for (const Case& c : cases) {
        scene.current = kScreenRecollection;
        scene.settings.sceneFlags[20] = 1;
        scene.settings.sceneStartPositions[20] = 4321;
        // Fills the whole field, so reading the name must stop by itself at size - 1 characters,
        // as the expected log shows.
        std::memset(scene.settings.sceneBackgrounds[20], 'b', kSceneBackgroundNameSize);  // no terminator
        scene.settings.sceneBgmTracks[20] = c.track;
        screen.page = 1;
        Enter();
        // Cell 2 of page 1 is scene 18 + 2 = 20, the one prepared above.
        HoverCell(2);
        scene.log.clear();
        Step(1);
        // The whole list is compared, so order matters: for instance, the game screen is reset
        // before it gets mode 7, since a later reset could undo the mode.
        const std::vector<std::string> want = {
            "reset game", "save areas", "resume 4321", "clear background", "seek 4321",
            "background " + std::string(kSceneBackgroundNameSize - 1, 'b'), c.music, "clear history", "replay 1",
            "screen 2", "game reset", "game mode 7", "flag window", "present"};
        EXPECT_EQ(scene.log, want) << "track " << int(c.track);
        EXPECT_EQ(screen.state, RecollectionScreen::kStateSetUp);
        EXPECT_EQ(screen.work, nullptr);  // left: surfaces given back
        EXPECT_EQ(screen.page, 1);         // the menu comes back on this page
    }
}

TEST_F(RecollectionTest, LockedCellsPagesAndLeaving) {
    // The flag belongs to cell 14 of page 2 (36 + 14), which is clicked below and must start
    // nothing.
    scene.settings.sceneFlags[50] = 1;  // past the count of 40: stays locked
    Enter();
    screen.page = 2;
    screen.ShowPage();
    HoverCell(14);
    Step(1);
    EXPECT_EQ(scene.current, kScreenRecollection);
    EXPECT_EQ(Pixel(scene.back, 100, 250), kShortBand);
    EXPECT_EQ(ReadDigit(scene.back, 140 + 96 * 2, 145, false), 3);  // scene 39 on page 2, cell 2
    // Paging wraps both ways: this goes forward from page 2 to 0, and code 275 goes back from 0 to
    // 2.
    Step(34);
    EXPECT_EQ(screen.page, 0);
    EXPECT_EQ(Pixel(scene.back, 100, 250), kBase);
    Step(275);
    EXPECT_EQ(screen.page, 2);

    scene.source.x = 700;
    scene.source.y = 70;
    screen.Run();
    scene.log.clear();
    Step(1);
    EXPECT_EQ(scene.current, kScreenTitle);
    // The back button starts track 1 after the fade, whereas Esc, checked below, leaves with the
    // fade alone.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"screen 1", "fade 1", "music 1", "present"}));
    EXPECT_EQ(screen.work, nullptr);

    scene.current = kScreenRecollection;
    Enter();
    Step(27);
    EXPECT_EQ(scene.log, (std::vector<std::string>{"screen 1", "fade 1", "present"}));
}

}  // namespace

namespace {

// The captions take the message window's face as set-up finds it (the one it fell back
// to), not the settings' face that may not be installed.
TEST_F(RecollectionTest, CaptionFaceIsTheMessageWindowsAtSetUp) {
    std::strcpy(scene.settings.fontFace, "NotInstalled");
    scene.messageFace = "Fallback";
    Enter();
    EXPECT_EQ(screen.captionFont.face, "Fallback");
    scene.messageFace = "Later";
    // Unlocked so that the hover really draws a caption, the moment at which a face looked up late
    // would change.
    scene.settings.sceneFlags[0] = 1;
    HoverCell(0);
    EXPECT_EQ(screen.captionFont.face, "Fallback") << "taken at set-up";
}

}  // namespace
