// Message boxes on the SDL backend, in our own box (what shows when SDL cannot show its
// box): the keys and clicks choose the buttons Windows would, and stderr has the box and
// the button chosen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/sdl/SdlDialogTesting.h"
#include "platform/sdl/SdlTesting.h"
#include "tests/support/DisplayGate.h"

using namespace platform;
using plat_test::Inbox;

namespace {

constexpr int32_t kSdlReturn = '\r', kSdlEscape = 27, kSdlRight = 0x4000004F, kSdlLeft = 0x40000050;

// What the box does once it shows: keys (or -1 - index for a click on a button).
std::vector<int32_t> g_actions;
int g_inkPixels = 0;

void Act()
{
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    if (sdl::MessageBoxPicture(&px, &w, &h)) {
        g_inkPixels = 0;
        for (uint32_t p : px) g_inkPixels += (p & 0xFFFFFF) < 0x404040;
    }
    for (int32_t a : g_actions) {
        if (a < 0) sdl::InjectMessageBoxClick(-1 - a);
        else sdl::InjectMessageBoxKey(a);
    }
}

// A box that never ends fails the run instead of holding it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "a message box did not end\n");
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

class SdlMessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELM_NEED_DISPLAY(test_display::SdlDisplay(), "display");
        ASSERT_TRUE(UseBackend(BackendKind::Sdl));
        sdl::UseOwnMessageBoxOnly(true);
        sdl::OnMessageBoxShown(Act);
    }
    void TearDown() override
    {
        sdl::OnMessageBoxShown(nullptr);
        sdl::UseOwnMessageBoxOnly(false);
        UseBackend(BackendKind::Headless);
    }
};

TEST_F(SdlMessageBox, KeysAndClicksChooseTheirButtons)
{
    const struct {
        uint32_t flags;
        std::vector<int32_t> actions;
        int expected;
        const char* label;
    } cases[] = {
        {MB_OK, {kSdlReturn}, IDOK, "OK"},
        {MB_OK, {kSdlEscape}, IDOK, "OK"},
        {MB_OKCANCEL, {kSdlEscape}, IDCANCEL, "Cancel"},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {kSdlReturn}, IDNO, "No"},
        // A yes/no box has no button for Esc: it stays until one is chosen.
        {MB_YESNO, {kSdlEscape, kSdlRight, kSdlReturn}, IDNO, "No"},
        {MB_YESNO | MB_DEFBUTTON2, {kSdlLeft, kSdlReturn}, IDYES, "Yes"},
        {MB_ABORTRETRYIGNORE, {-1 - 2}, IDIGNORE, "Ignore"},
        {MB_RETRYCANCEL, {-1 - 0}, IDRETRY, "Retry"},
    };
    Watchdog watchdog(std::chrono::seconds(60));
    for (const auto& c : cases) {
        g_actions = c.actions;
        g_inkPixels = 0;
        testing::internal::CaptureStderr();
        // "確認" and a line of its own.
        const int got = MessageBox(0, "\x8a\x6d\x94\x46\r\nline two", "box test", c.flags | MB_ICONQUESTION);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected) << std::hex << c.flags;
        EXPECT_NE(err.find("box test: 確認\nline two\n"), std::string::npos) << err;
        EXPECT_NE(err.find(std::string("box test: -> ") + c.label + "\n"), std::string::npos) << err;
        EXPECT_GT(g_inkPixels, 40) << "the text and the labels are drawn";
    }
}

// Over a shown game window: a key held into the box and let go there is let go for the
// game too, and the keyboard comes back to the game window when the box ends (without a
// window manager nobody else gives it back).
TEST_F(SdlMessageBox, TheGameWindowGetsItsKeyboardBack)
{
    VELM_NEED_DISPLAY(std::system("command -v xdotool >/dev/null") == 0, "xdotool");
    const WindowHandle window = CreateMainWindow("box owner", plat_test::RecordingProc);
    ASSERT_NE(window, 0u);
    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(window);
    Inbox().clear();
    auto pumpUntil = [](const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        Message m;
        while (!pred() && std::chrono::steady_clock::now() < end) {
            if (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
            else WaitMessage(20);
        }
        return pred();
    };
    auto got = [](uint32_t message, WParam key) {
        for (const auto& r : Inbox())
            if (r.message == message && r.wParam == key) return true;
        return false;
    };
    // The pointer over the window: where the keyboard goes while nobody gives it.
    Point origin{0, 0};
    ASSERT_TRUE(ScreenToClient(window, &origin));
    std::system(("xdotool mousemove " + std::to_string(400 - origin.x) + " " + std::to_string(300 - origin.y)).c_str());
    sdl::InjectKey('a', true);
    ASSERT_TRUE(pumpUntil([&] { return got(WM_KEYDOWN, 'A'); }));

    Watchdog watchdog(std::chrono::seconds(60));
    g_actions = {kSdlReturn};
    EXPECT_EQ(MessageBox(window, "held", "box test", MB_OK), IDOK);
    EXPECT_TRUE(pumpUntil([&] { return got(WM_KEYUP, 'A'); })) << "the key let go in the box";
    EXPECT_EQ(GetKeyState('A') & 0x8000, 0);

    Inbox().clear();
    std::system("xdotool key b");
    EXPECT_TRUE(pumpUntil([&] { return got(WM_KEYDOWN, 'B'); })) << "a key after the box";
    DestroyWindow(window);
}

} // namespace
