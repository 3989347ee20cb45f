/*
 * Checks where LayoutText puts each glyph and how it groups the text into runs for drawing. Lay
 * resets the layout state, lays out one text and returns the window's glyph list. The expected
 * positions are sums of the metrics in use: characters 20 pixels high and 20 or 10 wide, a line of
 * 600 pixels and a first row at y 4.
 */
#include "MessageTestSupport.h"

namespace {

std::string Wide(int n, const char* ch = "\x82\xA0") {  // あ
    std::string s;
    for (int i = 0; i < n; ++i) s += ch;
    return s;
}

const char* kMaru = "\x81\x42";     // 。
const char* kKagi = "\x81\x76";     // 」

class LayoutTest : public MessageTest {
protected:
    // The reset keeps the position and codes of the previous text from carrying over. The result
    // refers to the window's own list, so read it before the next call of Lay.
    const std::vector<MessageGlyph>& Lay(const std::string& text, int32_t nameFlag = -1) {
        window->ResetLayoutState();
        window->LayoutText(text.c_str(), nameFlag);
        return window->Glyphs();
    }
};

} // namespace

// Thirty wide characters fill the 600 pixels. Two closing marks may hang past the edge, at 600 and
// 620; the third wraps by size + 2, to y 26. With name flag 1 the new line is indented by one wide
// character.
TEST_F(LayoutTest, TwoClosingMarksHangAndTheThirdStartsTheNextLine) {
    for (int32_t nameFlag : {-1, 1}) {
        const auto& g = Lay(Wide(30) + kMaru + kKagi + kKagi, nameFlag);
        ASSERT_EQ(g.size(), 33u);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(g[i].destX, 20 * i);
            EXPECT_EQ(g[i].destY, 4);
        }
        EXPECT_EQ(g[30].destX, 600);
        EXPECT_EQ(g[31].destX, 620);
        EXPECT_EQ(g[31].destY, 4);
        EXPECT_EQ(g[32].destX, nameFlag == 1 ? 20 : 0);  // the width of 「
        EXPECT_EQ(g[32].destY, 4 + 20 + 2);
        EXPECT_EQ(g[32].sourceY, 20);
        EXPECT_EQ(g[32].sourceX, 0);
    }
}

TEST_F(LayoutTest, NoHangingAtANewLineOrAtTheEnd) {
    const auto& g = Lay(Wide(30) + "@n" + kMaru);
    ASSERT_EQ(g.size(), 31u);
    EXPECT_EQ(g[30].destX, 0);
    EXPECT_EQ(g[30].destY, 4 + 22 + 21);  // the full line wraps before the "@n" is read
    const auto& h = Lay(Wide(30));
    EXPECT_EQ(h.size(), 30u);
    EXPECT_EQ(window->surfaceY, 20);
}

// The name's line advances by 20 and the first text line starts at x 0. After that both a wrap and
// "@n" return to x 20.
TEST_F(LayoutTest, TheNamePartEndsAtMAndLaterLinesAreIndented) {
    window->namePart = 1;
    const auto& g = Lay("AB@m" + Wide(31) + "@n" + Wide(1), 1);
    ASSERT_EQ(g.size(), 2u + 31u + 1u);
    EXPECT_EQ(g[0].instant, 1);
    EXPECT_EQ(g[1].destX, 10);
    EXPECT_EQ(g[2].instant, 0);
    EXPECT_EQ(g[2].destX, 0);
    EXPECT_EQ(g[2].destY, 24);
    EXPECT_EQ(g[32].destX, 20);  // the wrapped 31st character
    EXPECT_EQ(g[32].destY, 24 + 22);
    EXPECT_EQ(g[33].destX, 20);
    EXPECT_EQ(g[33].destY, 24 + 22 + 21);
}

// The wide characters use 580 pixels, so "abc" would reach 610 and moves as a whole. The space
// ends the word, and "de" follows on the same line.
TEST_F(LayoutTest, AWordThatWouldCrossTheLineMovesWholeWithAPlainLineAdvance) {
    const auto& g = Lay(Wide(29) + "abc de");
    ASSERT_EQ(g.size(), 29u + 6u);
    EXPECT_EQ(g[29].destX, 0);
    EXPECT_EQ(g[29].destY, 24);  // size, not size + 2
    EXPECT_EQ(g[32].destX, 30);  // the space after the word
    EXPECT_EQ(g[33].destX, 40);
}

TEST_F(LayoutTest, AWordWiderThanTheLineIsBrokenInsideIt) {
    const auto& g = Lay(std::string(70, 'a'));
    ASSERT_EQ(g.size(), 70u);
    EXPECT_EQ(g[59].destX, 590);
    EXPECT_EQ(g[59].destY, 4);
    EXPECT_EQ(g[60].destX, 0);
    EXPECT_GT(g[60].destY, 4);
}

