/*
 * Checks the message window's frame, buttons and backlog screen pixel by pixel against synthetic
 * artwork. One fixture starts the presenter, initialises the window and paints the frame sheet; a
 * second adds a log sheet whose colours tell where a pixel came from. Messages must be pushed
 * before OpenBacklog, which counts them. Entry 0 is the newest, and the screen shows three entries
 * from the current position on, the lowest index at the bottom.
 */
#include <algorithm>
#include <initializer_list>

#include "MessageTestSupport.h"

namespace {

class FrameTest : public MessageSurfaceTest {
protected:
    // The order matters: the presenter runs before Init creates the window's surfaces, and the
    // sheet can be filled once its surface exists. Init reports success with 1, Create with 0.
    void SetUp() override {
        MessageSurfaceTest::SetUp();
        StartPresenter();
        ASSERT_EQ(window->Init(), 1);
        // A synthetic "p_message": frame colour, a mask ramp under it, two button cells
        // and eight full masks.
        sheet = window->surfaces[MessageWindow::kFrame0];
        ASSERT_EQ(sheet->Create(800, 300), 0);
        sheet->FillRect(0x0000ff, nullptr);  // red frame
        for (int32_t x = 0; x < 800; ++x) {
            // The ramp runs from 0 at the left edge to 255 at x = 799; x = 400 gives 102000 / 799
            // = 127.
            const uint32_t m = uint32_t(x * 255 / 799);
            const Rect column{x, 142, x + 1, 284};
            sheet->FillRect(m * 0x010101u, &column);
        }
        const Rect normal{0, 284, 69, 297}, lit{69, 284, 138, 297}, masks{138, 284, 138 + 69 * 8, 297};
        sheet->FillRect(0x00ff00, &normal);
        sheet->FillRect(0xff0000, &lit);
        sheet->FillRect(0xffffff, &masks);
    }
    DrawingSurface* sheet = nullptr;
};

} // namespace

