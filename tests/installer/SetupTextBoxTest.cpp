/*
 * Checks how a SetupTextBox lays out marked-up text and what it leaves on the surface. The fixture
 * selects a headless display and a test text backend, so that text calls can be read back as
 * records. Run draws one text in a new box and turns the records into Draw values for comparison.
 * The backend choice and the recording switch are process-wide, so TearDown turns recording off
 * and selects FreeType again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupSurface.h"
#include "installer/SetupTextBox.h"
#include "installer/SetupTexts.h"
#include "platform/Text.h"
#include "platform/headless/Headless.h"

namespace {

struct Draw {
    int32_t x, y;
    std::string text;
    int32_t w, h;
    uint32_t colour;
    int italic;
    bool operator==(const Draw&) const = default;
};

// Lets gtest print a mismatch readably; it stands in Draw's namespace so that argument-dependent
// lookup finds it. The stream goes back to decimal after the colour.
std::ostream& operator<<(std::ostream& o, const Draw& d) {
    return o << "{" << d.x << "," << d.y << ",\"" << d.text << "\"," << d.w << "," << d.h << "," << std::hex << d.colour
             << std::dec << "," << d.italic << "}";
}

class SetupTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, 16, 60});
        platform::UseTextBackend(platform::TextBackendKind::Test);
        surface_.Initialise(0, 640, 480);
        ASSERT_EQ(back_.Create(640, 480), 1);
        platform::SetTextOutRecording(true);
        platform::TakeTextOutRecords();
    }
    void TearDown() override {
        platform::SetTextOutRecording(false);
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
    }
    // Draws in a box at (100, 50); bold draws come in pairs, only the first is kept.
    std::vector<Draw> Run(const std::string& text, int32_t w, int32_t h, int* result = nullptr, bool pairs = true) {
        SetupTextBox box(surface_, back_, 100, 50, w, h);
        const int r = box.DrawMarkup(text);
        if (result) *result = r;
        std::vector<Draw> out;
        const auto records = platform::TakeTextOutRecords();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto& t = records[i];
            out.push_back({t.x, t.y, t.text, t.font.width, t.font.height, t.colour, t.font.italic});
            // The second draw of a bold text must repeat it one pixel to the right; it is checked
            // here and skipped by the extra ++i. The index needs its own test because gtest's
            // ASSERT macros cannot be used in a function that returns a value.
            if (pairs) {
                EXPECT_LT(i + 1, records.size());
                if (i + 1 < records.size()) {
                    EXPECT_EQ(records[i + 1].x, t.x + 1);
                    EXPECT_EQ(records[i + 1].text, t.text);
                }
                ++i;
            }
        }
        return out;
    }
    SetupSurface surface_;
    SetupImageBuffer back_;
};

constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(SetupTextBoxTest, LayoutTable) {
    const std::string maru = SJ("。");
    // A line advances by its greatest height plus 5, so a 20-high line at y 50 is followed by one
    // at 75. Red sits in the low byte of a colour: ff8000 becomes 0x0080FF, and in ZZ00G1 the last
    // pair is 0 * 16 + 1, giving 0x010000. The operand "0a0" is 0 * 100 + 49 * 10 + 0 = 490, with
    // half of that, 245, as the width.
    struct Case {
        const char* what;
        // "abcd" at 10 pixels a letter fills a box of 40, and a two-byte closing mark may still
        // follow on that line. With "@W024" the letters are 12 wide, "abc" fills 36, and the mark
        // goes to the next line.
        std::string text;
        // The box starts at (100, 50), so a height of 30 ends at y 80. A second 20-high line at y
        // 75 would reach 95: it is dropped and the result is 0, unless @Y came first.
        int32_t w, h;
        int result;
        // Positions are surface coordinates. A 20-high line at y 50 ends at 70; a 10-high segment
        // in it ends 2 pixels higher and a 13-high one 1 pixel higher. @X300 is a surface column,
        // while @T050 counts from the box and gives 150.
        std::vector<Draw> draws;
    } cases[] = {
        {"sizes stand on their line's bottom",
         "@H018Title@n@H016Item",
         200, 100, 1,
         {{100, 50, "Title", 10, 18, kWhite, 0}, {100, 50 + 18 + 5, "Item", 10, 16, kWhite, 0}}},
        {"a small segment in a taller line gets the correction",
         "ab@H010cd@H013e",
         200, 100, 1,
         {{100, 50, "ab", 10, 20, kWhite, 0}, {120, 50 + 20 - 10 - 1 - 1, "cd", 10, 10, kWhite, 0},
          {140, 50 + 20 - 13 - 0 - 1, "e", 10, 13, kWhite, 0}}},
        {"a closing mark hangs beyond a full line",
         "abcd" + maru + "e",
         40, 100, 1,
         {{100, 50, "abcd" + maru, 10, 20, kWhite, 0}, {100, 75, "e", 10, 20, kWhite, 0}}},
        {"wider characters do not hang",
         "@W024abc" + maru,
         36, 100, 1,
         {{100, 50, "abc", 12, 20, kWhite, 0}, {100, 75, maru, 12, 20, kWhite, 0}}},
        {"an ordinary character wraps",
         "abcde",
         40, 100, 1,
         {{100, 50, "abcd", 10, 20, kWhite, 0}, {100, 75, "e", 10, 20, kWhite, 0}}},
        {"a line full just before a break code gets no empty line",
         "abcd@nef",
         40, 100, 1,
         {{100, 50, "abcd", 10, 20, kWhite, 0}, {100, 75, "ef", 10, 20, kWhite, 0}}},
        {"centring", "abc@mx", 200, 100, 1,
         {{100 + (200 - 30) / 2, 50, "abc", 10, 20, kWhite, 0}, {100, 75, "x", 10, 20, kWhite, 0}}},
        {"right alignment", "abc@R", 200, 100, 1, {{300 - 30, 50, "abc", 10, 20, kWhite, 0}}},
        {"@@ and @Z", "a@@b@Zc", 200, 100, 1, {{100, 50, "a@b@Zc", 10, 20, kWhite, 0}}},
        {"@! is nothing and does not split", "a@!b", 200, 100, 1, {{100, 50, "ab", 10, 20, kWhite, 0}}},
        {"lead byte 0xE0 makes one character", "a\xE0\x40", 20, 100, 1,
         {{100, 50, "a", 10, 20, kWhite, 0}, {100, 75, "\xE0\x40", 10, 20, kWhite, 0}}},
        {"colour, red first; a non-hex digit counts 0", "@Cff8000a@cZZ00G1b", 200, 100, 1,
         {{100, 50, "a", 10, 20, 0x0080FF, 0}, {110, 50, "b", 10, 20, 0x010000, 0}}},
        {"italic and size by per cent", "@I@K050a@E@Bb", 200, 100, 1,
         {{100, 50, "a", 5, 10, kWhite, 1}, {105, 50, "b", 5, 10, kWhite, 0}}},
        {"@K scales the current size", "@S030@K050ab", 200, 100, 1, {{100, 50, "ab", 7, 15, kWhite, 0}}},
        {"@S sets height and half width", "@S030ab", 200, 100, 1, {{100, 50, "ab", 15, 30, kWhite, 0}}},
        {"@D moves the pen down without a break", "a@D010b", 200, 100, 1,
         {{100, 50, "a", 10, 20, kWhite, 0}, {110, 60, "b", 10, 20, kWhite, 0}}},
        {"@A lowers the next line", "a@A010b", 200, 100, 1,
         {{100, 50, "a", 10, 20, kWhite, 0}, {100, 50 + 20 + 5 + 10, "b", 10, 20, kWhite, 0}}},
        {"@T tab from the box's left", "a@T050b", 200, 100, 1,
         {{100, 50, "a", 10, 20, kWhite, 0}, {150, 50, "b", 10, 20, kWhite, 0}}},
        {"@L margin from the next line", "@L020a@nb", 200, 100, 1,
         {{100, 50, "a", 10, 20, kWhite, 0}, {120, 75, "b", 10, 20, kWhite, 0}}},
        {"@X draws the pending text there", "ab@X300c", 200, 100, 1,
         {{300, 50, "ab", 10, 20, kWhite, 0}, {320, 50, "c", 10, 20, kWhite, 0}}},
        {"digits are codes less 48", "@s0a0x", 600, 600, 1, {{100, 50, "x", 245, 490, kWhite, 0}}},
        {"text beyond the bottom is dropped", "a@nb@nc", 200, 30, 0, {{100, 50, "a", 10, 20, kWhite, 0}}},
        {"after @Y nothing is dropped", "@Y050a@nb@nc", 200, 30, 1,
         {{100, 50, "a", 10, 20, kWhite, 0}, {100, 75, "b", 10, 20, kWhite, 0}, {100, 100, "c", 10, 20, kWhite, 0}}},
        {"a text that ends with the box is whole", "a@n", 200, 30, 1, {{100, 50, "a", 10, 20, kWhite, 0}}},
        {"an operand cut by the end ends the text", "ab@s01", 200, 100, 1, {{100, 50, "ab", 10, 20, kWhite, 0}}},
        {"a NUL ends the text", std::string("ab\0cd", 5), 200, 100, 1, {{100, 50, "ab", 10, 20, kWhite, 0}}},
    };
    for (const Case& c : cases) {
        int r = -1;
        EXPECT_EQ(Run(c.text, c.w, c.h, &r), c.draws) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
    }
}

TEST_F(SetupTextBoxTest, BoldIsTheDefaultAndEOffDrawsOnce) {
    // Pair checking is off because "a" is drawn once after @E; otherwise the first "b" would be
    // taken for its twin.
    EXPECT_EQ(Run("@Ea@Bb", 200, 100, nullptr, false),
              (std::vector<Draw>{{100, 50, "a", 10, 20, kWhite, 0},
                                 {110, 50, "b", 10, 20, kWhite, 0},
                                 {111, 50, "b", 10, 20, kWhite, 0}}));
}

TEST_F(SetupTextBoxTest, BackgroundIsRestoredAndTheRegionShown) {
    const platform::WindowHandle w =
        platform::CreateMainWindow("t", [](platform::WindowHandle h, uint32_t m, platform::WParam wp, platform::LParam lp) {
            return platform::DefWindowProc(h, m, wp, lp);
        });
    ASSERT_NE(w, 0u);
    surface_.Initialise(w, 640, 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) back_.Row(y)[x] = 0x001F;
    // The background buffer is blue and the surface green, so a pixel's colour tells whether it
    // was restored. 0x00FF00 reads back as 0x03E0, green at five bits per channel, and white text
    // as 0x7FFF.
    surface_.Fill(0, 0, 640, 480, 0x00FF00);
    const uint32_t before = platform::headless::PresentCount();
    Run("abcd" + SJ("。"), 40, 30);
    EXPECT_GT(platform::headless::PresentCount(), before);
    // The box plus 4 columns and the hanging column are restored; the text is on top.
    EXPECT_EQ(surface_.Row16(50)[100 + 40 + 4 + 10 - 1], 0x001F);
    // Columns 100 to 153 are restored, 40 + 4 + 10 of them, and 154 is the first left green.
    // Downwards there is no extra margin: rows 50 to 79 are restored.
    EXPECT_EQ(surface_.Row16(50)[100 + 40 + 4 + 10], 0x03E0);
    EXPECT_EQ(surface_.Row16(79)[100], 0x001F);
    EXPECT_EQ(surface_.Row16(80)[100], 0x03E0);
    bool text = false;
    for (int32_t y = 50; y < 70; ++y)
        for (int32_t x = 100; x < 160; ++x) text |= surface_.Row16(y)[x] == 0x7FFF;
    EXPECT_TRUE(text);
    // A second drawing of nothing clears the earlier text.
    Run("", 40, 30, nullptr, false);
    for (int32_t y = 50; y < 80; ++y)
        for (int32_t x = 100; x < 154; ++x) ASSERT_EQ(surface_.Row16(y)[x], 0x001F) << x << "," << y;
    const auto& fb = platform::headless::FrameBuffer();
    // The frame buffer must show the restored blue too; its five bits 0x1F have become 0xFF in the
    // low byte.
    EXPECT_EQ(fb[std::size_t(60) * platform::headless::FrameWidth() + 120] & 0xFF, 0xFFu);
    platform::DestroyWindow(w);
}

}  // namespace
