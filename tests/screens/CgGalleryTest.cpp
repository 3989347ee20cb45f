#include "screens/CgGalleryScreen.h"

#include "CgGalleryTestFakes.h"
#include "script/DefineData.h"

namespace {

constexpr uint32_t kBase = 0x202020;
constexpr uint32_t kShortBand = 0x505050;

// "p_cg" with each region in a flat colour of its own.
void PaintGallerySheet(DrawingSurface* s) {
    s->Create(800, 1087);
    s->FillRect(0, nullptr);
    const struct { Rect r; uint32_t c; } regions[] = {
        {{0, 0, 800, 600}, kBase},
        {{0, 697, 800, 1087}, kShortBand},
        {{0, 600, 20, 631}, 0x00C000},     // digit colour
        {{192, 631, 224, 663}, 0xFFFFFF},  // tab mask
        {{224, 631, 304, 691}, 0x808080},  // cell highlight
        {{558, 631, 634, 667}, 0xA00000},  // back button
        {{634, 631, 710, 667}, 0xFFFFFF},  // its mask
    };
    for (const auto& g : regions) s->FillRect(g.c, &g.r);
    for (int32_t t = 0; t < 6; ++t) {
        const Rect tab{32 * t, 631, 32 * t + 32, 663};
        s->FillRect(0x0000A0 + 0x10 * uint32_t(t), &tab);
    }
    PaintDigitMasks(s);
}

// Thumbnail of page p, cell i, as filled (COLORREF 0x00BBGGRR): red p + 1, green i,
// blue 0x80 (lit 0xF0).
uint32_t Thumb(int32_t p, int32_t i, bool lit) { return uint32_t(lit ? 0xF0 : 0x80) << 16 | uint32_t(i) << 8 | uint32_t(p + 1); }
// The same colour as a pixel reads back (0x00RRGGBB).
uint32_t AsPixel(uint32_t colorref) {
    return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

struct GalleryTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        SetGalleryCalls(&gallery);
        calls.images["p_cg"] = PaintGallerySheet;
        for (int32_t p = 0; p < 6; ++p)
            calls.images[gallery::PageSheetName("p_cgtn", p)] = [p](DrawingSurface* s) {
                s->Create(480, 660);
                for (int32_t i = 0; i < 30; ++i)
                    for (int32_t lit = 0; lit < 2; ++lit) {
                        const Rect r{80 * (i % 6), 60 * (i / 6) + 300 * lit, 80 * (i % 6) + 80,
                                     60 * (i / 6) + 60 + 300 * lit};
                        s->FillRect(Thumb(p, i, lit), &r);
                    }
            };
        calls.current = kScreenCgGallery;
        gallery.cgCount = 154;
        baseline = presenter.GetSurfaceCount();
    }
    void TearDown() override {
        screen.Release();
        SetGalleryCalls(nullptr);
        ScreenTest::TearDown();
    }
    void Seen(std::initializer_list<int32_t> list) {
        for (int32_t n : list) calls.settings.cgSeenFlags[n] = 1;
    }
    void Enter() {
        screen.Run();
        ASSERT_EQ(screen.state, CgGalleryScreen::kStateIdle);
        calls.log.clear();
    }
    void Step(InputCode code) {
        Key(code);
        screen.Run();
    }
    void HoverCell(int32_t i) {
        MoveTo(117 + 96 * (i % 6) + 40, 127 + 76 * (i / 6) + 30);
        screen.Run();
    }
    uint32_t CellPixel(int32_t i) { return Pixel(calls.back, 120 + 96 * (i % 6) + 40, 130 + 76 * (i / 6) + 5); }
    int32_t Digit(int32_t i, int32_t x, bool lit = false) {
        return ReadDigit(calls.back, x + 96 * (i % 6), 145 + 76 * (i / 6), lit);
    }

    FakeGalleryCalls gallery{calls};
    CgGalleryScreen screen;
    int32_t baseline = 0;
};