TEST_F(FrameTest, ComposeFrameBlendsThroughTheMaskAndHideRestoresTheCapture) {
    DrawingSurface* stage = MakeSurface(800, 600);
    stage->FillRect(0x202020, nullptr);
    const Rect mark{0, 458, 10, 468};
    stage->FillRect(0x00ffff, &mark);
    ASSERT_EQ(window->CaptureBackground(stage), 1);
    EXPECT_EQ(window->CaptureBackground(nullptr), 0);
    DrawingSurface* composed = window->surfaces[MessageWindow::kComposed];
    for (int32_t x : {20, 400, 799}) {
        const uint32_t m = uint32_t(x * 255 / 799);
        // Follows the blend exactly, with a shift by 8 in place of a division by 255. At x = 400,
        // m is 127, so red is (32 * 128 + 255 * 127) >> 8 = 142 and green is 4096 >> 8 = 16.
        const uint32_t r = (0x20 * (255 - m) + 0xff * m) >> 8, g = (0x20 * (255 - m)) >> 8;
        EXPECT_EQ(Pixel32(composed, x, 50) & 0xFFFFFF, r << 16 | g << 8 | g) << x;
    }
    window->SetFrameStyle(5);
    window->SetFrameStyle(-1);
    EXPECT_EQ(window->frameStyle, 0);
    window->SetFrameStyle(2);  // a style without an image: the stage alone
    ASSERT_EQ(window->CaptureBackground(stage), 1);
    EXPECT_EQ(Pixel32(composed, 400, 50) & 0xFFFFFF, 0x202020u);

    // Black sets the restored pixels apart: row 457, just above the window's strip, must stay
    // black, while rows 458 to 599 get the captured stage back.
    backBuffer->FillRect(0x000000, nullptr);
    window->ToggleVisible(backBuffer);
    EXPECT_EQ(window->visible, 0);
    EXPECT_EQ(Pixel32(backBuffer, 5, 460) & 0xFFFFFF, 0xffff00u);
    EXPECT_EQ(Pixel32(backBuffer, 500, 599) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(Pixel32(backBuffer, 500, 457) & 0xFFFFFF, 0u);
    backBuffer->FillRect(0x000000, nullptr);
    window->ToggleVisible(backBuffer);
    EXPECT_EQ(window->visible, 1);
    EXPECT_EQ(Pixel32(backBuffer, 500, 599) & 0xFFFFFF, 0u);  // showing draws nothing
}

// Open choices keep hovered buttons 3 and 4 dark but not 6. The automatic light turns on button 5
// in addition to a hovered button 2, and -1 or 8 selects no button.
TEST_F(FrameTest, ButtonPanelLightsTable) {
    struct Case {
        int32_t hover;
        int32_t choicesOpen;
        uint8_t autoLight;
        const char* lit;  // per button
    } cases[] = {
        {-1, 0, 0, "00000000"}, {0, 0, 0, "10000000"}, {7, 0, 0, "00000001"}, {4, 1, 0, "00000000"},
        {6, 1, 0, "00000010"},  {2, 0, 1, "00100100"}, {5, 0, 1, "00000100"}, {8, 0, 0, "00000000"},
        {3, 1, 1, "00000100"},
    };
    for (const Case& c : cases) {
        host.selectOpen = c.choicesOpen;
        backBuffer->FillRect(0, nullptr);
        window->DrawButtonPanel(backBuffer, c.hover, -1, -1, c.autoLight);
        std::string lit;
        for (int32_t i = 0; i < 8; ++i) {
            // Samples a point inside button i; the buttons stand 15 pixels apart from y 464. A
            // full mask gives 255 * 255 >> 8 = 254, hence 0xfe and not 0xff.
            const uint32_t p = Pixel32(backBuffer, 713 + 30, 464 + 15 * i + 6) & 0xFFFFFF;
            EXPECT_TRUE(p == 0x0000fe || p == 0x00fe00) << c.hover << " " << i << " " << std::hex << p;
            lit += p == 0x0000fe ? '1' : '0';
        }
        EXPECT_EQ(lit, c.lit) << c.hover << " open " << c.choicesOpen << " auto " << int(c.autoLight);
    }
    window->ToggleVisible(backBuffer);
    backBuffer->FillRect(0, nullptr);
    window->DrawButtonPanel(backBuffer, 0, -1, -1, 0);
    EXPECT_EQ(Pixel32(backBuffer, 743, 470) & 0xFFFFFF, 0u);  // hidden: nothing
}

// Height is 480 / (count - 2), and top is 60 plus the truncated product of height and count - 3 -
// position. Count 10 at position 0 gives 480 / 8 = 60 and 60 + 60 * 7 = 480. For count 24 at
// position 10 the exact product would be 240, but the double falls just below it, so the top is
// 299 and not 300.
TEST(BacklogGeometry, ThumbTable) {
    struct Case {
        int32_t count, position;
        double height;
        int32_t top;
    } cases[] = {{10, 0, 60, 480}, {10, 7, 60, 60}, {24, 10, 480.0 / 22, 299}, {3, 0, 480, 60}, {61, 0, 480.0 / 59, 60 + 471}};
    for (const Case& c : cases) {
        double h = 0;
        int32_t top = 0;
        MessageWindow::BacklogThumb(c.count, c.position, &h, &top);
        EXPECT_DOUBLE_EQ(h, c.height) << c.count << "," << c.position;
        EXPECT_EQ(top, c.top) << c.count << "," << c.position;
    }
}

// The reverse of the thumb position: the truncated (y - 60) / height is taken from count - 3.
// Count 10 with y 300 gives 7 - 240 / 60 = 3, and count 27 with y 348 gives 24 - 288 / 19.2 = 9.
// Points above the track give the oldest page, points below it the newest.
TEST(BacklogGeometry, DragTable) {
    struct Case {
        int32_t count, y, position;
    } cases[] = {{10, 0, 7}, {10, 60, 7}, {10, 539, 0}, {10, 600, 0}, {10, 300, 3}, {27, 348, 9}, {3, 300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MessageWindow::BacklogDragPosition(c.count, c.y), c.position) << c.count << "," << c.y;
}

// After the pushes t4 is entry 0 and t0 is entry 4; "old" lies behind the empty entry and is not
// counted. Hit rectangle 4 is the scrollbar, 5 to 7 are the rows from the bottom up, and 8 is the
// close button.
TEST_F(FrameTest, BacklogCountScrollVoicesAndRectangles) {
    window->PushMessage(nullptr, nullptr, "old", nullptr);
    window->PushMessage(nullptr, nullptr, "", nullptr);  // all empty: the count stops here
    for (int i = 0; i < 5; ++i)
        window->PushMessage(i % 2 ? "vo" : nullptr, "sp", ("t" + std::to_string(i)).c_str(), nullptr);
    host.hitRects[30].enabled = 1;
    window->OpenBacklog();
    EXPECT_EQ(window->backlogCount, 5);
    EXPECT_EQ(window->backlogPosition, 0);
    EXPECT_EQ(host.hitRects[30].enabled, 0);
    const HitRect& bar = host.hitRects[4];
    EXPECT_EQ(bar.x, 757);
    EXPECT_EQ(bar.y, 60);
    EXPECT_EQ(bar.width, 32);
    EXPECT_EQ(bar.height, 480);
    EXPECT_EQ(bar.enabled, 1);
    EXPECT_EQ(host.hitRects[6].y, 250);
    EXPECT_EQ(host.hitRects[7].enabled, 1);

    for (int i = 0; i < 5; ++i) window->ScrollBacklogBack();
    EXPECT_EQ(window->backlogPosition, 2);  // stops at count - 3

    // Rows: position 2 shows entries 2, 3 and 4; entry 3 has the voice ("t1").
    window->PlayBacklogVoice(5);
    // Number 6 is the middle row with the voiced entry. The rows 5 and 7 have no voice and 8 is no
    // row, so one voice is played in all.
    window->PlayBacklogVoice(6);
    window->PlayBacklogVoice(7);
    window->PlayBacklogVoice(8);
    EXPECT_EQ(host.voices, std::vector<std::string>{"vo"});

    host.cursorY = 0;
    host.calls.clear();
    window->DragBacklogScrollbar();
    EXPECT_EQ(window->backlogPosition, 2);
    host.cursorY = 560;
    window->DragBacklogScrollbar();
    EXPECT_EQ(window->backlogPosition, 0);
    // The backlog never changes the screen's mode or the wait icon.
    for (const std::string& c : host.calls) EXPECT_EQ(c.rfind("wait", 0), 0u) << c;
    window->ResetTextRect();
    EXPECT_EQ(window->textRect.left, 30);
    EXPECT_EQ(window->textRect.bottom, 590);
}

namespace {

// A synthetic "p_message_log": a track, thumb columns whose pixels name their row, a
// yellow voice icon with a half mask (normal) and a full one (lit), and a close button.
class BacklogPageTest : public FrameTest {
protected:
    static constexpr uint32_t kTrack = 0x000040;
    static constexpr uint32_t kIcon = 0xf0f000;
    static constexpr uint32_t kClose = 0x00c0ff;
    // The row number sits in the low bits, so a thumb pixel tells which line of the column it was
    // copied from. Rows up to 479 stay below the 0x100000 marker.
    static uint32_t Normal(int32_t row) { return 0x100000u | uint32_t(row); }
    static uint32_t Lit(int32_t row) { return 0x200000u | uint32_t(row); }

    // FillRect takes a COLORREF (0x00BBGGRR); the checks read 0x00RRGGBB pixels.
    static uint32_t Ref(uint32_t rgb) { return (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff); }
    // FrameTest::SetUp goes first because its Init creates the log sheet's surface. The back
    // buffer must be filled before OpenBacklog, which derives the page from it: 0x40 * 0x88 >> 8 =
    // 0x22.
    void SetUp() override {
        FrameTest::SetUp();
        DrawingSurface* log = window->surfaces[MessageWindow::kLogSheet];
        ASSERT_EQ(log->Create(410, 1280), 0);
        log->FillRect(0, nullptr);
        const Rect track{0, 0, 32, 480}, icon{96, 0, 118, 22}, normalMask{96, 22, 118, 44}, litMask{96, 44, 118, 66};
        log->FillRect(Ref(kTrack), &track);
        for (int32_t r = 0; r < 480; ++r) {
            const Rect normal{32, r, 64, r + 1}, lit{64, r, 96, r + 1};
            log->FillRect(Ref(Normal(r)), &normal);
            log->FillRect(Ref(Lit(r)), &lit);
        }
        log->FillRect(Ref(kIcon), &icon);
        log->FillRect(0x808080, &normalMask);
        log->FillRect(0xffffff, &litMask);
        const Rect close{226, 872, 408, 906}, closeMask{226, 1246, 408, 1280};
        log->FillRect(Ref(kClose), &close);
        log->FillRect(0xffffff, &closeMask);
        backBuffer->FillRect(0x404040, nullptr);
    }
    // Entry e holds (e % 3) + 1 letters, and a voice when it is listed.
    void Push(int32_t count, std::initializer_list<int32_t> voiced) {
        // Pushing from the highest index down makes i the entry's final index, since each push
        // moves the older entries up by one.
        for (int32_t i = count - 1; i >= 0; --i) {
            const bool voice = std::find(voiced.begin(), voiced.end(), i) != voiced.end();
            window->PushMessage(voice ? "vo" : nullptr, nullptr, std::string(size_t(i % 3 + 1), 'W').c_str(), nullptr);
        }
        window->OpenBacklog();
        ASSERT_EQ(window->backlogCount, count);
    }
    uint32_t At(int32_t x, int32_t y) { return Pixel32(backBuffer, x, y) & 0xFFFFFF; }
    uint32_t Page(int32_t x, int32_t y) { return Pixel32(window->surfaces[MessageWindow::kLogPage], x, y) & 0xFFFFFF; }
    // The right end of what is drawn over the page in rows y0..y1 (0: nothing).
    int32_t InkEnd(int32_t y0, int32_t y1) {
        int32_t end = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 20; x < 150; ++x)
                if (At(x, y) != Page(x, y)) end = std::max(end, x + 1);
        return end;
    }
    // Blends each channel by itself: 0xf0 over 0x22 with mask 0x80 is (34 * 127 + 240 * 128) >> 8
    // = 136. Even mask 0xff loses a step and turns 240 into 239.
    static uint32_t Masked(uint32_t d, uint32_t s, uint32_t m) {
        uint32_t out = 0;
        for (int32_t c = 0; c < 24; c += 8)
            out |= ((((d >> c) & 0xff) * (255 - m) + ((s >> c) & 0xff) * m) >> 8) << c;
        return out;
    }
    // The voice icon of row k through the normal (0x80) or lit (0xff) mask.
    uint32_t Icon(int32_t k, uint32_t m) { return Masked(Page(170, 411 - 150 * k), kIcon, m); }
    uint32_t IconPixel(int32_t k) { return At(170, 411 - 150 * k); }
};

TEST_F(BacklogPageTest, RowsThumbAndVoiceIconsOfAFullHistory) {
    Push(10, {1, 7});
    EXPECT_EQ(Page(400, 300), 0x222222u);  // the scene multiplied by 0x88
    window->DrawBacklogPage(0);
    EXPECT_EQ(At(600, 300), 0x222222u);
    // Position 0: entries 0, 1, 2 (1, 2 and 3 letters) at y 400, 250 and 100; nothing
    // between the rows.
    const int32_t row0 = InkEnd(400, 422), row1 = InkEnd(250, 272), row2 = InkEnd(100, 122);
    EXPECT_GT(row0, 20);
    EXPECT_GT(row1, row0);
    EXPECT_GT(row2, row1);
    EXPECT_EQ(InkEnd(425, 448), 0);
    EXPECT_EQ(InkEnd(275, 398), 0);
    EXPECT_EQ(InkEnd(50, 98), 0);
    EXPECT_EQ(IconPixel(1), Icon(1, 0x80));
    EXPECT_EQ(IconPixel(0), Page(170, 411));
    EXPECT_EQ(IconPixel(2), Page(170, 111));
    // Count 10: a thumb of 60 rows (column rows 210..269), at y 480 for the newest page.
    EXPECT_EQ(At(760, 479), kTrack);
    EXPECT_EQ(At(760, 480), Normal(210));
    EXPECT_EQ(At(788, 539), Normal(269));
    window->DrawBacklogPage(1);  // dragging: the lit column
    EXPECT_EQ(At(760, 480), Lit(210));

    for (int i = 0; i < 9; ++i) window->ScrollBacklogBack();
    ASSERT_EQ(window->backlogPosition, 7);
    window->DrawBacklogPage(0);
    // Entries 7, 8, 9 (2, 3 and 1 letters); the voice is now in the bottom row.
    EXPECT_GT(InkEnd(250, 272), InkEnd(400, 422));
    EXPECT_GT(InkEnd(400, 422), InkEnd(100, 122));
    EXPECT_EQ(IconPixel(0), Icon(0, 0x80));
    EXPECT_EQ(IconPixel(1), Page(170, 261));
    EXPECT_EQ(At(760, 60), Normal(210));
    EXPECT_EQ(At(760, 119), Normal(269));
    EXPECT_EQ(At(760, 120), kTrack);

    // These calls also redraw the controls that are not hovered in their normal state, so the
    // highlight moves. The icon is blended over the stored page, not over the icon drawn before,
    // or its value would drift with each call.
    window->DrawBacklogControl(backBuffer, 5);
    EXPECT_EQ(IconPixel(0), Icon(0, 0xff));
    EXPECT_EQ(At(760, 60), Normal(210));
    window->DrawBacklogControl(backBuffer, 4);
    EXPECT_EQ(IconPixel(0), Icon(0, 0x80));
    EXPECT_EQ(At(760, 60), Lit(210));
    window->DrawBacklogControl(backBuffer, 6);  // a row without a voice: nothing lit
    EXPECT_EQ(IconPixel(1), Page(170, 261));
    EXPECT_EQ(At(760, 60), Normal(210));
    // Read before the button is drawn. The page has one colour around here, so the value also
    // serves for the corners and for the two points just outside the 182 x 34 button.
    const uint32_t under = At(600, 520);
    window->DrawBacklogControl(backBuffer, 8);  // the lit close button at (590, 511)
    EXPECT_EQ(At(590, 511), Masked(under, kClose, 0xff));
    EXPECT_EQ(At(771, 544), Masked(under, kClose, 0xff));
    EXPECT_EQ(At(589, 520), under);
    EXPECT_EQ(At(600, 545), under);
}

TEST_F(BacklogPageTest, ThumbRowsAroundTheMiddleOfItsColumn) {
    Push(24, {});
    for (int i = 0; i < 10; ++i) window->ScrollBacklogBack();
    window->DrawBacklogPage(0);
    // h = 480 / 22 = 21.8: 21 rows from 240 - 10, at 60 + trunc(h * 11) = 299.
    EXPECT_EQ(At(760, 298), kTrack);
    EXPECT_EQ(At(760, 299), Normal(230));
    EXPECT_EQ(At(760, 319), Normal(250));
    EXPECT_EQ(At(760, 320), kTrack);
}

TEST_F(BacklogPageTest, ShortHistoriesHaveNoThumbOnThePageAndAFullOneOnHover) {
    // Two entries leave the top row empty. DrawBacklogPage shows the bare track for them, whereas
    // DrawBacklogControl draws a thumb of all 480 rows, starting at column row 0, even when
    // nothing is hovered.
    Push(2, {0});
    window->DrawBacklogPage(0);
    EXPECT_GT(InkEnd(400, 422), 20);
    EXPECT_GT(InkEnd(250, 272), 20);
    EXPECT_EQ(InkEnd(100, 122), 0);
    EXPECT_EQ(IconPixel(0), Icon(0, 0x80));
    for (int32_t y : {60, 300, 539}) EXPECT_EQ(At(760, y), kTrack) << y;
    window->DrawBacklogControl(backBuffer, 4);
    EXPECT_EQ(At(760, 60), Lit(0));
    EXPECT_EQ(At(760, 539), Lit(479));
    window->DrawBacklogControl(backBuffer, -1);
    EXPECT_EQ(At(760, 60), Normal(0));
    EXPECT_EQ(At(760, 539), Normal(479));
    EXPECT_EQ(IconPixel(0), Icon(0, 0x80));
}

}  // namespace
