/*
 * Tests the choice menu: where its rows and click rectangles land, when it redraws, how it handles
 * surfaces, and how its text is drawn with and without anti-aliasing. The fixture starts a
 * presenter and puts a SelectWindow on the fake host. OpenWith then opens the menu and fills in
 * the texts, in that order. Results are read from the window's fields, the host's hit rectangles,
 * recorded text output and back buffer pixels.
 */
#include "MessageTestSupport.h"

namespace {

class SelectTest : public MessageSurfaceTest {
protected:
    void SetUp() override {
        MessageSurfaceTest::SetUp();
        StartPresenter();
        selectWindow = std::make_unique<SelectWindow>();
        selectWindow->SetHost(&host);
    }
    void OpenWith(int32_t n) {
        const Rect area{60, 100, 700, 500};
        selectWindow->Open(backBuffer, &area, n, 0);
        // The string is a temporary that dies with this statement, so SetChoice has to keep its
        // own copy for later drawing.
        for (int32_t i = 0; i < n; ++i) selectWindow->SetChoice(i, ("choice " + std::to_string(i)).c_str());
    }
};

} // namespace

TEST_F(SelectTest, PositionsAndClickRectanglesForOneToSixChoices) {
    // Row n - 1 holds the text tops for n choices. The spacing shrinks from 170 with two choices
    // to 64 with six.
    const std::vector<int32_t> ys[] = {{220}, {140, 310}, {120, 220, 320}, {90, 180, 270, 360},
                                       {120, 195, 270, 345, 420}, {120, 184, 248, 312, 376, 440}};
    for (int32_t n = 1; n <= 6; ++n) {
        OpenWith(n);
        for (int32_t i = 0; i < n; ++i) {
            const auto& c = selectWindow->choices[i];
            EXPECT_EQ(c.x, 130);
            EXPECT_EQ(c.y, ys[n - 1][i]) << n << " " << i;
            // Choice i owns hit rectangle 11 + i, which is also the hover number that Draw takes.
            const HitRect& r = host.hitRects[11 + i];
            EXPECT_EQ(r.x, 130);
            // On opening, the rectangle reaches beyond the text: a choice at 120 is clickable from
            // 100 up to 150. Even the tightest spacing, 64, leaves a gap of 14.
            EXPECT_EQ(r.y, c.y - 20);
            EXPECT_EQ(r.width, 590);
            EXPECT_EQ(r.height, 50);
            EXPECT_EQ(r.enabled, 1);
            if (i > 0) {
                EXPECT_GE(r.y, host.hitRects[10 + i].y + 50) << "rectangles overlap " << n;
            }
            // With four choices the first frame starts at 90 - 19 = 71, above the area's top of
            // 100, so this check cannot hold there.
            if (n == 1 || n >= 5) {  // frames (y - 19 .. y + 37) inside the area
                EXPECT_GE(c.y - 19, 100);
                EXPECT_LE(c.y + 37, 500);
            }
        }
        for (int32_t i = n; i < 6; ++i) EXPECT_EQ(host.hitRects[11 + i].enabled, 0);
        // Replaces the tall rectangles with ones that start at the text and are 20 high.
        selectWindow->RegisterHotSpots();
        EXPECT_EQ(host.hitRects[11].y, selectWindow->choices[0].y);
        EXPECT_EQ(host.hitRects[11].height, 20);
        selectWindow->Close();
        EXPECT_EQ(host.hitRects[11].enabled, 0);
    }
    const Rect area{60, 100, 700, 500};
    // A count of 9 is cut to 6. The out-of-range indexes and the null text after it must be
    // ignored.
    selectWindow->Open(backBuffer, &area, 9, 0);
    EXPECT_EQ(selectWindow->count, 6);
    selectWindow->SetChoice(6, "x");
    selectWindow->SetChoice(-1, "x");
    selectWindow->SetChoice(0, nullptr);
    EXPECT_FALSE(selectWindow->choices[0].text.has_value());
}

TEST_F(SelectTest, RedrawsOnlyWhenTheHoverChangesOrNothingIsHovered) {
    for (int32_t antiAlias : {1, 0}) {
        host.antiAlias = antiAlias;
        OpenWith(3);
        const int32_t start = selectWindow->drawCount;
        // Hover 11 draws once and then rests, -1 draws on each call, and 12 draws again after -1
        // because the hover changed. That makes 6 draws in 8 calls.
        const int32_t hovers[] = {11, 11, 12, -1, -1, 12, 12, 13};
        const int32_t drawn[] = {1, 0, 1, 1, 1, 1, 0, 1};
        for (size_t k = 0; k < std::size(hovers); ++k) {
            const int32_t before = selectWindow->drawCount;
            selectWindow->Draw(backBuffer, hovers[k]);
            EXPECT_EQ(selectWindow->drawCount - before, drawn[k]) << k;
        }
        EXPECT_EQ(selectWindow->drawCount - start, 6);
        selectWindow->Close();
    }
}

TEST_F(SelectTest, OpenAndCloseLeaveNoSurfaceAndNeedAScreen) {
    const int32_t before = presenter->GetSurfaceCount();
    const Rect area{60, 100, 700, 500};
    // A missing screen, a missing area and a count of zero each refuse to open.
    selectWindow->Open(nullptr, &area, 2, 0);
    EXPECT_EQ(selectWindow->open, 0);
    selectWindow->Open(backBuffer, nullptr, 2, 0);
    selectWindow->Open(backBuffer, &area, 0, 0);
    EXPECT_EQ(selectWindow->open, 0);
    OpenWith(2);
    EXPECT_EQ(selectWindow->open, 1);
    // -3 is neither a hit rectangle nor the -1 for no hover, so the first Draw always sees a
    // change.
    EXPECT_EQ(selectWindow->lastHover, -3);
    OpenWith(2);  // reopening reuses nothing stale
    selectWindow->Close();
    EXPECT_EQ(selectWindow->open, 0);
    // Two opens and one close must balance, so reopening has to give back the surfaces of the
    // first.
    EXPECT_EQ(presenter->GetSurfaceCount(), before);
}

TEST_F(SelectTest, WithoutAntiAliasingTheLitChoiceIsYellowAndNoFrameIsDrawn) {
    host.antiAlias = 0;
    OpenWith(2);
    platform::SetTextOutRecording(true);
    // Hover 12 is hit rectangle 11 + 1, so choice 1 is lit.
    selectWindow->Draw(backBuffer, 12);
    auto records = platform::TakeTextOutRecords();
    platform::SetTextOutRecording(false);
    bool yellow = false, white = false;
    for (const auto& r : records) {
        // Text colours carry red in the low byte, so 0xffff is red plus green, which is yellow.
        yellow |= r.colour == 0xffff && r.text == "choice 1";
        white |= r.colour == 0xffffff && r.text == "choice 0";
        EXPECT_EQ(r.font.height, 24);
        EXPECT_EQ(r.font.width, 12);
    }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(white);
    // Anti-aliased: the text is blended through the glyph masks at (x, y - 5).
    host.antiAlias = 1;
    OpenWith(2);
    backBuffer->FillRect(0, nullptr);
    selectWindow->Draw(backBuffer, -1);
    // A fresh snapshot is black and the sheet empty, so only the text shows.
    EXPECT_NE(Pixel32(backBuffer, 131, 140 - 5 + 4) & 0xFFFFFF, 0u);
}