TEST(CgGalleryLayout, ArrowMapAndItemRectangles) {
    struct Row { int32_t from, key; bool shortPage; int32_t to; };
    const Row rows[] = {
        {-1, 37, false, 43}, {-1, 39, false, 0}, {-1, 38, false, 0}, {-1, 40, false, 0},
        {0, 37, false, 29}, {0, 37, true, 3}, {0, 39, false, 1}, {0, 38, false, 43}, {0, 40, false, 6},
        {0, 40, true, 30}, {3, 39, false, 4}, {3, 39, true, 0}, {2, 40, true, 30}, {2, 40, false, 8},
        {5, 38, false, 43}, {5, 40, false, 11}, {10, 38, false, 4}, {23, 40, false, 29},
        {24, 40, false, 30}, {28, 39, false, 29}, {29, 39, false, 0}, {29, 38, false, 23}, {29, 40, false, 30},
        {30, 37, false, 35}, {30, 39, false, 31}, {33, 37, false, 32}, {35, 39, false, 30},
        {32, 38, false, 24}, {32, 38, true, 0}, {34, 40, false, 43},
        // Left from back goes to the last tab, not to the unused indexes before it.
        {43, 37, false, 35}, {43, 39, false, 0}, {43, 38, false, 30}, {43, 40, false, 0},
        {40, 39, false, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CgGalleryScreen::KeyTarget(r.from, r.key, r.shortPage), r.to) << r.from << " key " << r.key;

    const HitRect cell8 = CgGalleryScreen::ItemRect(8);
    EXPECT_EQ(cell8.x, 117 + 96 * 2);
    EXPECT_EQ(cell8.y, 127 + 76);
    EXPECT_EQ(CgGalleryScreen::ItemRect(33).x, 179 + 120);
    EXPECT_EQ(CgGalleryScreen::ItemRect(43).x, 694);
    EXPECT_EQ(CgGalleryScreen::ItemRect(40).enabled, 0);
    EXPECT_EQ(gallery::PageSheetName("p_cgtn", 0), "p_cgtn01");
    EXPECT_EQ(gallery::PageSheetName("p_metn", 11), "p_metn12");
}

TEST_F(GalleryTest, SetUpFadesShowsThePageAndFallsSilent) {
    screen.Run();
    const std::vector<std::string> want = {"fade 1", "load p_cg", "load p_cgtn01", "transition 20", "stop music",
                                           "present"};
    EXPECT_EQ(calls.log, want);
    EXPECT_EQ(screen.state, CgGalleryScreen::kStateIdle);
    EXPECT_EQ(calls.input.hitRects[0].enabled, 1);
    EXPECT_EQ(calls.input.hitRects[35].enabled, 1);
    EXPECT_EQ(calls.input.hitRects[43].enabled, 1);
    EXPECT_EQ(calls.input.hitRects[36].enabled, 0);
}

TEST_F(GalleryTest, GridShowsThumbnailsAndNumbers) {
    Seen({0, 31, 160});
    Enter();
    Step(40);  // keyboard to cell 0: a redraw
    EXPECT_EQ(CellPixel(0), AsPixel(Thumb(0, 0, true)));
    EXPECT_EQ(CellPixel(1), kBase);  // unseen: only its number
    // Picture 7 unseen: "07" at x 140 and 160 of its column.
    EXPECT_EQ(Digit(6, 140), 0);
    EXPECT_EQ(Digit(6, 160), 7);

    screen.page = 4;
    screen.ShowPage();
    Step(39);  // cell 1
    // Cell 2 of page 4 is picture 123: three digits at 130, 150, 170.
    EXPECT_EQ(Digit(2, 130), 1);
    EXPECT_EQ(Digit(2, 150), 2);
    EXPECT_EQ(Digit(2, 170), 3);
    // Cell 1 is hovered: its number in the lit masks.
    EXPECT_EQ(Digit(1, 130, true), 1);
    EXPECT_EQ(Digit(1, 170, true), 2);

    // Page 5: its own band, pictures 151-154 and nothing past the count, even when flagged.
    Step(34);
    ASSERT_EQ(screen.page, 5);
    EXPECT_TRUE(calls.Has("load p_cgtn06"));
    EXPECT_EQ(Digit(3, 140), 5);
    EXPECT_EQ(Digit(3, 160), 4);
    EXPECT_EQ(Digit(4, 160), -1);
    EXPECT_EQ(CellPixel(10), kShortBand);  // picture 160 is past the count
    EXPECT_EQ(Pixel(calls.back, 100, 300), kShortBand);
}

TEST_F(GalleryTest, PagesWrapBothWays) {
    Enter();
    Step(33);
    EXPECT_EQ(screen.page, 5);
    Step(276);
    EXPECT_EQ(screen.page, 0);
    EXPECT_EQ(Pixel(calls.back, 100, 300), kBase);
    Step(275);
    EXPECT_EQ(screen.page, 5);
    // With two pages a tab past the last page is brought into range.
    gallery.cgCount = 40;
    MoveTo(179 + 40 * 3 + 5, 540);
    screen.Run();
    Step(1);
    EXPECT_EQ(screen.page, 1);
    EXPECT_TRUE(calls.Has("load p_cgtn02"));
    EXPECT_FALSE(calls.Has("load p_cgtn04"));
}

TEST(CgGallerySeenSearch, NextAndPreviousWrap) {
    struct Row { std::vector<int32_t> seen; int32_t viewer, next, prev; };
    const Row rows[] = {
        {{3, 5, 9}, 5, 9, 3},
        {{3, 5, 9}, 9, 3, 5},  // Right on the last wraps to the first
        {{3, 5, 9}, 3, 5, 9},  // Left on the first wraps to the last
        {{7}, 7, 7, 7},
        {{7, 8}, 7, 8, 8},     // the picture just after the current one is found by the wrap
        {{0, 153}, 153, 0, 0},
    };
    for (const Row& r : rows) {
        RecordingCalls calls;
        FakeGalleryCalls gallery{calls};
        gallery.cgCount = 154;
        for (int32_t n : r.seen) calls.settings.cgSeenFlags[n] = 1;
        SetScreenCalls(&calls);
        SetGalleryCalls(&gallery);
        CgGalleryScreen s;
        s.viewerCg = r.viewer;
        s.NextSeenCg();
        EXPECT_EQ(s.viewerCg, r.next) << "next from " << r.viewer;
        s.viewerCg = r.viewer;
        s.PreviousSeenCg();
        EXPECT_EQ(s.viewerCg, r.prev) << "previous from " << r.viewer;
        SetGalleryCalls(nullptr);
        SetScreenCalls(nullptr);
    }
}

TEST_F(GalleryTest, ViewerOpensStepsAndReturnsToThePage) {
    Seen({2, 40, 70});
    Enter();
    screen.page = 1;
    screen.ShowPage();
    HoverCell(11);  // picture 41 is unseen: nothing happens
    Step(1);
    EXPECT_EQ(screen.state, CgGalleryScreen::kStateIdle);
    HoverCell(10);
    Step(1);
    EXPECT_EQ(screen.state, CgGalleryScreen::kStateOpenViewer);
    EXPECT_EQ(calls.input.hitRects[10].enabled, 0);
    calls.log.clear();
    screen.Run();
    const std::vector<std::string> open = {"env reset", "load cg40", "transition 20", "anime cg40", "present"};
    EXPECT_EQ(calls.log, open);
    EXPECT_EQ(screen.state, CgGalleryScreen::kStateViewer);

    calls.log.clear();
    screen.Run();  // a plain viewer step: the effect only when one runs
    EXPECT_EQ(calls.log, (std::vector<std::string>{"draw anime", "present"}));
    gallery.envActive = 1;
    calls.log.clear();
    screen.Run();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"env update", "env draw", "draw anime", "present"}));

    Step(39);
    EXPECT_EQ(screen.viewerCg, 70);
    screen.Run();
    // One wheel code moves one picture: the step consumes it.
    Step(kInputWheelUp);
    EXPECT_EQ(screen.viewerCg, 40);
    screen.Run();
    screen.Run();
    EXPECT_EQ(screen.viewerCg, 40);
    screen.Run();
    Step(39);
    screen.Run();
    EXPECT_EQ(screen.viewerCg, 70);

    calls.log.clear();
    Step(27);
    EXPECT_EQ(screen.state, CgGalleryScreen::kStateBackFromViewer);
    EXPECT_EQ(screen.page, 2);
    EXPECT_TRUE(calls.Has("stop anime"));
    screen.Run();
    EXPECT_TRUE(calls.Has("transition 10"));
    EXPECT_TRUE(calls.Has("load p_cgtn03"));
    EXPECT_FALSE(calls.Has("stop music"));
    EXPECT_EQ(screen.state, CgGalleryScreen::kStateIdle);
    EXPECT_EQ(calls.input.hitRects[10].enabled, 1);
}

