/*
 * Checks how text is measured, outlined and drawn into pixel blocks, on two backends. The test
 * backend draws simple boxes worked out from the cell size, so its tests expect exact numbers; the
 * FreeType tests use installed fonts and mostly check sizes, limits and agreement between calls. A
 * test fills a LogFont, creates a font from it, measures or draws, and deletes the font. The
 * backend is shared by the whole process, so each fixture selects its own before creating a font.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Sjis.h"
#include "platform/Text.h"

namespace {

using platform::Dib;
using platform::DibFamily;
using platform::FontHandle;
using platform::LogFont;

// The face name is in Shift-JIS and must fit faceName with its terminator, as strcpy does not
// check. Width is that of a single-byte character; a double-byte one takes two.
LogFont MakeFont(int32_t height, int32_t width, const char* face = nullptr) {
    LogFont f;
    f.height = height;
    f.width = width;
    f.weight = 400;
    f.charSet = platform::kShiftJisCharset;
    std::strcpy(f.faceName, face ? face : platform::Sjis("ＭＳ ゴシック"));
    return f;
}

// A drawing context over a vector, filled with a key.
struct TestDib {
    // dib points into this object's own vectors, so neither may be resized afterwards, and a
    // copy's dib would still point at the original's pixels. Rgb555 draws into bytes, two per
    // pixel, and the other family into words.
    TestDib(DibFamily family, int32_t w, int32_t h, uint32_t key) : words(size_t(w) * size_t(h), key) {
        dib.pixels = words.data();
        dib.width = w;
        dib.height = h;
        dib.family = family;
        dib.pitch = w * (family == DibFamily::Rgb555 ? 2 : 4);
        if (family == DibFamily::Rgb555) {
            bytes.assign(size_t(dib.pitch) * size_t(h), 0);
            for (int32_t i = 0; i < w * h; ++i) reinterpret_cast<uint16_t*>(bytes.data())[i] = uint16_t(key);
            dib.pixels = bytes.data();
        }
    }
    uint32_t At(int32_t x, int32_t y) const {
        // Indexing by width is right only because the pitch is exactly two bytes per pixel, with
        // no padding after a row.
        if (dib.family == DibFamily::Rgb555) return reinterpret_cast<const uint16_t*>(bytes.data())[y * dib.width + x];
        return words[size_t(y) * size_t(dib.width) + size_t(x)];
    }
    std::vector<uint32_t> words;
    std::vector<uint8_t> bytes;
    Dib dib;
};

class TestFontText : public ::testing::Test {
protected:
    void SetUp() override { platform::UseTextBackend(platform::TextBackendKind::Test); }
    void TearDown() override { platform::UseTextBackend(platform::TextBackendKind::FreeType); }
};

TEST_F(TestFontText, MetricsAbcAndExtentFollowTheCell) {
    FontHandle f = platform::CreateFontIndirect(MakeFont(20, 10));
    platform::TextMetrics tm;
    ASSERT_TRUE(platform::GetTextMetrics(f, &tm));
    EXPECT_EQ(tm.height, 20);
    EXPECT_EQ(tm.ascent, 15);
    EXPECT_EQ(tm.descent, 5);
    platform::AbcWidths abc;
    ASSERT_TRUE(platform::GetCharAbcWidths(f, 'A', &abc));
    // The box leaves one pixel free on each side of the cell: 1 + 8 + 1 = 10, the width asked for.
    // A double-byte character has the same margins in a cell of 20.
    EXPECT_EQ(abc.a, 1);
    EXPECT_EQ(abc.b, 8u);
    EXPECT_EQ(abc.c, 1);
    ASSERT_TRUE(platform::GetCharAbcWidths(f, 0x82A0, &abc));  // あ
    EXPECT_EQ(abc.a + int32_t(abc.b) + abc.c, 20);
    ASSERT_TRUE(platform::GetCharAbcWidths(f, ' ', &abc));
    EXPECT_EQ(abc.b, 1u);
    EXPECT_EQ(abc.a + int32_t(abc.b) + abc.c, 10);
    // The length is in bytes, not characters: A and B take 10 each and the two-byte kanji 20,
    // together 40.
    EXPECT_EQ(platform::GetTextExtent(f, platform::Sjis("AB漢"), 4), 40);
    // A lone lead byte at the end is one single-byte character.
    EXPECT_EQ(platform::GetTextExtent(f, "A\x82", 2), 20);
    platform::DeleteFont(f);
}

TEST_F(TestFontText, GreyOutlineRowsArePaddedAndBlankGlyphsAreOneByOne) {
    FontHandle f = platform::CreateFontIndirect(MakeFont(8, 3));  // box 1 x 6 in a 3-wide cell
    platform::GlyphMetrics gm;
    // With no buffer the call fills in the metrics and returns the size needed.
    const uint32_t size = platform::GetGlyphOutlineGray8(f, 'x', &gm, nullptr, 0);
    EXPECT_EQ(gm.blackBoxX, 1u);
    EXPECT_EQ(gm.blackBoxY, 6u);
    EXPECT_EQ(gm.originX, 1);
    EXPECT_EQ(gm.originY, 5);  // ascent 6, one row inside the cell
    EXPECT_EQ(gm.cellIncX, 3);
    // Rows are padded to a multiple of 4 bytes, so a box 1 pixel wide takes 4 bytes a row, and 6
    // rows take 24.
    EXPECT_EQ(size, 4u * 6u);
    // 0xEE is not a value the glyph can have, so a byte left unwritten shows up in the checks.
    std::vector<uint8_t> buf(size, 0xEE);
    EXPECT_EQ(platform::GetGlyphOutlineGray8(f, 'x', &gm, buf.data(), size), size);
    for (uint32_t row = 0; row < 6; ++row) {
        // Grey levels run from 0 to 64, not to 255; 64 is full ink.
        EXPECT_EQ(buf[row * 4], 64) << row;
        EXPECT_EQ(buf[row * 4 + 1], 0) << "padding is cleared";
    }
    // A buffer too small is not written.
    std::vector<uint8_t> small(size - 1, 0xEE);
    // The size needed is still returned, so the caller can tell that its buffer was too short.
    EXPECT_EQ(platform::GetGlyphOutlineGray8(f, 'x', &gm, small.data(), size - 1), size);
    EXPECT_EQ(small[0], 0xEE);
    // A space, the double-byte space and a control character have no pixels: the size is 0, yet
    // the box is reported as 1 x 1 and not as empty.
    for (uint32_t blank : {uint32_t(' '), 0x8140u, 0x01u}) {
        EXPECT_EQ(platform::GetGlyphOutlineGray8(f, blank, &gm, buf.data(), size), 0u) << blank;
        EXPECT_EQ(gm.blackBoxX, 1u);
        EXPECT_EQ(gm.blackBoxY, 1u);
    }
    platform::DeleteFont(f);
}

TEST_F(TestFontText, TextOutDrawsOnlyTheColourConvertedToTheFamily) {
    FontHandle f = platform::CreateFontIndirect(MakeFont(8, 4));
    struct Case {
        DibFamily family;
        uint32_t key;
        uint32_t expected;
    };
    // COLORREF 0x00336699: r 0x99, g 0x66, b 0x33.
    for (const Case& c : {Case{DibFamily::Xrgb8888, 0xFF00FF, 0x996633}, Case{DibFamily::Rgb555, 0x7C1F, (19u << 10) | (12u << 5) | 6u}}) {
        TestDib d(c.family, 16, 10, c.key);
        // The top byte of the colour is set on purpose: it must not show up in the pixels. For
        // Rgb555 each part loses its low 3 bits, so 0x99, 0x66 and 0x33 become 19, 12 and 6.
        ASSERT_TRUE(platform::TextOut(&d.dib, f, 2, 1, "A", 1, 0xFF336699));
        std::set<uint32_t> seen;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 16; ++x) seen.insert(d.At(x, y));
        // Exactly two values in the whole block means that the background is left alone and that
        // edges are not blended with it.
        EXPECT_EQ(seen, (std::set<uint32_t>{c.key, c.expected}));
        // The cell's top-left is (2, 1); the box starts one pixel inside: (3, 2) to (4, 7).
        EXPECT_EQ(d.At(3, 2), c.expected);
        EXPECT_EQ(d.At(4, 7), c.expected);
        EXPECT_EQ(d.At(2, 1), c.key);
        EXPECT_EQ(d.At(5, 2), c.key);
    }
    platform::DeleteFont(f);
}

TEST_F(TestFontText, UnderlineAndStrikeOutSpanTheAdvance) {
    LogFont lf = MakeFont(8, 4);
    lf.underline = 1;
    lf.strikeOut = 1;
    FontHandle f = platform::CreateFontIndirect(lf);
    TestDib d(DibFamily::Xrgb8888, 20, 12, 0);
    // Spaces have no ink of their own, so whatever is drawn here is the two lines. Two cells of 4
    // make them 8 pixels long.
    platform::TextOut(&d.dib, f, 0, 0, "  ", 2, 0xFFFFFF);
    // Ascent 6: the underline one row below the baseline, the strike-out 3 rows above it.
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(d.At(x, 7), 0xFFFFFFu) << x;
        EXPECT_EQ(d.At(x, 3), 0xFFFFFFu) << x;
    }
    // Column 8 is the first past the advance, where the underline must have stopped. Row 6, just
    // above it, shows that the line does not spread upwards.
    EXPECT_EQ(d.At(8, 7), 0u);
    EXPECT_EQ(d.At(0, 6), 0u);
    platform::DeleteFont(f);
}

TEST_F(TestFontText, TextOutClipsAtEveryEdge) {
    FontHandle f = platform::CreateFontIndirect(MakeFont(16, 8));
    // The block is smaller than one cell of the font, so each position below leaves some or all of
    // the text outside.
    TestDib d(DibFamily::Rgb555, 8, 8, 0);
    // Under ASan any write outside the block is a report.
    for (auto [x, y] : {std::pair{-5, -5}, std::pair{5, 5}, std::pair{-100, 3}, std::pair{7, -15}, std::pair{INT32_MIN / 2, INT32_MAX / 2}})
        EXPECT_TRUE(platform::TextOut(&d.dib, f, x, y, platform::Sjis("AB漢字"), 6, 0xFFFFFF));
    // From (-5, -5): the box of 'A' spans columns -4 to 1 and starts at row -4, so only its
    // right edge shows at the left of the block.
    EXPECT_EQ(d.At(1, 0), 0x7FFFu);
    // The box is a frame and not filled: column 0 lies between its sides at -4 and 1 and keeps the
    // background.
    EXPECT_EQ(d.At(0, 0), 0u);
    EXPECT_FALSE(platform::TextOut(nullptr, f, 0, 0, "A", 1, 0));
    EXPECT_FALSE(platform::TextOut(&d.dib, nullptr, 0, 0, "A", 1, 0));
    platform::DeleteFont(f);
}

TEST_F(TestFontText, RecordsCallsAndEnumeratesSortedFamilies) {
    // Recording is a setting of the whole process, so it is turned off again as soon as the
    // records are taken.
    platform::SetTextOutRecording(true);
    FontHandle f = platform::CreateFontIndirect(MakeFont(16, 8));
    TestDib d(DibFamily::Xrgb8888, 4, 4, 0);
    platform::TextOut(&d.dib, f, 3, 4, "hi", 2, 0x123456);
    const auto records = platform::TakeTextOutRecords();
    platform::SetTextOutRecording(false);
    ASSERT_EQ(records.size(), 1u);
    // The records hold the arguments as they were given. At y = 4 the text starts below this
    // 4-pixel block and nothing of it can show, but the call is still recorded.
    EXPECT_EQ(records[0].x, 3);
    EXPECT_EQ(records[0].y, 4);
    EXPECT_EQ(records[0].text, "hi");
    EXPECT_EQ(records[0].colour, 0x123456u);
    EXPECT_EQ(records[0].font.height, 16);
    platform::DeleteFont(f);

    const auto families = platform::EnumFontFamilies();
    ASSERT_FALSE(families.empty());
    // Strictly less, so a family listed twice fails as well as one out of order.
    for (size_t i = 1; i < families.size(); ++i) EXPECT_LT(families[i - 1].name, families[i].name);
}

TEST_F(TestFontText, FaceNameWithoutTerminatorIsCut) {
    LogFont lf = MakeFont(16, 8);
    // Fills the whole array, leaving no terminator. Creating the font must not read past its end:
    // 31 characters are kept and the last byte becomes the terminator.
    std::memset(lf.faceName, 'A', sizeof lf.faceName);
    FontHandle f = platform::CreateFontIndirect(lf);
    EXPECT_EQ(std::strlen(platform::GetLogFont(f)->faceName), 31u);
    platform::DeleteFont(f);
}

// --- The FreeType path, with the Japanese font the set-up script installs -------------

class FreeTypeText : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        font = platform::CreateFontIndirect(MakeFont(20, 10));
        platform::GlyphMetrics gm;
        // A size of 0 means a blank glyph, so no installed font has this kanji and the tests here
        // would have nothing to measure. The font is created before the skip, so TearDown, which
        // runs all the same, has one to delete.
        if (platform::GetGlyphOutlineGray8(font, kKan, &gm, nullptr, 0) == 0)
            GTEST_SKIP() << "no Japanese font installed";
    }
    void TearDown() override { platform::DeleteFont(font); }
    static constexpr uint32_t kKan = 0x8ABF;  // 漢
    FontHandle font = nullptr;
};

TEST_F(FreeTypeText, UnknownFaceGivesJapaneseGlyphsSizedToTheCell) {
    platform::TextMetrics tm;
    ASSERT_TRUE(platform::GetTextMetrics(font, &tm));
    EXPECT_EQ(tm.ascent + tm.descent, 20);
    EXPECT_GT(tm.ascent, tm.descent);
    // A single-byte character advances exactly the width, a double-byte one twice that.
    EXPECT_EQ(platform::GetTextExtent(font, "Wi0", 3), 30);
    EXPECT_EQ(platform::GetTextExtent(font, platform::Sjis("漢字かなカナ"), 12), 120);
    for (uint32_t code : {uint32_t('A'), 0x82A0u, kKan, 0xB1u /* half-width ｱ */}) {
        platform::AbcWidths abc;
        ASSERT_TRUE(platform::GetCharAbcWidths(font, code, &abc));
        // The code's size tells its width: above 0xFF it has two bytes and advances 20. The
        // half-width katakana 0xB1 is a single byte and advances 10 like A.
        EXPECT_EQ(abc.a + int32_t(abc.b) + abc.c, code > 0xFF ? 20 : 10) << code;
        EXPECT_GT(abc.b, 1u) << code;
        platform::GlyphMetrics gm;
        platform::GetGlyphOutlineGray8(font, code, &gm, nullptr, 0);
        // The widths and the outline come from separate calls and must describe the same box, or
        // text placed by one and drawn by the other would shift.
        EXPECT_EQ(abc.a, gm.originX) << code;
        EXPECT_EQ(abc.b, gm.blackBoxX) << code;
    }
}

