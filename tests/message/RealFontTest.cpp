// The message text with the installed Japanese font: mask placement from the real glyph
// metrics in both pixel families, and the keyed copy of GDI text.
#include "MessageTestSupport.h"

namespace {

class RealFontTest : public MessageSurfaceTest {
protected:
    void SetUp() override {
        MessageSurfaceTest::SetUp();
        // The base SetUp has just selected the test font, so this switch must follow it. TearDown
        // needs no counterpart, as the base ends on FreeType anyway.
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
    }
    static platform::LogFont MessageFont() {
        platform::LogFont f;
        f.height = 20;
        f.width = 10;
        f.weight = 400;
        f.charSet = platform::kShiftJisCharset;
        CopyFace(f);
        return f;
    }
    // The copy is unbounded, so faceName must have room for the Shift-JIS bytes of the name and
    // the terminator.
    static void CopyFace(platform::LogFont& f) { std::strcpy(f.faceName, S("ＭＳ ゴシック")); }
};

constexpr uint32_t kA = 0x82A0;  // あ

} // namespace

TEST_F(RealFontTest, GlyphMasksFollowTheOutlineInBothFamilies) {
    for (bool family16 : {false, true}) {
        StartPresenter(family16);
        platform::FontHandle font = platform::CreateFontIndirect(MessageFont());
        platform::GlyphMetrics gm;
        // A call without a buffer only returns the number of bytes needed; the second call fills
        // them. Zero means the font has no such glyph, and the test is skipped.
        const uint32_t size = platform::GetGlyphOutlineGray8(font, kA, &gm, nullptr, 0);
        if (size == 0) GTEST_SKIP() << "no Japanese glyphs installed";
        std::vector<uint8_t> levels(size);
        platform::GetGlyphOutlineGray8(font, kA, &gm, levels.data(), size);
        platform::AbcWidths abc;
        platform::GetCharAbcWidths(font, kA, &abc);
        platform::TextMetrics tm;
        platform::GetTextMetrics(font, &tm);
        DrawingSurface* s = MakeSurface(64, 40, kSurfaceKindDib);
        s->FillRect(0, nullptr);
        MessageWindow::DrawGlyphString(font, 10, 5, "\x82\xA0", s);
        // Glyph rows are padded to four bytes: a box 18 wide has a stride of (18 + 3) & ~3 = 20.
        const uint32_t stride = (gm.blackBoxX + 3) & ~3u;
        // The box starts at the pen plus the left bearing. Its top is the baseline, 5 + ascent,
        // less the height of the box above it: ascent 17 and originY 16 give 6.
        const int32_t left = 10 + abc.a, top = 5 + tm.ascent - gm.originY;
        int inked = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                uint32_t v = 0;
                // Pixels outside the box keep v at 0, so stray ink anywhere on the surface fails
                // too.
                if (x >= left && x < left + int32_t(gm.blackBoxX) && y >= top && y < top + int32_t(gm.blackBoxY))
                    v = levels[size_t(y - top) * stride + size_t(x - left)];
                inked += v > 0;
                if (family16)
                    ASSERT_EQ(Pixel16(s, x, y), v ? MessageWindow::MaskPixel16(v) : 0) << x << "," << y;
                else
                    ASSERT_EQ(Pixel32(s, x, y) & 0xFFFFFF, v ? MessageWindow::MaskPixel32(v) & 0xFFFFFF : 0)
                        << x << "," << y;
            }
        // Guards against a glyph so empty that the comparisons above prove nothing.
        EXPECT_GT(inked, 20);
        platform::DeleteFont(font);
        // Takes the presenter and s down so that the next pass can start the other family. After
        // the last pass it is null, which TearDown allows for.
        presenter->Term();
        presenter->ReleaseAllSurfaces();
        presenter.reset();
    }
}

TEST_F(RealFontTest, FullCoveragePixelsCompositeExactlyAndGdiTextKeepsTheKeyOut) {
    StartPresenter();
    ASSERT_EQ(window->Init(), 1);
    host.antiAlias = 1;
    host.settings.textColour = {200, 0x10, 0xf0, 0x80};
    host.settings.shadowColour = {255, 0x00, 0x00, 0x00};
    window->PushMessage(nullptr, nullptr, "\x82\xA0", nullptr);
    ASSERT_EQ(window->RenderEntry(0), 1);
    DrawingSurface* ts = window->surfaces[MessageWindow::kText];
    // Text is revealed in steps, so it is rewound here and the loop below runs until no glyphs are
    // left.
    window->RestartText(backBuffer);
    backBuffer->FillRect(0x808080, nullptr);
    while (window->DrawNextGlyphs(backBuffer, 0, 0)) {
    }
    // Follows the float and double steps before truncating, since a different route could land one
    // lower; here a is 200.
    const int a = int(255.0 * double(float(200) * 0.003921569f));
    // Shifts by 8 instead of dividing by 255, so results run slightly dark: d 127, s 16, al 200
    // give 10185 >> 8 = 39.
    auto blend = [](uint32_t d, uint32_t s, int al) { return (d * uint32_t(255 - al) + s * uint32_t(al)) >> 8; };
    int checked = 0;
    // Starts at 1 because the check looks one pixel up and left.
    for (int32_t y = 1; y < 20; ++y)
        for (int32_t x = 1; x < 20; ++x) {
            // Full coverage here, and none at the shadow's source one pixel up and left.
            if ((Pixel32(ts, x, y) & 255) != 255 || (Pixel32(ts, x - 1, y - 1) & 255) != 0) continue;
            const uint32_t p = Pixel32(backBuffer, 30 + x, 477 + y);
            const uint32_t d = 0x80 * 255 >> 8;  // the shadow pass at mask 0
            EXPECT_EQ((p >> 16) & 255, blend(d, 0x10, a));
            EXPECT_EQ((p >> 8) & 255, blend(d, 0xf0, a));
            EXPECT_EQ(p & 255, blend(d, 0x80, a));
            ++checked;
        }
    if (checked == 0) GTEST_SKIP() << "no fully covered pixel";

    host.antiAlias = 0;
    // The entry is rendered again so that the text surface is made with antiAlias 0.
    ASSERT_EQ(window->RenderEntry(0), 1);
    window->RestartText(backBuffer);
    backBuffer->FillRect(0x808080, nullptr);
    while (window->DrawNextGlyphs(backBuffer, 0, 0)) {
    }
    int text = 0;
    for (int32_t y = 473; y < 505; ++y)
        for (int32_t x = 30; x < 60; ++x) {
            const uint32_t p = Pixel32(backBuffer, x, y) & 0xFFFFFF;
            // Only background, text and shadow colours may appear: a blended edge or the key
            // colour would fail. The text opacity of 200 has no effect in this mode.
            EXPECT_TRUE(p == 0x808080 || p == 0x10f080 || p == 0x000000) << x << "," << y << " " << std::hex << p;
            text += p == 0x10f080;
        }
    EXPECT_GT(text, 10);
}