TEST_F(GalleryTest, LeavingReleasesSurfacesAndSetsTheMusic) {
    Enter();
    EXPECT_GT(presenter.GetSurfaceCount(), baseline);
    Step(27);
    EXPECT_EQ(calls.current, kScreenTitle);
    EXPECT_TRUE(calls.Has("fade 1"));
    EXPECT_FALSE(calls.Has("music 1"));
    EXPECT_EQ(presenter.GetSurfaceCount(), baseline);
    EXPECT_EQ(screen.work, nullptr);
    screen.page = 3;

    // The next visit builds the surfaces again and keeps the page.
    calls.current = kScreenCgGallery;
    Enter();
    EXPECT_EQ(screen.page, 3);
    EXPECT_NE(screen.work, nullptr);
    MoveTo(700, 70);
    screen.Run();
    EXPECT_EQ(screen.hovered, CgGalleryScreen::kBack);
    EXPECT_NE(Pixel(calls.back, 700, 70), kBase);  // the lit back button
    calls.log.clear();
    Step(1);
    EXPECT_EQ(calls.current, kScreenTitle);
    EXPECT_TRUE(calls.Has("music 1"));
    EXPECT_FALSE(calls.Has("fade 1"));
    EXPECT_EQ(presenter.GetSurfaceCount(), baseline);
}

