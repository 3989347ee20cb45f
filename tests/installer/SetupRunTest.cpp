// The installer run whole on the headless backend: the background from its LZ file, the
// first page drawn, keys moving the focus and the exit item ending the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "InstallerBoxes.h"
#include "installer/SetupController.h"
#include "installer/SetupImageBuffer.h"
#include "installer/SetupLz.h"
#include "installer/SetupMain.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/headless/Headless.h"

namespace {

class SetupRun : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetDesktopMode({1024, 768, 32, 60});
        platform::UseTextBackend(platform::TextBackendKind::Test);
        folder_ = std::string(VELM_BINARY_DIR) + "/setup_run_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        win_ = platform::WindowsPathFromNative(folder_);
        platform::CreateDirectory(win_);
        setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
        previous_ = platform::GetCurrentDirectory();
        platform::SetCurrentDirectory(win_);
        g_SetupController.~SetupController();
        new (&g_SetupController) SetupController();
        boxes_.Install();
    }
    void TearDown() override {
        boxes_.Remove();
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        platform::SetCurrentDirectory(previous_);
        SetupImageBuffer::DisableImageFiles();
    }
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFileAtomic(win_ + "\\" + name, bytes.data(), bytes.size()));
    }
    void Key(uint64_t at, uint32_t vk) {
        platform::headless::InputEvent e;
        e.at = at;
        e.kind = platform::headless::EventKind::KeyDown;
        e.key = vk;
        platform::headless::PushEvent(e);
        e.kind = platform::headless::EventKind::KeyUp;
        e.at = at + 10;
        platform::headless::PushEvent(e);
    }
    std::string folder_, win_, previous_;
    BoxLog boxes_;
};

TEST_F(SetupRun, BackgroundPageKeysAndExit) {
    Write("install.ist",
          "#START Caption back\n#INIT 10 10\n"
          "#SETPOS MENU 16 16 216 300\n#SETPOS PANE 232 16 624 400\n#SETPOS HELP 16 410 624 470\n"
          "#PAGE 10 Title #MENU #ITEM Story StoryHelp \"a text\" #EXIT Quit QuitHelp #ENDMENU\n"
          "#PANE #DISP Hello #ENDPANE #ENDPAGE\n#END\n");
    // A background of one colour (red 31, green 16, blue 0), written as an LZ file.
    std::vector<uint16_t> px(640 * 480, uint16_t(31 << 10 | 16 << 5));
    Write("back.cwl", LzCompress(CwdImageFormat::Encode(640, 480, px.data(), 0x21, CwdImageFormat::kDefaultAddend)));
    Write("install.cwl", "");
    Key(100, platform::VK_DOWN);
    Key(200, platform::VK_DOWN);
    Key(300, platform::VK_RETURN);
    platform::SetTextOutRecording(true);
    EXPECT_EQ(SetupWinMain("0", platform::SW_SHOWNORMAL), 0);
    const auto records = platform::TakeTextOutRecords();
    platform::SetTextOutRecording(false);
    EXPECT_TRUE(boxes_.entries.empty()) << "the exit item quits without asking: " << (boxes_.entries.empty() ? "" : boxes_.entries[0].caption + " " + boxes_.entries[0].text);
    EXPECT_EQ(g_SetupQuit, 1);

    // The page was drawn: title, items, pane and the help of the focused item.
    auto drawn = [&](const std::string& t) {
        for (const auto& r : records)
            if (r.text == t) return true;
        return false;
    };
    EXPECT_TRUE(drawn("Title"));
    EXPECT_TRUE(drawn(" Story"));
    EXPECT_TRUE(drawn("Hello"));
    EXPECT_TRUE(drawn("QuitHelp"));

    // Outside the regions the background shows as it is; inside, tinted by 0x646464.
    const auto& fb = platform::headless::FrameBuffer();
    const int32_t w = platform::headless::FrameWidth();
    EXPECT_EQ(fb[std::size_t(5) * w + 630], uint32_t(kExpand5To8[31]) << 16 | uint32_t(kExpand5To8[16]) << 8);
    const uint32_t tinted = uint32_t(kExpand5To8[12]) << 16 | uint32_t(kExpand5To8[16 * 12 / 31]) << 8;
    EXPECT_EQ(fb[std::size_t(299) * w + 17], tinted);
    EXPECT_EQ(fb[std::size_t(399) * w + 233], tinted);
    // The focused item (the second) is framed in the cursor colour.
    EXPECT_EQ(fb[std::size_t(16 + 27 + 21) * w + 16 + 7], 0x00FF00u);
}

}  // namespace
