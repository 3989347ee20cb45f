/*
 * Checks what the headless display leaves for a test to look at: the pixels after Present, the
 * frame's hash, the PNG captures and the text log. Present clips a picture into the 800 by 600
 * frame, counts it, logs it and, once a capture folder is set, writes it out. Frame, count and log
 * are shared state, which Reset returns to the start, so a window has to be made anew after it.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "PlatformTestSupport.h"
#include "platform/Clock.h"

using namespace platform;
namespace hl = platform::headless;

namespace {

class HeadlessOutput : public plat_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        window = MakeWindow();
    }
    // Rows follow each other without padding. Neither coordinate is checked, so callers must stay
    // inside the frame.
    uint32_t At(int32_t x, int32_t y) const { return hl::FrameBuffer()[static_cast<size_t>(y) * hl::FrameWidth() + x]; }
    WindowHandle window = 0;
};

TEST_F(HeadlessOutput, Rgb555ExpandsLikeTheSixteenBitPresenter)
{
    // Five-bit levels are widened so that full stays full: 31 becomes 255 and 1 becomes 8, as v <<
    // 3 | v >> 2 gives. 0x0421 has level 1 in all three channels.
    const uint16_t pixels[4] = {0x7FFF, 0x0421, 0xFC00 /* bit 15 ignored */, 0x001F};
    ASSERT_TRUE(Present(window, Picture{pixels, 4, 1, 8, DibFamily::Rgb555}));
    EXPECT_EQ(At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(At(1, 0), 0x080808u);
    EXPECT_EQ(At(2, 0), 0xFF0000u);
    EXPECT_EQ(At(3, 0), 0x0000FFu);
    // The picture is four pixels wide, so the fifth stays black.
    EXPECT_EQ(At(4, 0), 0u);
}

TEST_F(HeadlessOutput, PresentClipsLikeBitBltAndHonoursThePitch)
{
    // A 797-wide picture in rows of 800 words: pitch and width differ.
    std::vector<uint32_t> picture(800 * 600);
    // Each pixel carries its own position, x in the low 12 bits and y above them. The 0x800000 bit
    // keeps even pixel 0,0 apart from the black frame.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) picture[y * 800 + x] = 0xFF800000u | (y << 12) | x; // top byte ignored
    const Picture pic{picture.data(), 797, 600, 800 * 4, DibFamily::Xrgb8888};
    ASSERT_TRUE(Present(window, pic));
    EXPECT_EQ(At(796, 599), 0x800000u | (599u << 12) | 796u);
    EXPECT_EQ(At(797, 0), 0u) << "beyond the picture's width nothing is copied";

    hl::Reset();
    window = MakeWindow();
    const Rect src{-10, -10, 900, 700};
    ASSERT_TRUE(Present(window, pic, &src, 5, 0));
    // The source starts at -10: the destination moves by 10 as BitBlt does.
    EXPECT_EQ(At(15, 10), 0x800000u);
    EXPECT_EQ(At(14, 10), 0u);
    EXPECT_EQ(At(15, 9), 0u);
    EXPECT_EQ(At(16, 11), 0x800000u | (1u << 12) | 1u);
    // The text before "present" is cut off. The rectangle gives edges, not a size: 15 + 797 is
    // clipped to 800 and 10 + 600 to 600. The count is 1 again because of the Reset above.
    EXPECT_EQ(hl::Log().back().substr(hl::Log().back().find("present")), "present 1 rect=15,10,800,600 hash=" +
              [] {
                  char buf[24];
                  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(hl::FrameHash()));
                  return std::string(buf);
              }());

    const Rect outside{0, 0, 10, 10};
    ASSERT_TRUE(Present(window, pic, &outside, 800, 0)); // nothing to copy, still shown
    // Ten pixels of four bytes need 40 bytes a row, one more than given.
    EXPECT_FALSE(Present(window, Picture{picture.data(), 10, 10, 39, DibFamily::Xrgb8888})) << "pitch too small";
    EXPECT_FALSE(Present(window, Picture{nullptr, 10, 10, 40, DibFamily::Xrgb8888}));
}

TEST_F(HeadlessOutput, FramesHashAndCaptureAsPng)
{
    const auto dir = std::filesystem::temp_directory_path() / ("velm_plat_capture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The same seed gives the same folder name, so an earlier run's files must go first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A capture folder that is not there yet is made.
    hl::SetCaptureFolder((dir / "frames" / "run1").string());
    const uint64_t blank = hl::FrameHash();
    const uint32_t red = 0xFF0000;
    const Rect one{0, 0, 1, 1};
    const Picture pic{&red, 1, 1, 4, DibFamily::Xrgb8888};
    ASSERT_TRUE(Present(window, pic, &one, 10, 10));
    EXPECT_NE(hl::FrameHash(), blank);
    EXPECT_EQ(hl::PresentCount(), 1u);
    // The number in the name is the present count, starting at 1.
    const auto png = dir / "frames" / "run1" / "frame_000001.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream in(png, std::ios::binary);
    char sig[8];
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), "\x89PNG\r\n\x1a\n");
    // Width and height in the header chunk, big-endian.
    char ihdr[16];
    // Four bytes of length, four of type, then width and height of four bytes each.
    in.read(ihdr, 16);
    EXPECT_EQ(std::string(ihdr + 4, 4), "IHDR");
    // The low two bytes are enough for 800 and 600.
    EXPECT_EQ(static_cast<unsigned char>(ihdr[10]) << 8 | static_cast<unsigned char>(ihdr[11]), 800);
    EXPECT_EQ(static_cast<unsigned char>(ihdr[14]) << 8 | static_cast<unsigned char>(ihdr[15]), 600);
    // Unlike the capture folder, a missing folder is not made here.
    EXPECT_FALSE(hl::WritePng((dir / "no" / "x.png").string(), hl::FrameBuffer(), 800, 600));
    // Two pixels cannot fill 800 by 600, so the call refuses.
    EXPECT_FALSE(hl::WritePng((dir / "small.png").string(), {1, 2}, 800, 600));
    // The frame outlives the window, for tests that look after the program ended.
    DestroyWindow(window);
    EXPECT_EQ(hl::FrameBuffer()[10 * 800 + 10], 0xFF0000u);
    std::filesystem::remove_all(dir);
}

TEST_F(HeadlessOutput, LogsCaptionTimersAndWindowLife)
{
    hl::SetClock(0x100);
    // The whole log is compared below, so the lines from making the window have to go.
    hl::ClearLog();
    SetWindowCaption(window, "\x83\x7E\x83\x8B");
    // The log shows the period as asked for, 2, not the longer one the timer runs at.
    SetTimer(window, 0, 2);
    Sleep(30);
    KillTimer(window, 0);
    // On the 1920 by 1080 desktop, (1920 - 800) / 2 is 560 and (1080 - 600) / 2 is 240.
    SetClientSizeCentred(window, 800, 600);
    SetFullScreen(window, true);
    const std::vector<std::string> want = {
        "t=0 caption \"\\x83~\\x83\\x8B\"",
        "t=0 timer set id=0 period=2",
        "t=30 timer kill id=0",
        "t=30 client size 800x600 centred at 560,240",
        "t=30 fullscreen on",
    };
    EXPECT_EQ(hl::Log(), want);
    EXPECT_EQ(hl::WindowCaption(), "\x83\x7E\x83\x8B");
}

} // namespace