// Larger characters start higher and smaller ones lower: size 16 begins at 8 and ends at 24 like
// size 20, while size 30 runs from -3 to 27. "@r" brings the start back to 4.
TEST_F(LayoutTest, LineAdvancesAndSizeShifts) {
    struct Case {
        std::string text;
        int32_t destY;  // of the last glyph
    } cases[] = {
        {"a@pb", 4 + 6}, {"a@hb", 4 + 10}, {"a@nb", 4 + 21}, {"a@mb", 4 + 20},
        {"@wh30b", 4 - 7}, {"@wh16b", 4 + 4}, {"@wh30@rb", 4},
    };
    for (const Case& c : cases) {
        const auto& g = Lay(c.text);
        ASSERT_FALSE(g.empty()) << c.text;
        EXPECT_EQ(g.back().destY, c.destY) << c.text;
    }
 const auto& g = Lay("@wh30" + Wide(1) + kMaru);
    EXPECT_EQ(g[0].height, 30);
    EXPECT_EQ(g[0].width, 30);
    EXPECT_EQ(g[0].sourceY, 30);  // the surface moves down by the new size
}

// Codes act on what follows them: "@kw" marks the d, and "@ms0050" gives the e a wait of 50.
// Colour digits are read as red, green, blue but stored with blue on top, so 10203F becomes
// 0x3f2010.
TEST_F(LayoutTest, CodesSetColoursWaitsKindsAndFaces) {
    window->AddFace("zz");
    const auto& g = Lay("a@cc10203Fb@csFFxx00c@kwd@ms0050e@qf@c");
    ASSERT_EQ(g.size(), 8u);
    EXPECT_EQ(g[0].textColour, 0xffffffu);
    EXPECT_EQ(g[1].textColour, 0x3f2010u);
    EXPECT_EQ(g[2].shadowColour, 0x0000ffu);  // invalid hex digits count 0
    EXPECT_EQ(g[2].kind, 14);
    EXPECT_EQ(g[3].kind, 12);
    EXPECT_EQ(g[4].kind, 14);
    EXPECT_EQ(g[3].glyphWait, 0);
    EXPECT_EQ(g[4].glyphWait, 50);
    // An unknown letter is shown without its "@"; "@c" alone shows the c.
    const auto& runs = window->Runs();
    std::string all;
    for (const auto& r : runs) all += r.text;
    EXPECT_EQ(all, "abcdeqfc");
}

// Each character takes two bytes: 59 make 118, and a sixtieth would make 120, over the limit. The
// second run goes on at 59 * 8 = 472 in the same row.
TEST_F(LayoutTest, RunsSplitPast119BytesWithTheSameOutput) {
    Lay("@wh08" + Wide(70));
    const auto& runs = window->Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(std::strlen(runs[0].text), 118u);
    EXPECT_EQ(runs[1].x, 59 * 8);
    EXPECT_EQ(runs[0].y, runs[1].y);
    EXPECT_EQ(std::string(runs[0].text) + runs[1].text, Wide(70));
    EXPECT_EQ(window->Glyphs().size(), 70u);
}

TEST_F(LayoutTest, RunsCarryFontAndColours) {
    host.antiAlias = 1;
    Lay("a@bb@ic");
    const auto& runs = window->Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].font.weight, 400);
    EXPECT_EQ(runs[1].font.weight, 700);
    EXPECT_EQ(runs[1].bold, 1);
    EXPECT_EQ(runs[2].font.italic, 1);
    EXPECT_EQ(runs[0].font.height, 20);
    EXPECT_EQ(runs[0].font.width, 10);
    EXPECT_EQ(runs[0].font.charSet, 128);
    EXPECT_STREQ(runs[0].font.faceName, S("ＭＳ ゴシック"));
    host.antiAlias = 0;
    Lay("@ba");
    EXPECT_EQ(window->Runs()[0].font.weight, 400);  // over-struck instead
}

TEST_F(LayoutTest, FlagReferencesAreLaidOutInPlace) {
    std::strcpy(host.record->stringFlags[3], "xy");
    host.record->localFlags[2] = -3;
    Lay("@s003-@f002");
    std::string all;
    for (const auto& r : window->Runs()) all += r.text;
    EXPECT_EQ(all, "xy--3");
}

TEST_F(LayoutTest, HostileTextsEndSafely) {
    // The flag refers to itself twice, so expansion without a bound would not end. Each text in
    // the list has to finish with at most 1000 glyphs.
    std::strcpy(host.record->stringFlags[0], "@s000@s000");  // names itself
    const char* texts[] = {"@ms12", "@cc12", "a\x83", "@s999", "@s000", "@wh", "@l", "@", "@k", "@w", "@s0",
                           "@wh99@wh99@wh99@wh99@wh99@wh99@wh99@wh99@wh99a"};
    for (const char* t : texts) {
        Lay(t);
        EXPECT_LE(window->Glyphs().size(), 1000u) << t;
    }
    const auto& g = Lay("\x83\x40n");  // ァn stays on one line
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].destY, g[0].destY);
}
