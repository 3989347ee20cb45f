/*
 * Checks the drawing side: glyph masks, the surfaces the window owns, the gradual display of a
 * message and the blending of text and shadow. RenderEntry lays out and renders a pushed message,
 * RestartText goes back to its start, and repeated DrawNextGlyphs calls bring glyphs to the back
 * buffer until one returns 0. The host's call list records waits, modes and icons, so tests clear
 * it right before the steps they examine.
 */
#include "MessageTestSupport.h"

namespace {

class RenderTest : public MessageSurfaceTest {
protected:
    void InitWindow(bool family16 = false) {
        StartPresenter(family16);
        ASSERT_EQ(window->Init(), 1);
    }
    // Returns 1 while glyphs remain and 0 once the text has ended, so the tests can loop on it.
    // The last argument is 0 here; 1 asks for a backlog pass.
    int32_t Step(int32_t entry = 0) { return window->DrawNextGlyphs(backBuffer, entry, 0); }
};

} // namespace

// Level 64 is full white. Level 32 gives 127 in each 8-bit channel and 15 in each 5-bit one, which
// is 0x3DEF; levels 1 and 2 vanish in the 16-bit form.
TEST(GlyphMask, LevelsToPixels) {
    struct Case {
        uint32_t v, p32;
        uint16_t p16;
    } cases[] = {{1, 0xFF030303u, 0x0000}, {32, 0xFF7F7F7Fu, 0x3DEF}, {64, 0xFFFFFFFFu, 0x7FFF}, {2, 0xFF070707u, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(MessageWindow::MaskPixel32(c.v), c.p32) << c.v;
        EXPECT_EQ(MessageWindow::MaskPixel16(c.v), c.p16) << c.v;
    }
}

TEST_F(RenderTest, GlyphStringPlacementClippingAndFamilies) {
    StartPresenter();
    // The test font draws a hollow box one pixel inside each cell.
    DrawingSurface* s = MakeSurface(750, 40, kSurfaceKindDib);
    s->FillRect(0x000000, nullptr);
    platform::LogFont f;
    f.height = 20;
    f.width = 10;
    platform::FontHandle font = platform::CreateFontIndirect(f);
    // Each half-width cell is 10 pixels wide: A starts at 5, the space at 15 and B at 25. The box
    // edges therefore fall at 6 and 13 for A and at 26 for B.
    MessageWindow::DrawGlyphString(font, 5, 2, "A B", s);
    EXPECT_EQ(Pixel32(s, 6, 3), 0xFFFFFFFFu);    // the box's corner
    EXPECT_EQ(Pixel32(s, 8, 5) & 0xFFFFFF, 0u);  // inside: untouched
    EXPECT_EQ(Pixel32(s, 5, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel32(s, 13, 3), 0xFFFFFFFFu);   // right edge of A
    EXPECT_EQ(Pixel32(s, 16, 3) & 0xFFFFFF, 0u);  // the space draws nothing
    EXPECT_EQ(Pixel32(s, 26, 3), 0xFFFFFFFFu);   // B after A and the space
    // Partly outside every edge: clipped, nothing written outside.
    MessageWindow::DrawGlyphString(font, -4, -4, "A", s);
    MessageWindow::DrawGlyphString(font, 745, 30, "\x82\xA0", s);
    EXPECT_EQ(Pixel32(s, 749, 31), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(s, 4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(s, 0, 0) & 0xFFFFFF, 0u);
    MessageWindow::DrawGlyphString(font, 0, 0, "\x83", s);  // a lone lead byte draws nothing

    DrawingSurface* s16 = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    ASSERT_NE(s16, nullptr);
    platform::DeleteFont(font);
}

TEST_F(RenderTest, SixteenBitSurfacesGetSixteenBitMasks) {
    StartPresenter(true);
    DrawingSurface* s = MakeSurface(21, 21);
    s->FillRect(0, nullptr);
    platform::LogFont f;
    f.height = 20;
    f.width = 10;
    platform::FontHandle font = platform::CreateFontIndirect(f);
    MessageWindow::DrawGlyphString(font, 0, 0, "A", s);
    EXPECT_EQ(Pixel16(s, 1, 1), 0x7FFF);
    EXPECT_EQ(Pixel16(s, 3, 3), 0);
    platform::DeleteFont(font);
}

TEST_F(RenderTest, InitAndReleaseLeaveNoSurface) {
    StartPresenter();
    // Counted before Init so that Release can be checked against it: the 12 surfaces that Init
    // adds must go again, and the history is cleared with them.
    const int32_t before = presenter->GetSurfaceCount();
    ASSERT_EQ(window->Init(), 1);
    EXPECT_EQ(presenter->GetSurfaceCount(), before + 12);
    EXPECT_EQ(host.loaded, (std::vector<std::string>{"p_message", "p_message_log"}));
    EXPECT_EQ(window->surfaces[MessageWindow::kText]->GetWidth(), 750);
    EXPECT_EQ(window->surfaces[MessageWindow::kText]->GetHeight(), 351);
    window->PushMessage(nullptr, nullptr, "x", nullptr);
    window->Release();
    EXPECT_EQ(presenter->GetSurfaceCount(), before);
    EXPECT_EQ(window->Text(0), nullptr);
}

// In auto or skip mode the screen refuses the pause: the text goes on and no icon is
// shown at the mark, only at the end of the line.
TEST_F(RenderTest, KeyWaitMarkShowsNoIconWhenThePauseIsRefused) {
    InitWindow();
    host.pauseRefused = true;
    window->PushMessage(nullptr, nullptr, "c@kwde", nullptr);
    ASSERT_EQ(window->RenderEntry(0), 1);
    window->RestartText(backBuffer);
    // Cleared after RestartText so that the list holds just the steps: c, then d with the key-wait
    // mark, then e. The mode still changes to 12 at the mark although the pause is refused. The
    // icon comes with mode 13, at 30 + 3 * 10 = 60.
    host.calls.clear();
    while (Step()) {
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 0", "wait 0", "mode 12", "wait 0", "mode 13",
                                                    "icon 60,474", "show icon"}));
}

// Mode 12 with a restarted icon is the pause at the mark, mode 13 with a shown icon the end of the
// text. The icon stands behind the last glyph drawn: at 30 + 20 = 50 after d, at 60 after e. Its y
// is 20 more than without a name, which takes a line of its own.
TEST_F(RenderTest, TypewriterSequence) {
    InitWindow();
    window->PushMessage(nullptr, "AB", "c@kwde", nullptr);
    ASSERT_EQ(window->RenderEntry(0), 1);
    window->RestartText(backBuffer);
    host.calls.clear();
    EXPECT_EQ(Step(), 1);  // the name and the first glyph together
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 0"}));
    host.calls.clear();
    EXPECT_EQ(Step(), 1);  // the key-wait glyph
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 0", "mode 12", "icon 50,494", "restart icon"}));
    host.calls.clear();
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 0", "mode 13", "icon 60,494", "show icon"}));
    host.calls.clear();
    EXPECT_EQ(Step(), 0);
    EXPECT_TRUE(host.calls.empty());

    // Another entry, or the game screen not being current: no mode or icon.
    window->RestartText(backBuffer);
    while (Step(3)) {
    }
    window->RestartText(backBuffer);
    host.gameCurrent = 0;
    while (Step(0)) {
    }
    for (const std::string& c : host.calls) EXPECT_EQ(c.rfind("wait", 0), 0u) << c;

    // All instant: one call ends the text. A hidden window draws nothing.
    host.gameCurrent = 1;
    window->PushMessage(nullptr, "AB", nullptr, nullptr);
    window->PushMessage(nullptr, nullptr, "@ms0050x", nullptr);
    ASSERT_EQ(window->RenderEntry(0), 1);
    window->RestartText(backBuffer);
    host.calls.clear();
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(host.calls.front(), "wait 50");
    window->RestartText(backBuffer);
    window->ToggleVisible(backBuffer);
    EXPECT_EQ(Step(), 0);
}

TEST_F(RenderTest, GdiRunsAndBacklogColours) {
    InitWindow();
    window->PushMessage(nullptr, nullptr, "@cc102030@cs405060a@bb", nullptr);
    window->PushMessage(nullptr, nullptr, "x", nullptr);
    platform::SetTextOutRecording(true);
    ASSERT_EQ(window->RenderEntry(1), 1);
    auto backlog = platform::TakeTextOutRecords();
    // Taking the records empties the list. The second batch therefore starts with the six calls of
    // this repeated rendering, and those of RenderRuns(0), in the message's own colours, begin at
    // index 6.
    ASSERT_EQ(window->RenderEntry(1), 1);
    window->shownEntry = 0;
    window->RenderRuns(0);
    auto current = platform::TakeTextOutRecords();
    platform::SetTextOutRecording(false);
    // Backlog entry: two runs, the second bold (over-struck), cyan on blue.
    ASSERT_EQ(backlog.size(), 6u);
    const int xs[] = {1, 0, 11, 12, 10, 11}, ys[] = {1, 0, 1, 1, 0, 0};
    for (size_t i = 0; i < backlog.size(); ++i) {
        EXPECT_EQ(backlog[i].x, xs[i]) << i;
        EXPECT_EQ(backlog[i].y, ys[i]) << i;
        // The shadow goes first, one pixel right and down. Bold draws twice, one pixel apart: at
        // 11 and 12 for the shadow of b, at 10 and 11 for its text.
        const bool shadow = i == 0 || i == 2 || i == 3;
        EXPECT_EQ(backlog[i].colour, shadow ? 0xff0000u : 0xffff00u) << i;
    }
    ASSERT_GE(current.size(), 8u);
    EXPECT_EQ(current[6].colour, 0x605040u);
    EXPECT_EQ(current[7].colour, 0x302010u);
    // The keyed cell reaches the screen; the key colour does not.
    backBuffer->FillRect(0x123456, nullptr);
    window->RestartText(backBuffer);
    backBuffer->FillRect(0x123456, nullptr);
    while (Step(1)) {
    }
    // 30 and 473 are the text's origin on screen and 4 is the first row's offset. Adding 1 hits
    // the glyph's box, adding 4 its hollow middle.
    EXPECT_NE(Pixel32(backBuffer, 30 + 1, 473 + 4 + 1) & 0xFFFFFF, 0x563412u);
    EXPECT_EQ(Pixel32(backBuffer, 30 + 4, 473 + 4 + 4) & 0xFFFFFF, 0x563412u);
}

TEST_F(RenderTest, AntiAliasedCompositeIsExactAndUsesTheEntrysOpacities) {
    InitWindow();
    host.antiAlias = 1;
    host.settings.textColour = {128, 0xff, 0x00, 0x00};
    host.settings.shadowColour = {64, 0x00, 0x00, 0xff};
    host.settings.backlogTextColour = {200, 0xff, 0x00, 0x00};
    host.settings.backlogShadowColour = {30, 0x00, 0x00, 0xff};
    for (int i = 0; i < 4; ++i) window->PushMessage(nullptr, nullptr, "A", nullptr);
    // Each pass blends every pixel of the cell: a = mask x opacity, (d (255 - a) + s a) >> 8.
    auto blend = [](uint32_t d, uint32_t s, uint8_t opacity) {
        const int a = int(255.0 * double(float(opacity) * 0.003921569f));
        return (d * uint32_t(255 - a) + s * uint32_t(a)) >> 8;
    };
    // A zero mask still goes through the blend and costs one step per pass: 0x40 becomes 64 * 255
    // >> 8 = 63, then 62. The shadow pass and the text pass both do this, so a pixel that neither
    // covers is kept twice.
    auto keep = [](uint32_t d) { return d * 255 >> 8; };
    for (int entry : {0, 3}) {
        ASSERT_EQ(window->RenderEntry(entry), 1);
        window->RestartText(backBuffer);
        backBuffer->FillRect(0x404040, nullptr);
        while (Step(entry)) {
        }
        const uint8_t textOpacity = entry == 0 ? 128 : 200, shadowOpacity = entry == 0 ? 64 : 30;
        // The box corner at (31, 478) belongs to the text alone, since the shadow's corner lies at
        // (32, 479). For entry 0 its red is (63 * 127 + 255 * 128) >> 8 = 158.
        const uint32_t text = Pixel32(backBuffer, 31, 478), shadow = Pixel32(backBuffer, 32, 479);
        EXPECT_EQ((text >> 16) & 255, blend(keep(0x40), 0xff, textOpacity)) << entry;
        EXPECT_EQ(text & 255, blend(keep(0x40), 0, textOpacity)) << entry;
        EXPECT_EQ(shadow & 255, keep(blend(0x40, 0xff, shadowOpacity))) << entry;
        EXPECT_EQ((shadow >> 16) & 255, keep(blend(0x40, 0, shadowOpacity))) << entry;
        EXPECT_EQ(Pixel32(backBuffer, 33, 480) & 0xFFFFFF, keep(keep(0x40)) * 0x010101u) << entry;
    }
}

TEST_F(RenderTest, AntiAliasedTextOnSixteenBitSurfacesIsVisible) {
    InitWindow(true);
    host.antiAlias = 1;
    window->PushMessage(nullptr, nullptr, "A", nullptr);
    ASSERT_EQ(window->RenderEntry(0), 1);
    window->RestartText(backBuffer);
    backBuffer->FillRect(0, nullptr);
    while (Step()) {
    }
    EXPECT_NE(Pixel16(backBuffer, 31, 478) & 0x7FFF, 0);
    EXPECT_EQ(Pixel16(backBuffer, 33, 480) & 0x7FFF, 0);
}

TEST_F(RenderTest, BacklogColoursDoNotStickToTheCurrentMessage) {
    InitWindow();
    host.antiAlias = 1;
    host.settings.textColour = {255, 0xff, 0xff, 0xff};
    host.settings.backlogTextColour = {255, 0x00, 0xff, 0x00};
    window->PushMessage(nullptr, nullptr, "A@cc0000FFB", nullptr);
    // One rendering serves both passes below, so the backlog colour must not be written into the
    // glyphs, or the second pass would still show the A in green.
    ASSERT_EQ(window->RenderEntry(0), 1);
    // A backlog pass: base-coloured glyphs in the backlog colour, "@cc" glyphs in theirs.
    window->RestartText(backBuffer);
    backBuffer->FillRect(0, nullptr);
    while (window->DrawNextGlyphs(backBuffer, 0, 1)) {
    }
    EXPECT_EQ(Pixel32(backBuffer, 31, 478) & 0xFFFFFF, 0x00fe00u);  // 255 * 255 >> 8
    EXPECT_EQ(Pixel32(backBuffer, 41, 478) & 0xFFFFFF, 0x0000feu);
    // The current message afterwards: its own colours again.
    window->RestartText(backBuffer);
    backBuffer->FillRect(0, nullptr);
    while (Step()) {
    }
    EXPECT_EQ(Pixel32(backBuffer, 31, 478) & 0xFFFFFF, 0xfefefeu);
}
