/*
 * Checks text drawing twice over: first as the list of text-out calls a Font makes, then as pixels
 * on 16-bit and 32-bit surfaces. The fixture switches to the test text backend for each test and
 * goes back to FreeType afterwards, so glyph boxes have fixed sizes here. Between the two drawing
 * checks stand tests of the font's descriptor: its defaults, what the setters refuse to change,
 * and how a long face name is cut.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "SurfaceTestSupport.h"
#include "engine/DrawingSurface.h"
#include "engine/Font.h"
#include "platform/Sjis.h"
#include "platform/Text.h"

namespace {

struct Pass {
    int32_t x;
    int32_t y;
    uint32_t colour;
    bool operator==(const Pass&) const = default;
};

// Recording is switched on just before the draw and off once the records are taken, so the result
// holds the passes of this one call, in the order they were made.
std::vector<Pass> RecordPasses(Font& font, int32_t x, int32_t y) {
    platform::Dib dc;  // no pixels: only the calls are recorded
    platform::SetTextOutRecording(true);
    EXPECT_EQ(font.DrawText(&dc, x, y, "ab"), 0);
    std::vector<Pass> passes;
    for (const auto& r : platform::TakeTextOutRecords()) {
        EXPECT_EQ(r.text, "ab");
        passes.push_back({r.x, r.y, r.colour});
    }
    platform::SetTextOutRecording(false);
    return passes;
}

class FontTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        platform::UseTextBackend(platform::TextBackendKind::Test);
    }
    void TearDown() override {
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        HeadlessWindowTest::TearDown();
    }
};

TEST_F(FontTest, PassOrderForEveryFlagCombination) {
    constexpr uint32_t T = 0x0000FF, S = 0x00FF00;
    struct Case {
        uint8_t shadow, doubleDraw;
        std::vector<Pass> passes;
    };
    // The shadow lies one pixel right and one down, and double-draw adds a copy one pixel further
    // right. With both on at (10, 20), the shadow goes to (11, 21) and (12, 21), then the text to
    // (11, 20) and (10, 20). Order matters: text drawn before its shadow would be partly covered
    // by it.
    const Case cases[] = {
        {0, 0, {{10, 20, T}}},
        {0, 1, {{11, 20, T}, {10, 20, T}}},
        {1, 0, {{11, 21, S}, {10, 20, T}}},
        {1, 1, {{11, 21, S}, {12, 21, S}, {11, 20, T}, {10, 20, T}}},
    };
    for (const Case& c : cases) {
        // A new Font for each case keeps the flags of one row from leaking into the next.
        Font font;
        font.SetTextColour(T);
        font.SetShadowColour(S);
        font.SetShadow(c.shadow);
        font.SetDoubleDraw(c.doubleDraw);
        EXPECT_EQ(RecordPasses(font, 10, 20), c.passes) << int(c.shadow) << int(c.doubleDraw);
    }
    Font defaults;  // shadow off, double-draw on, white
    EXPECT_EQ(RecordPasses(defaults, 0, 0), (std::vector<Pass>{{1, 0, 0xFFFFFF}, {0, 0, 0xFFFFFF}}));
}

TEST_F(FontTest, DefaultsAndRecordRules) {
    Font font;
    // The pointer is fetched once and read again after each call below, so the setters,
    // SetDescriptor and Reset must all change this same record in place.
    FontDescriptor* d = font.GetDescriptor();
    EXPECT_EQ(d->size, 76);
    EXPECT_EQ(d->font.height, 16);
    EXPECT_EQ(d->font.width, 8);
    EXPECT_EQ(d->font.weight, 400);
    EXPECT_EQ(d->font.charSet, 128);
    const uint8_t face[] = {0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E, 0};
    // The compared length includes the closing NUL, so a longer name with the same beginning would
    // fail.
    EXPECT_EQ(std::memcmp(d->font.faceName, face, sizeof face), 0);
    EXPECT_STREQ(d->font.faceName, platform::Sjis("ＭＳ ゴシック"));
    EXPECT_EQ(d->textColour, 0xFFFFFFu);
    EXPECT_EQ(d->shadowColour, 0u);
    EXPECT_EQ(d->shadow, 0);
    EXPECT_EQ(d->doubleDraw, 1);

    // The width follows as half the height, rounded down: 25 gives 12. For height 1 the half is 0,
    // which is not stored, so the width stays 8. A size of 0 changes nothing.
    font.SetSize(1);
    EXPECT_EQ(d->font.height, 1);
    EXPECT_EQ(d->font.width, 8);
    font.SetSize(0);
    EXPECT_EQ(d->font.height, 1);
    font.SetSize(25);
    EXPECT_EQ(d->font.height, 25);
    EXPECT_EQ(d->font.width, 12);
    // A zero width keeps the old one, while the height beside it is still taken.
    font.SetCellSize(0, 30);
    EXPECT_EQ(d->font.width, 12);
    EXPECT_EQ(d->font.height, 30);

    FontDescriptor other;
    EXPECT_EQ(font.FillDefaults(&other), 0);
    // The size field must be exactly 76. A record with 75 is refused before anything is copied, so
    // the height stays 30 and not 99.
    other.size = 75;
    other.font.height = 99;
    EXPECT_EQ(font.SetDescriptor(&other), kEngineErrorRecordSize);
    EXPECT_EQ(d->font.height, 30);
    other.size = 76;
    EXPECT_EQ(font.SetDescriptor(&other), 0);
    EXPECT_EQ(d->font.height, 99);
    EXPECT_EQ(font.SetDescriptor(nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(font.FillDefaults(nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(font.DrawText(nullptr, 0, 0, "a"), kEngineErrorNullPointer);
    platform::Dib dc;
    EXPECT_EQ(font.DrawText(&dc, 0, 0, nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(font.DrawOnSurface(nullptr, 0, 0, "a"), kEngineErrorNullPointer);
    font.Reset();
    EXPECT_EQ(d->font.height, 16);
}

TEST_F(FontTest, FaceNameIsCutOnACharacterBoundary) {
    Font font;
    // 15 double-byte characters and one more: 31 bytes would split the 16th.
    std::string name;
    for (int i = 0; i < 16; ++i) name += "\x82\xA0";
    font.SetFaceName(name.c_str());
    EXPECT_EQ(std::strlen(font.GetDescriptor()->font.faceName), 30u);
    // Single-byte text can be cut after any byte, so it fills all 31; a null name then leaves that
    // length as it was.
    font.SetFaceName(std::string(40, 'a').c_str());
    EXPECT_EQ(std::strlen(font.GetDescriptor()->font.faceName), 31u);
    font.SetFaceName(nullptr);
    EXPECT_EQ(std::strlen(font.GetDescriptor()->font.faceName), 31u);
}

TEST_F(FontTest, DrawsOnDibSurfacesOnlyWithTextAndShadowColours) {
    Presenter16 p16;
    Presenter32 p32;
    PresenterDesc desc = Desc();
    ASSERT_EQ(p16.Init(&desc), 0);
    ASSERT_EQ(p32.Init(&desc), 0);
    for (Presenter* p : {static_cast<Presenter*>(&p16), static_cast<Presenter*>(&p32)}) {
        const bool sixteen = p == &p16;
        DrawingSurface* memory = p->CreateDrawingSurface(kSurfaceKindMemory);
        ASSERT_EQ(memory->Create(16, 16), 0);
        // A memory surface has no device context to draw text through, hence the error; the DIB
        // surface below has one.
        Font font;
        EXPECT_EQ(font.DrawOnSurface(memory, 0, 0, "a"), kEngineErrorNoDc);

        DrawingSurface* dib = p->CreateDrawingSurface(kSurfaceKindDib);
        ASSERT_EQ(dib->Create(40, 24), 0);
        ASSERT_EQ(dib->FillRect(0xFF00FF, nullptr), 0);
        font.SetShadow(1);
        font.SetShadowColour(0x000080);
        font.SetTextColour(0x00FF00);
        ASSERT_EQ(font.DrawOnSurface(dib, 2, 2, "A"), 0);
        // The 16-bit pixels hold five bits per channel with red on top. Font colours carry red in
        // the low byte: 0x000080 is red 0x80, which becomes 0x800000 in 32 bits, and 0x80 >> 3 =
        // 16, shifted left by 10, gives 0x4000 in 16 bits.
        const uint32_t key = sixteen ? 0x7C1F : 0xFF00FF;
        const uint32_t text = sixteen ? 0x03E0 : 0x00FF00;
        const uint32_t shadow = sixteen ? 0x4000 : 0x800000;
        auto* px = static_cast<uint8_t*>(dib->LockPixels());
        auto at = [&](int x, int y) -> uint32_t {
            // The pitch counts pixels, not bytes, so it is applied after the cast to the pixel
            // type.
            return sixteen ? reinterpret_cast<uint16_t*>(px)[y * dib->GetPitch() + x]
                           : reinterpret_cast<uint32_t*>(px)[y * dib->GetPitch() + x];
        };
        std::set<uint32_t> seen;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) seen.insert(at(x, y));
        // Exact equality also rules out blended edge pixels, which would add further colours to
        // the set.
        EXPECT_EQ(seen, (std::set<uint32_t>{key, text, shadow}));
        // The box of 'A' drawn at (2, 2) spans (3, 3) to (8, 16); the two shadow passes,
        // one row lower, cover columns 4 to 10 of row 17.
        EXPECT_EQ(at(3, 3), text);
        EXPECT_EQ(at(10, 17), shadow);
        // Column 3 of row 17 is below the text and left of the first shadow pass, so the fill
        // colour must survive there.
        EXPECT_EQ(at(3, 17), key);
        dib->UnlockPixels();
    }
}

} // namespace