// A visit that starts on the short page, or returns to it from the viewer, keeps its band.
TEST_F(GalleryTest, ShortPageKeepsItsBandAfterEveryReset) {
    Seen({151});
    screen.page = 5;
    Enter();
    Step(40);
    EXPECT_EQ(Pixel(calls.back, 100, 300), kShortBand);
    HoverCell(1);
    Step(1);
    screen.Run();
    ASSERT_EQ(screen.state, CgGalleryScreen::kStateViewer);
    Step(27);
    screen.Run();
    ASSERT_EQ(screen.state, CgGalleryScreen::kStateIdle);
    Step(39);
    EXPECT_EQ(Pixel(calls.back, 100, 300), kShortBand);
}

TEST_F(GalleryTest, MissingThumbnailSheetLeavesSeenCellsEmpty) {
    Seen({0});
    calls.images.erase("p_cgtn01");
    Enter();
    Step(40);
    EXPECT_EQ(CellPixel(0), kBase);
    EXPECT_EQ(Digit(0, 160), -1);
}

}  // namespace

namespace {

// The game's binding reads the definition tables within their bounds.
TEST(GalleryGameBinding, DefinitionTablesStayInBounds) {
    GalleryCalls game;
    const int savedCg = g_DefineData.cgCount, savedCaptions = g_DefineData.captionCount;
    const std::string savedName = g_DefineData.cgNames[3];
    const MemoryTextPair savedPair = g_DefineData.captions[99];

    g_DefineData.cgCount = 700;
    g_DefineData.cgNames[3] = "ev03";
    EXPECT_EQ(game.CgCount(), 600);
    EXPECT_EQ(game.CgName(3), "ev03");
    EXPECT_EQ(game.CgName(-1), "");
    EXPECT_EQ(game.CgName(600), "");
    g_DefineData.cgCount = 2;
    EXPECT_EQ(game.CgName(3), "");  // declared past the count

    g_DefineData.captionCount = 120;
    std::memset(g_DefineData.captions[99].a, 'x', sizeof g_DefineData.captions[99].a);  // no terminator
    std::memcpy(g_DefineData.captions[99].b, "end", 4);
    EXPECT_EQ(game.SceneCount(), 120);
    EXPECT_EQ(game.SceneCaption(99, 0), std::string(400, 'x'));
    EXPECT_EQ(game.SceneCaption(99, 1), "end");
    EXPECT_EQ(game.SceneCaption(100, 0), "");

    g_DefineData.cgCount = savedCg;
    g_DefineData.captionCount = savedCaptions;
    g_DefineData.cgNames[3] = savedName;
    g_DefineData.captions[99] = savedPair;
}

}  // namespace
