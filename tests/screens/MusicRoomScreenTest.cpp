/*
 * Drives the music room against recorded calls and checks its key ring, playback, highlights,
 * marker timing and ways out. The fixture runs the set-up step on a painted sheet, copies the
 * room's work surface to the back buffer and empties the log, so a test starts from an idle room
 * with nothing logged. Tests send cursor moves and codes through Step and Click, then read the
 * room's fields, the ordered log or back-buffer pixels. Ground, highlights and marker have
 * different colours, so one pixel tells which of them was drawn there.
 */
#include "screens/MusicRoomScreen.h"

#include "ScreenFakes.h"

namespace {

constexpr uint32_t kGround = 0x00404040;
constexpr uint32_t kPlayingLit = 0x00C00000;
constexpr uint32_t kHoverLit = 0x0000C000;
constexpr uint32_t kBackLit = 0x000000C0;
constexpr uint32_t kStopLit = 0x00C0C000;
constexpr uint32_t kMarker = 0x00C000C0;

// "p_music" with each region a flat colour of its own and solid white masks.
void PaintMusicSheet(DrawingSurface* s) {
    s->Create(800, 1510);
    s->FillRect(0, nullptr);
    // Rectangles are left, top, right, bottom. The white strip from x 35 to 245 is six 35-pixel
    // cells, as many as markerFrame has values; all are solid, so the marker's colour doesn't
    // depend on the frame showing.
    const struct { Rect r; uint32_t c; } regions[] = {
        {{0, 0, 800, 600}, kGround},
        {{0, 600, 720, 1020}, kPlayingLit},
        {{0, 1020, 720, 1440}, kHoverLit},
        {{0, 1440, 720, 1475}, 0x00FFFFFF},
        {{720, 636, 796, 672}, kBackLit},
        {{720, 600, 796, 636}, kStopLit},
        {{0, 1475, 35, 1510}, kMarker},
        {{35, 1475, 245, 1510}, 0x00FFFFFF},
    };
    for (const auto& g : regions) s->FillRect(g.c, &g.r);
}

// Each channel within one step (a full mask gives s * 255 / 256).
bool Near(uint32_t a, uint32_t b) {
    // Example: 0xC0 is 192, and 192 * 255 / 256 gives 191, one step off. Bits 24 and up are not
    // compared.
    for (int sh = 0; sh < 24; sh += 8) {
        const int d = int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

struct MusicRoomTest : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        calls.images["p_music"] = PaintMusicSheet;
        calls.current = kScreenMusicRoom;
        // The painter must be registered and the current screen set before this, since this one
        // step loads the sheet and ends in the idle state.
        room.Run();  // set-up and layout
        ASSERT_EQ(room.state, MusicRoomScreen::kStateIdle);
        // The transition is recorded only: put the room on the back buffer as it would.
        calls.back->Blit(0, 0, room.work, nullptr);
        calls.log.clear();
    }
    void TearDown() override {
        room.Release();
        ScreenTest::TearDown();
    }
    // One step with a code pressed and let go again (key-up clears its repeat filter).
    void Step(InputCode code) {
        Key(code);
        room.Run();
        if (code != 0) calls.input.OnKey(code, 0);
    }
    // Hover a row (or button) with the cursor and click it.
    void Click(int32_t x, int32_t y) {
        // It takes two steps: the first lets the hover follow the cursor, the second delivers the
        // press to the item now hovered.
        MoveTo(x, y);
        Step(0);
        Step(kInputLeftButton);
    }
    // Rows start at y 117 and are 38 apart; the extra 10 lands inside the row. Row 9 is clicked at
    // y 469.
    void ClickRow(int32_t row) { Click(400, 117 + 38 * row + 10); }
    // The back buffer's pixel as a COLORREF, as the sheet's colours are written.
    uint32_t At(int32_t x, int32_t y) {
        const uint32_t p = Pixel(calls.back, x, y);
        // Swaps red and blue: a pixel of 0xC00000 comes back as 0x0000C0, which equals kBackLit.
        return ((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16);
    }
    uint32_t RowPixel(int32_t row) { return At(400, 117 + 38 * row + 10); }
    uint32_t MarkerPixel(int32_t row) { return At(30, 117 + 38 * row + 10); }

    MusicRoomScreen room;
};

TEST_F(MusicRoomTest, KeyRingOverThePlayableRowsAndBack) {
    // The ring is 1, 2, 4, 5, 6, 9, 12: the rows with a track, then the back button. Stop (13) can
    // be left by key but is never reached. Starting on a row outside the ring is defined too: down
    // from 3 stays at 3, and up from 8 gives 7.
    struct Row {
        int32_t from;
        bool down;
        int32_t to;
    } rows[] = {
        {1, true, 2},   {2, true, 4},   {4, true, 5},  {5, true, 6},   {6, true, 9},  {9, true, 12},
        {12, true, 1},  {12, false, 9}, {1, false, 12}, {4, false, 2},  {13, false, 9}, {13, true, 1},
        {-1, true, 12}, {-1, false, 12}, {3, false, 2}, {3, true, 3},   {0, false, 12}, {0, true, 0},
        {8, false, 7},  {11, true, 11},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MusicRoomScreen::NextKeyItem(r.from, r.down), r.to) << r.from << (r.down ? " down" : " up");
    room.keyItem = 13;
    Step(38);
    EXPECT_EQ(room.keyItem, 9);
    EXPECT_EQ(room.hovered, 9);
    EXPECT_TRUE(Near(RowPixel(9), kHoverLit));
}

TEST_F(MusicRoomTest, EnteringFadesThenSilencesAndLaysOutFourteenItems) {
    MusicRoomScreen fresh;
    calls.log.clear();
    fresh.Run();
    // The whole log is compared, so the order counts: the old music is stopped only after the
    // transition.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"fade 1", "load p_music", "transition 20", "stop music", "present"}) );
    fresh.Release();
    // Items 0 to 11 are the rows, 12 is back and 13 is stop. These checks follow Release, so they
    // also need it to leave the rectangles enabled.
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(calls.input.hitRects[i].enabled, 1) << i;
    EXPECT_EQ(calls.input.hitRects[14].enabled, 0);
    EXPECT_EQ(calls.input.hitRects[9].y, 117 + 38 * 9);
    EXPECT_EQ(calls.input.hitRects[12].x, 694);
    EXPECT_EQ(calls.input.hitRects[13].x, 584);
}

TEST_F(MusicRoomTest, RowsPlayTheirTracksLoopedAfterAFade) {
    // Indexed by row; 0 marks a row that plays nothing, and clicking it must not even fade the
    // current music.
    const int32_t tracks[12] = {0, 2, 3, 0, 5, 6, 7, 0, 0, 10, 0, 0};
    for (int32_t row = 0; row < 12; ++row) {
        calls.log.clear();
        ClickRow(row);
        if (tracks[row] == 0) {
            EXPECT_FALSE(calls.Has("fade 1")) << row;
            EXPECT_EQ(calls.Count("music " + std::to_string(tracks[row])), 0) << row;
            continue;
        }
        const auto fade = std::find(calls.log.begin(), calls.log.end(), "fade 1");
        ASSERT_NE(fade, calls.log.end()) << row;
        // The search starts at the fade, so a track started before it would not count.
        EXPECT_NE(std::find(fade, calls.log.end(), "music " + std::to_string(tracks[row])), calls.log.end()) << row;
        EXPECT_EQ(room.playingRow, row);
    }
}

TEST_F(MusicRoomTest, ChoosingThePlayingRowAgainDoesNotRestartIt) {
    ClickRow(9);
    calls.log.clear();
    // The cursor still rests on row 9, so the click and then Enter both choose the row that is
    // playing.
    Step(kInputLeftButton);
    Step(13);
    EXPECT_EQ(calls.Count("music 10"), 0);
    EXPECT_FALSE(calls.Has("fade 1"));
    EXPECT_EQ(room.playingRow, 9);
}

TEST_F(MusicRoomTest, StopClearsTheMarkerAndThePlayingHighlight) {
    ClickRow(9);
    MoveTo(10, 10);
    Step(0);  // off every item: the playing highlight stays alone
    EXPECT_TRUE(Near(RowPixel(9), kPlayingLit));
    EXPECT_TRUE(Near(MarkerPixel(9), kMarker));
    calls.log.clear();
    Click(600, 80);
    EXPECT_TRUE(calls.Has("fade 1"));
    EXPECT_EQ(room.playingRow, -1);
    // Buttons and bare ground are compared exactly, while row highlights and the marker go through
    // Near because masks blend them.
    EXPECT_EQ(At(600, 80), kStopLit);
    EXPECT_EQ(RowPixel(9), kGround);
    EXPECT_EQ(MarkerPixel(9), kGround);
}

TEST_F(MusicRoomTest, SwitchingRowsMovesTheMarker) {
    ClickRow(1);
    EXPECT_TRUE(Near(MarkerPixel(1), kMarker));
    ClickRow(4);
    EXPECT_EQ(MarkerPixel(1), kGround);
    EXPECT_TRUE(Near(MarkerPixel(4), kMarker));
    // Row 4 is both playing and under the cursor, and the hover colour wins.
    EXPECT_TRUE(Near(RowPixel(4), kHoverLit));
    EXPECT_TRUE(Near(At(60, 117 + 38 + 10), kGround)) << "old playing highlight";
}

TEST_F(MusicRoomTest, MarkerAdvancesOnceEverySixtyMillisecondsThroughSixFrames) {
    ClickRow(5);
    // The click's own step has already shown frame 0 and moved on to 1; the clock has not advanced
    // since, so the next change is due 60 ms later.
    EXPECT_EQ(room.markerFrame, 1);
    std::vector<int32_t> frames;
    for (int32_t ms = 1; ms <= 60 * 7; ++ms) {
        calls.source.now += 1;
        Step(0);
        // Checks the last millisecond before each change: at 59 the frame is still 1, and at 419
        // it is (1 + 6) % 6 = 1 again.
        if (ms % 60 == 59) {
            EXPECT_EQ(room.markerFrame, int32_t(1 + ms / 60) % 6) << ms;
        }
        if (ms % 60 == 0) frames.push_back(room.markerFrame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{2, 3, 4, 5, 0, 1, 2}));
}

TEST_F(MusicRoomTest, EscStopsTheMusicButTheBackButtonDoesNot) {
    ClickRow(2);
    calls.log.clear();
    Step(27);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"screen 1", "stop music", "present"}));
    EXPECT_EQ(room.work, nullptr) << "surfaces go when the room is left";

    calls.current = kScreenMusicRoom;
    // Leaving gave the surfaces back, so the room is reset and set up again before the second way
    // out is tried.
    room.Reset();
    room.Run();
    ClickRow(2);
    calls.log.clear();
    Click(700, 80);
    EXPECT_TRUE(calls.Has("screen 1"));
    EXPECT_FALSE(calls.Has("stop music"));
    EXPECT_FALSE(calls.Has("fade 1"));
    EXPECT_EQ(room.sheet, nullptr);
}

TEST_F(MusicRoomTest, HoverLightsPlayableRowsAndButtonsOnly) {
    MoveTo(700, 80);
    Step(0);
    EXPECT_EQ(At(700, 80), kBackLit);
    MoveTo(400, 117 + 38 * 3 + 10);  // a row that plays nothing
    Step(0);
    // The row counts as hovered although no highlight is drawn for it.
    EXPECT_EQ(room.hovered, 3);
    EXPECT_EQ(RowPixel(3), kGround);
    EXPECT_EQ(At(700, 80), kGround);
}

TEST_F(MusicRoomTest, WithoutItsSheetTheRoomStillRuns) {
    calls.images.clear();
    // A new screen is needed because the fixture's room loaded its sheet before the images were
    // cleared. Row 1 must still play track 2.
    MusicRoomScreen bare;
    bare.Run();
    MoveTo(400, 117 + 38 + 10);
    bare.Run();
    Key(kInputLeftButton);
    bare.Run();
    EXPECT_TRUE(calls.Has("music 2"));
    bare.Release();
}

}  // namespace