TEST_F(FreeTypeText, GreyOutlineOfAKanjiHasSolidStrokesAndSoftEdges) {
    platform::GlyphMetrics gm;
    const uint32_t size = platform::GetGlyphOutlineGray8(font, kKan, &gm, nullptr, 0);
    ASSERT_GT(size, 0u);
    // Rounds up to a multiple of 4: a box 17 pixels wide has rows of 20 bytes.
    const uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
    EXPECT_EQ(size, pitch * gm.blackBoxY);
    EXPECT_LE(gm.originY, 20);
    EXPECT_EQ(gm.cellIncX, 20);
    std::vector<uint8_t> buf(size);
    ASSERT_EQ(platform::GetGlyphOutlineGray8(font, kKan, &gm, buf.data(), size), size);
    int solid = 0, partial = 0;
    for (uint8_t v : buf) {
        EXPECT_LE(v, 64);
        // A comparison counts as 0 or 1, so these add up the pixels of full ink and those in
        // between. Needing both shows that strokes are solid inside and smoothed at their edges.
        solid += v == 64;
        partial += v > 0 && v < 64;
    }
    EXPECT_GT(solid, 10);
    EXPECT_GT(partial, 10);
    // Unassigned in code page 932, and a space: blanks, not errors.
    for (uint32_t blank : {0x8540u, uint32_t(' '), 0x8140u}) {
        EXPECT_EQ(platform::GetGlyphOutlineGray8(font, blank, &gm, buf.data(), size), 0u) << blank;
        EXPECT_EQ(gm.blackBoxX, 1u);
        EXPECT_EQ(gm.blackBoxY, 1u);
    }
}

