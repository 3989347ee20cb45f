// The compile progress line in the main window at start-up.
#include <gtest/gtest.h>

#include <string>

#include "FrameFakes.h"
#include "app/CompileProgress.h"
#include "app/WinMain.h"
#include "platform/Sjis.h"
#include "platform/Text.h"
#include "platform/headless/Headless.h"
#include "script/compiler/CompileEnv.h"
#include "script/compiler/CompileHooks.h"

namespace {

namespace hl = platform::headless;

// Checks the progress text at three depths: drawn directly into a window, drawn through the hook
// while WinMain loads a scenario, and drawn from a line number by the compile environment. Each
// test reads back what the text recorder captured, so the fixture selects the headless and test
// backends before it starts recording. The hook and the main window handle are globals that the
// tests set or clear themselves.
struct CompileProgress : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        platform::UseTextBackend(platform::TextBackendKind::Test);
        hl::Reset();
        platform::SetTextOutRecording(true);
        // Taking the records also empties the list, so text drawn before this test cannot count
        // towards its totals.
        platform::TakeTextOutRecords();
    }
    void TearDown() override {
        platform::SetTextOutRecording(false);
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        // The calls object is a local of the test body and is already destroyed here, so the
        // pointer to it must not stay registered.
        SetFrameCalls(nullptr);
        hl::Reset();
    }
    const std::string text = platform::Utf8ToSjis("処理済みの行：") + "12";
};

TEST_F(CompileProgress, DrawsBlackOnWhiteAtTheTopLeftAndShowsIt) {
    const platform::WindowHandle w = platform::CreateMainWindow("progress", platform::DefWindowProc);
    ASSERT_NE(w, 0u);
    const uint32_t presents = hl::PresentCount();
    DrawCompileProgress(w, text.c_str());

    const auto records = platform::TakeTextOutRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].x, 0);
    EXPECT_EQ(records[0].y, 0);
    EXPECT_EQ(records[0].text, text);
    EXPECT_EQ(records[0].colour, 0x000000u);
    EXPECT_EQ(records[0].font.charSet, platform::kShiftJisCharset);
    EXPECT_EQ(hl::PresentCount(), presents + 1);

    // The text's cell is white paper with black ink; the rest of the client area is
    // left as it was.
    const platform::FontHandle font = platform::CreateFontIndirect(records[0].font);
    platform::TextMetrics tm;
    platform::GetTextMetrics(font, &tm);
    // The cell is measured with the very font that was recorded, so the expected width follows the
    // drawing code's choice of font.
    const int32_t cellWidth = platform::GetTextExtent(font, text.c_str(), int32_t(text.size()));
    platform::DeleteFont(font);
    const auto& frame = hl::FrameBuffer();
    const int32_t fw = hl::FrameWidth();
    int white = 0, black = 0, outside = 0;
    for (int32_t y = 0; y < hl::FrameHeight(); ++y)
        for (int32_t x = 0; x < fw; ++x) {
            // The mask drops the top byte, leaving the colour alone to be compared.
            const uint32_t p = frame[size_t(y) * size_t(fw) + size_t(x)] & 0xFFFFFF;
            if (x < cellWidth && y < tm.height)
                (p == 0xFFFFFF ? white : p == 0 ? black : outside) += 1;
            else if (p != 0)
                ++outside;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(outside, 0);

    // A window that is gone, or no text, draws nothing.
    platform::DestroyWindow(w);
    // The records were taken above, so an empty list at the end covers just these two calls.
    DrawCompileProgress(w, text.c_str());
    DrawCompileProgress(0, nullptr);
    EXPECT_TRUE(platform::TakeTextOutRecords().empty());
}

TEST_F(CompileProgress, TheEntryLetsTheCompilerDrawIntoTheMainWindow) {
    // Cleared first, so a hook found during the load must have been set by WinMain.
    g_CompileProgressHook = nullptr;
    RecordingCalls calls;
    SetFrameCalls(&calls);
    platform::WindowHandle during = 0;
    calls.duringScenarioLoad = [&] {
        // Stored before the assertion, because a failing ASSERT leaves the lambda but not the
        // test.
        during = g_MainWindow;
        ASSERT_NE(g_CompileProgressHook, nullptr);
        g_CompileProgressHook(text.c_str());
    };
    calls.scenarioResult = 0;  // a compile-only start
    EXPECT_EQ(WinMain(nullptr, nullptr, "2", platform::SW_SHOWNORMAL), 0);
    EXPECT_NE(during, 0u);
    const auto records = platform::TakeTextOutRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, text);
}

TEST_F(CompileProgress, TheGameCompilerShowsItsLineCount) {
    const platform::WindowHandle w = platform::CreateMainWindow("progress", platform::DefWindowProc);
    g_MainWindow = w;
    BindCompileProgress();
    hl::Advance(1000);  // past the pause between two drawings
    // The clock does not move between the two calls, so 7 is drawn and 8 falls within the pause.
    DefaultCompileEnv().Progress(7);
    DefaultCompileEnv().Progress(8);  // too soon after the last: not drawn
    // TearDown does not reset these two globals, so the test does it before they can reach the
    // next one.
    g_MainWindow = 0;
    g_CompileProgressHook = nullptr;
    const auto records = platform::TakeTextOutRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, platform::Utf8ToSjis("処理済みの行：") + "7");
}

} // namespace
