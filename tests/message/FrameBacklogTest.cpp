#include "MessageTestSupport.h"

namespace {

class FrameTest : public MessageSurfaceTest {
protected:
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
        const uint32_t r = (0x20 * (255 - m) + 0xff * m) >> 8, g = (0x20 * (255 - m)) >> 8;
        EXPECT_EQ(Pixel32(composed, x, 50) & 0xFFFFFF, r << 16 | g << 8 | g) << x;
    }
    window->SetFrameStyle(5);
    window->SetFrameStyle(-1);
    EXPECT_EQ(window->frameStyle, 0);
    window->SetFrameStyle(2);  // a style without an image: the stage alone
    ASSERT_EQ(window->CaptureBackground(stage), 1);
    EXPECT_EQ(Pixel32(composed, 400, 50) & 0xFFFFFF, 0x202020u);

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

TEST(BacklogGeometry, DragTable) {
    struct Case {
        int32_t count, y, position;
    } cases[] = {{10, 0, 7}, {10, 60, 7}, {10, 539, 0}, {10, 600, 0}, {10, 300, 3}, {27, 348, 9}, {3, 300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MessageWindow::BacklogDragPosition(c.count, c.y), c.position) << c.count << "," << c.y;
}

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
    window->DrawBacklogControl(backBuffer, 4);
    window->DrawBacklogControl(backBuffer, 6);
    window->DrawBacklogControl(backBuffer, 8);
    window->ResetTextRect();
    EXPECT_EQ(window->textRect.left, 30);
    EXPECT_EQ(window->textRect.bottom, 590);
}