TEST_F(FreeTypeText, TextOutIsAliasedInBothFamilies) {
    LogFont bold = MakeFont(20, 10);
    bold.weight = 700;
    bold.italic = 1;
    FontHandle fonts[] = {font, platform::CreateFontIndirect(bold)};
    int inkedBy[2] = {};
    for (int which = 0; which < 2; ++which)
        for (DibFamily family : {DibFamily::Xrgb8888, DibFamily::Rgb555}) {
            const uint32_t key = family == DibFamily::Rgb555 ? 0x7C1F : 0xFF00FF;
            const uint32_t ink = family == DibFamily::Rgb555 ? 0x7FFF : 0xFFFFFF;
            // Twelve bytes at 10 pixels each make 120; the other 20 columns leave room for slanted
            // or thickened glyphs.
            TestDib d(family, 140, 24, key);
            ASSERT_TRUE(platform::TextOut(&d.dib, fonts[which], 0, 2, platform::Sjis("漢字かなＡＢ"), 12, 0xFFFFFF));
            int inked = 0;
            for (int32_t y = 0; y < 24; ++y)
                for (int32_t x = 0; x < 140; ++x) {
                    const uint32_t p = d.At(x, y);
                    // Unlike the grey outline, drawn text has no levels in between: a mixed pixel
                    // would no longer equal the key and would leave a fringe round the letters.
                    ASSERT_TRUE(p == key || p == ink) << x << "," << y;
                    inked += p == ink;
                }
            EXPECT_GT(inked, 100);
            // The second family overwrites the first one's count, so the comparison below is
            // between two Rgb555 drawings.
            inkedBy[which] = inked;
        }
    // Synthesized bold thickens the strokes.
    EXPECT_GT(inkedBy[1], inkedBy[0] * 11 / 10);
    // Only the bold font belongs to this test; the first one is the fixture's, and TearDown
    // deletes it.
    platform::DeleteFont(fonts[1]);
}

TEST_F(FreeTypeText, FamiliesAreListedInShiftJisWithTypeBits) {
    const auto families = platform::EnumFontFamilies();
    bool japanese = false;
    for (const auto& f : families) {
        EXPECT_FALSE(f.name.empty());
        EXPECT_NE(f.type, 0u);
        // A name with a double-byte character came through code page 932.
        for (char c : f.name)
            if (platform::IsSjisLeadByte(uint8_t(c))) japanese = true;
    }
    // One family with a double-byte name is enough. If names were left in UTF-8 or cut to ASCII,
    // the conversion would not be tested by the other checks.
    EXPECT_TRUE(japanese);
}

} // namespace
