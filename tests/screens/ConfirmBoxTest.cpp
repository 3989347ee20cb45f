/*
 * Opens the yes/no message box against the fakes and checks the enabled hit rectangles, the logged
 * text and present calls, the pixels and the answer. The fixture's Open runs Init first, so a test
 * prepares images, hit rectangles or the back surface before calling it and inspects them
 * afterwards. HandleInput gives -1 while the box waits, otherwise the hit rectangle index of the
 * chosen button. These indexes depend on the use: 19 and 20 for the game boxes, 7 and 8 for the
 * title. A separate test covers the choice of font name.
 */
#include "screens/ConfirmBox.h"

#include "ScreenFakes.h"

namespace {

struct ConfirmBoxTest : ScreenTest {
    void Open(const ConfirmBoxUse& use, const std::string& text) {
        box.Init(calls, 400, 60);
        // Dropped after Init, so the counts and text lines that tests read come from Open and
        // later calls alone.
        calls.log.clear();
        box.Open(calls, use, text, ScreenFont{"", 18, 9}, items);
    }
    // Indexes come out in ascending order, so an expected list has to be sorted the same way.
    std::vector<int32_t> Enabled() {
        std::vector<int32_t> on;
        for (int32_t i = 0; i < InputState::kHitRectCount; ++i)
            if (calls.input.hitRects[i].enabled == 1) on.push_back(i);
        return on;
    }
    void TearDown() override {
        // A test may already have released the box itself, so Release has to bear a second call.
        box.Release(calls);
        ScreenTest::TearDown();
    }
    ConfirmBox box;
    // Selection state kept outside the box: Open resets hover to -1, and HandleInput updates hover
    // and keyIndex.
    ConfirmItems items;
};

TEST_F(ConfirmBoxTest, EveryUseEnablesOnlyItsButtonsAndPresentsAsItsScreenDoes) {
    struct Row {
        const ConfirmBoxUse* use;
        int32_t yes, no;
        HitRect yesRect, noRect;
        int32_t presentsAtOnce;
    } rows[] = {
        {&kGameTitleBox, 19, 20, {298, 317, 97, 33, 1, 0}, {407, 317, 97, 33, 1, 0}, 0},
        {&kGameReplayBox, 19, 20, {298, 317, 97, 33, 1, 0}, {407, 317, 97, 33, 1, 0}, 0},
        {&kGameQuitBox, 19, 20, {298, 317, 97, 33, 1, 0}, {407, 317, 97, 33, 1, 0}, 0},
        {&kTitleQuitBox, 7, 8, {298, 317, 97, 33, 1, 0}, {407, 317, 97, 33, 1, 0}, 0},
        {&kConfigResetBox, 49, 48, {298, 317, 97, 33, 1, 0}, {407, 317, 97, 33, 1, 0}, 0},
        {&kConfigDeleteBox, 49, 48, {298, 317, 97, 33, 1, 0}, {407, 317, 97, 33, 1, 0}, 0},
        {&kSaveOverwriteBox, 35, 34, {304, 307, 90, 36, 1, 0}, {406, 307, 90, 36, 1, 0}, 1},
        {&kSaveDeleteBox, 35, 34, {304, 307, 90, 36, 1, 0}, {406, 307, 90, 36, 1, 0}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.use->message);
        // Leftovers from an earlier screen: rectangle 0 must be off after Open, and the stale
        // hover must be gone.
        calls.input.SetHitRect(0, 0, 0, 10, 10);
        items.hover = 3;
        Open(*r.use, "x");
        // The config and save boxes number No below Yes (48 and 49, 34 and 35), so the pair is put
        // in ascending order to match Enabled().
        const std::vector<int32_t> expected = r.yes < r.no ? std::vector<int32_t>{r.yes, r.no}
                                                           : std::vector<int32_t>{r.no, r.yes};
        EXPECT_EQ(Enabled(), expected);
        const HitRect& y = calls.input.hitRects[r.yes];
        const HitRect& n = calls.input.hitRects[r.no];
        EXPECT_EQ((std::vector<int32_t>{y.x, y.y, y.width, y.height}),
                  (std::vector<int32_t>{r.yesRect.x, r.yesRect.y, r.yesRect.width, r.yesRect.height}));
        EXPECT_EQ((std::vector<int32_t>{n.x, n.y, n.width, n.height}),
                  (std::vector<int32_t>{r.noRect.x, r.noRect.y, r.noRect.width, r.noRect.height}));
        EXPECT_EQ(items.hover, -1);
        EXPECT_EQ(calls.Count("present"), r.presentsAtOnce);
        box.Release(calls);
    }
}

// The two characters "@n" end a line and are not drawn. Lines are 20 pixels apart, while the x
// offset belongs to the use: the second line starts at 16 in the title box but at 0 in the reset
// box, whose third starts at 20. Empty text draws nothing.
TEST_F(ConfirmBoxTest, MessageLinesSplitAtTheLineCode) {
    struct Row {
        const ConfirmBoxUse* use;
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {&kGameQuitBox, "Quit?", {"glyphs 0,0 Quit?"}},
        {&kGameTitleBox, "Back to@nthe title?", {"glyphs 0,0 Back to", "glyphs 16,20 the title?"}},
        {&kConfigResetBox, "a@nb@nc", {"glyphs 0,0 a", "glyphs 0,20 b", "glyphs 20,40 c"}},
        {&kGameQuitBox, "", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Open(*r.use, r.text);
        std::vector<std::string> drawn;
        for (const std::string& l : calls.log)
            if (l.rfind("glyphs ", 0) == 0) drawn.push_back(l);
        EXPECT_EQ(drawn, r.lines);
    }
}

TEST_F(ConfirmBoxTest, DrawsFrameKeepsACopyAndLightsTheHoveredButton) {
    // White everywhere, so a dimmed pixel shows as a channel dropping from 0xFF to below 0x90.
    calls.back->FillRect(0x00FFFFFF, nullptr);
    Open(kGameQuitBox, "q");
    // Dimmed outside the box, frame inside, a copy kept at (286, 0) of the sheet.
    EXPECT_LT(Pixel(calls.back, 10, 10) & 0xFF, 0x90u);
    const uint32_t frame = Pixel(calls.back, 260, 240);
    // Screen (260, 240) matches sheet (289, 5), which puts the top left corner of the box at (257,
    // 235).
    EXPECT_EQ(Pixel(box.sheet, 286 + 3, 5), frame);
    EXPECT_NE(frame, Pixel(calls.back, 10, 10));
    const auto red = [&](int32_t x, int32_t y) { return (Pixel(calls.back, x, y) >> 16) & 0xFF; };
    EXPECT_LT(red(300, 320), 0x90u);  // yes, normal
    // The cursor on Yes lights it; No stays normal; the box around them is the kept copy.
    MoveTo(300, 320);
    EXPECT_EQ(box.HandleInput(calls, items), -1);
    // Hovering records the button's index but gives no answer yet.
    EXPECT_EQ(items.hover, 19);
    EXPECT_GT(red(300, 320), 0xC0u);
    EXPECT_LT(((Pixel(calls.back, 410, 320) >> 8) & 0xFF), 0x90u);
    EXPECT_EQ(Pixel(calls.back, 260, 240), frame);
}

TEST_F(ConfirmBoxTest, KeysClicksAndCancel) {
    Open(kTitleQuitBox, "q");
    MoveTo(5, 5);
    calls.input.HitTest(window);  // the cursor rests outside both buttons
    // Arrows: nothing selected -> Yes -> No -> Yes.
    std::vector<int32_t> seen;
    // Windows virtual key codes for left, down and right. The first arrow selects Yes whichever
    // way it points; the next ones move between the two.
    for (InputCode k : {37, 40, 39}) {
        Key(k);
        EXPECT_EQ(box.HandleInput(calls, items), -1);
        seen.push_back(items.keyIndex);
        calls.input.Consume();
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{7, 8, 7}));
    // Enter answers with the selected button, here Yes, where the last arrow left it.
    Key(13);
    EXPECT_EQ(box.HandleInput(calls, items), 7);
    // The right button and Escape answer No, although the arrows last selected Yes.
    for (InputCode k : {kInputRightButton, InputCode(27)}) {
        Key(k);
        EXPECT_EQ(box.HandleInput(calls, items), 8);
    }
    // A click outside both buttons leaves the box open.
    items = ConfirmItems();
    // The selection was reset just before, so an earlier arrow key cannot supply the answer; the
    // cursor is still at (5, 5).
    Key(kInputLeftButton);
    EXPECT_EQ(box.HandleInput(calls, items), -1);
    Key('F');
    box.HandleInput(calls, items);
    EXPECT_TRUE(calls.Has("fullscreen 1"));
}

TEST(BoxFontFace, BoundedToTheFontField) {
    SystemDataBlock b{};
    std::strcpy(b.fontFace, "Face");
    EXPECT_EQ(BoxFontFace(b), "Face");
    // With no terminator in the field, the whole name is given up for the fixed default rather
    // than cut short.
    std::memset(b.fontFace, 'x', sizeof b.fontFace);  // not terminated in its field
    EXPECT_EQ(BoxFontFace(b), "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
    // Now terminated after 40 characters, the name is accepted but cut to 31, which with a
    // terminator fills the 32 characters of a Windows font face name.
    b.fontFace[40] = 0;
    EXPECT_EQ(BoxFontFace(b).size(), 31u);
}

}  // namespace

namespace {

// The image is removed before Init runs. Hit rectangles do not depend on it, so pointing at No
// still waits and clicking there still answers 20.
TEST_F(ConfirmBoxTest, WorksByItsRectanglesWithoutTheSheet) {
    calls.images.erase("p_MsgBox20");
    Open(kGameQuitBox, "q");
    EXPECT_EQ(calls.input.hitRects[19].enabled, 1);
    EXPECT_EQ(calls.input.hitRects[20].enabled, 1);
    MoveTo(410, 320);
    EXPECT_EQ(box.HandleInput(calls, items), -1);
    Key(kInputLeftButton);
    EXPECT_EQ(box.HandleInput(calls, items), 20);
}

}  // namespace
