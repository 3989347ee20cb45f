/*
 * Sends injected keys, clicks, wheel turns and focus changes through the SDL backend and checks
 * what arrives at the window procedure, and takes screen dumps to check what is drawn. The path is
 * the same throughout: an sdl::Inject call queues an event, PumpUntil takes and dispatches
 * messages, the recording procedure leaves them in Inbox, and Received searches there. Inbox is
 * shared and pumping does not empty it, so a test clears it before a step whose messages could be
 * confused with earlier ones. The window tests need a display; the key table needs none.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/Clock.h"
#include "platform/PeriodicTimer.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/SdlTesting.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/DisplayGate.h"

using namespace platform;
using plat_test::Inbox;

// The system's D-Bus library, which SDL's X11 video starts, keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// SDL keycodes by value: tests do not include SDL.
constexpr int32_t kSdlReturn = 13, kSdlA = 'a', kSdl7 = '7', kSdlEscape = 27;
// SDL gives a key without a character its scancode with bit 30 set: F1 is scancode 0x3A, so its
// keycode is 0x4000003A. Keys with a character use the character itself.
constexpr int32_t kSdlF1 = 0x4000003A, kSdlF4 = 0x4000003D, kSdlF10 = 0x40000043;
constexpr int32_t kSdlRight = 0x4000004F, kSdlLeft = 0x40000050, kSdlDown = 0x40000051, kSdlUp = 0x40000052;
constexpr int32_t kSdlLCtrl = 0x400000E0, kSdlRCtrl = 0x400000E4, kSdlLAlt = 0x400000E2, kSdlKpEnter = 0x40000058;
// SDL's modifier bit for the left Alt key. It is injected along with the keycode, because F4 alone
// does not say that Alt is down.
constexpr uint16_t kModLAlt = 0x0100;

TEST(SdlKeys, MapToVirtualKeys)
{
    // Each pair is an SDL keycode and the virtual key expected for it. Several keycodes may share
    // one virtual key: both Ctrl keys give VK_CONTROL, and keypad Enter gives VK_RETURN. Letters
    // come in lower case and go out in upper case, and 0 means that the key has no mapping.
    const std::pair<int32_t, uint32_t> table[] = {
        {kSdlA, 'A'},          {'z', 'Z'},           {kSdl7, '7'},          {kSdlReturn, VK_RETURN},
        {kSdlKpEnter, VK_RETURN}, {kSdlEscape, VK_ESCAPE}, {' ', VK_SPACE},   {kSdlF1, VK_F1},
        {kSdlF10, VK_F10},     {kSdlLeft, VK_LEFT},  {kSdlUp, VK_UP},       {kSdlRight, VK_RIGHT},
        {kSdlDown, VK_DOWN},   {kSdlLCtrl, VK_CONTROL}, {kSdlRCtrl, VK_CONTROL}, {kSdlLAlt, VK_MENU},
        {0x4000004B, VK_PRIOR}, {0x4000004E, VK_NEXT}, {0x4000004A, VK_HOME}, {0x4000004D, VK_END},
        {'\b', VK_BACK},       {'\t', VK_TAB},       {0x40000101, 0} /* SDLK_MUTE: not a game key */,
    };
    // The variable sdl does not get in the way of the namespace: before :: the compiler looks up
    // only namespaces and types, so sdl:: is still the namespace and the argument is the keycode.
    for (auto [sdl, vk] : table) EXPECT_EQ(sdl::VkFromSdlKeycode(sdl), vk) << std::hex << sdl;
}

// Gives each test the SDL backend and an empty Inbox. A test stores its window in the window
// member so that TearDown can destroy it when the test stops early.
class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELM_NEED_DISPLAY(test_display::SdlDisplay(), "display");
        ASSERT_TRUE(UseBackend(BackendKind::Sdl));
        Inbox().clear();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp skipped or failed, and some tests end with the window
        // already closed, so the handle can be 0 or dead here. The window goes first, while the
        // backend that made it is still in use.
        if (IsWindow(window)) DestroyWindow(window);
        // The backend is chosen for the whole process, so a later test would otherwise start on
        // SDL.
        UseBackend(BackendKind::Headless);
    }
    // Dispatches messages until pred holds or the time runs out.
    // Generous: a loaded machine (a parallel test run) delays real-time events a lot.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Message m;
        // The condition is tested before the clock, so it is tried at least once and a success
        // counts even when it comes late. One message is dispatched per pass: pumping stops as
        // soon as the condition holds, and later messages stay queued. The short wait on an empty
        // queue lets conditions that depend on time be tried again.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
            else WaitMessage(20);
        }
        return true;
    }
    // Looks at everything recorded since Inbox was last cleared, so it tells that a message came,
    // not when or how often.
    bool Received(uint32_t message, WParam wParam)
    {
        for (const auto& r : Inbox())
            if (r.message == message && r.wParam == wParam) return true;
        return false;
    }
    WindowHandle window = 0;
};

TEST_F(SdlWindow, OpensTranslatesInputTimesAndCloses)
{
    // "テスト" in Shift-JIS: the caption goes through CP932 to UTF-8.
    window = CreateMainWindow("\x83\x65\x83\x58\x83\x67", plat_test::RecordingProc);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(FindWindow("\x83\x65\x83\x58\x83\x67"), window);
    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(window);
    EXPECT_TRUE(SetClientSizeCentred(window, 800, 600));
    EXPECT_GT(DesktopBitsPerPixel(), 0);
    std::vector<uint32_t> picture(800 * 600, 0x336699);
    EXPECT_TRUE(Present(window, Picture{picture.data(), 800, 600, 800 * 4, DibFamily::Xrgb8888}));

    sdl::InjectKey(kSdlReturn, true);
    sdl::InjectKey(kSdlReturn, false);
    // The key-up was injected last, so once it is here the key-down must be too and can be checked
    // without waiting.
    ASSERT_TRUE(PumpUntil([&] { return Received(WM_KEYUP, VK_RETURN); }));
    EXPECT_TRUE(Received(WM_KEYDOWN, VK_RETURN));

    sdl::InjectButton(1, true, 400, 300);
    sdl::InjectButton(1, false, 400, 300);
    sdl::InjectWheel(1);
    sdl::InjectWheel(-1);
    // The wheel delta is in the high word of wParam as a signed 16-bit number: one notch back is
    // -120, which is 0x10000 - 120 = 0xFF88. This is the last event injected, so the checks below
    // find the others already recorded.
    ASSERT_TRUE(PumpUntil([&] { return Received(WM_MOUSEWHEEL, static_cast<WParam>(0xFF88u) << 16); }));
    EXPECT_TRUE(Received(WM_LBUTTONDOWN, MK_LBUTTON));
    // wParam holds the buttons still down after the event, so it is MK_LBUTTON on the press and 0
    // on the release.
    EXPECT_TRUE(Received(WM_LBUTTONUP, 0));
    EXPECT_TRUE(Received(WM_MOUSEWHEEL, static_cast<WParam>(120) << 16));
    for (const auto& r : Inbox()) {
        if (r.message == WM_LBUTTONDOWN) {
            // x is in the low word and y in the high word. The shift binds before the |, so this
            // is 400 | (300 << 16).
            EXPECT_EQ(static_cast<uint32_t>(r.lParam), 400u | 300u << 16);
        }
    }

    // Ctrl held: our own repeat makes further key-downs (X does not repeat modifiers).
    Inbox().clear();
    sdl::InjectKey(kSdlLCtrl, true);
    int ctrlDowns = 0;
    // The condition runs many times over the whole Inbox, so the count starts again from 0 on each
    // run. Three key-downs mean the injected one and at least two repeats.
    EXPECT_TRUE(PumpUntil([&] {
        ctrlDowns = 0;
        for (const auto& r : Inbox()) ctrlDowns += r.message == WM_KEYDOWN && r.wParam == VK_CONTROL;
        return ctrlDowns >= 3;
    }));
    sdl::InjectKey(kSdlLCtrl, false);

    // Window timer and the periodic timer thread.
    SetTimer(window, 5, 20);
    PeriodicTimer periodic;
    // The callback runs on the timer's thread, so it captures a copy of the handle instead of
    // reaching into the fixture. It only posts; the message is dispatched here by PumpUntil.
    const WindowHandle target = window;
    ASSERT_TRUE(periodic.Start(60, [target] { PostMessage(target, 0x8001, 0, 0); }));
    int ticks = 0;
    EXPECT_TRUE(PumpUntil([&] {
        ticks = 0;
        for (const auto& r : Inbox()) ticks += r.message == 0x8001;
        // WM_TIMER carries the id given to SetTimer, 5. Both timers must have delivered before the
        // wait ends.
        return ticks >= 5 && Received(WM_TIMER, 5);
    }));
    // The timer thread stops before Alt+F4 below destroys the window it posts to.
    periodic.Stop();
    KillTimer(window, 5);

    EXPECT_TRUE(SetFullScreen(window, true));
    EXPECT_TRUE(Present(window, Picture{picture.data(), 800, 600, 800 * 4, DibFamily::Xrgb8888}));
    EXPECT_TRUE(SetFullScreen(window, false));

    // F10 and Alt combinations are system keys; Alt+F4 closes through the default handling.
    Inbox().clear();
    sdl::InjectKey(kSdlF10, true);
    sdl::InjectKey(kSdlF10, false);
    sdl::InjectKey(kSdlLAlt, true, kModLAlt);
    sdl::InjectKey(kSdlF4, true, kModLAlt);
    // Inbox outlives the window, so the messages that led to its end can still be checked after it
    // is gone.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_TRUE(Received(WM_SYSKEYDOWN, VK_F10));
    EXPECT_FALSE(Received(WM_KEYDOWN, VK_F10));
    EXPECT_TRUE(Received(WM_SYSKEYDOWN, VK_F4));
    EXPECT_TRUE(Received(WM_CLOSE, 0));
    // WM_DESTROY must be the last thing recorded: nothing may reach the procedure after it.
    EXPECT_EQ(Inbox().back().message, WM_DESTROY);
}

TEST_F(SdlWindow, CloseBoxEndsInDestroy)
{
    window = CreateMainWindow("close box", plat_test::RecordingProc);
    ASSERT_NE(window, 0u);
    ShowWindow(window, SW_SHOWNORMAL);
    sdl::InjectClose();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(Inbox().back().message, WM_DESTROY);
}

// A picture with a mark of its own colour in each corner, on grey.
std::vector<uint32_t> CornerPicture()
{
    std::vector<uint32_t> px(800 * 600, 0x404040);
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int c = 0; c < 4; ++c) {
        // Bit 0 of c chooses the column and bit 1 the row: c = 2 gives (0, 584), the bottom left,
        // in blue. The marks are 16 pixels square, so those at 784 and 584 end exactly at the
        // picture's edges, 800 and 600.
        const int x0 = c % 2 ? 784 : 0, y0 = c / 2 ? 584 : 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x) px[size_t(y) * 800 + size_t(x)] = colours[c];
    }
    return px;
}

// With or without a window manager, full screen covers the desktop with the whole
// picture, scaled and letterboxed, and clicks come back in picture coordinates.
TEST_F(SdlWindow, FullScreenShowsTheWholePictureScaledAndMapsClicks)
{
    VELM_NEED_DISPLAY(std::system("command -v xwd >/dev/null") == 0, "xwd");
    // Both orders must give the same screen. In the second pass the client size is set while full
    // screen is already asked for, and that must not undo it.
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "full screen before the window shows" : "full screen asked while it shows");
        window = CreateMainWindow("full screen", plat_test::RecordingProc);
        ASSERT_NE(window, 0u);
        // The settings may ask for full screen before the window first shows.
        if (atStart) {
            ASSERT_TRUE(SetFullScreen(window, true));
            ASSERT_TRUE(SetClientSizeCentred(window, 800, 600));
        }
        ShowWindow(window, SW_SHOWNORMAL);
        if (!atStart) {
            ASSERT_TRUE(SetClientSizeCentred(window, 800, 600));
            ASSERT_TRUE(SetFullScreen(window, true));
        }
        const std::vector<uint32_t> picture = CornerPicture();
        const Picture shown{picture.data(), 800, 600, 800 * 4, DibFamily::Xrgb8888};
        // Presented and pumped for a while: a window manager, if any, takes its time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        // The result is not needed: the condition is used to present again on each pass until 1.5
        // seconds are over, well inside PumpUntil's own limit.
        PumpUntil([&] {
            Present(window, shown);
            return std::chrono::steady_clock::now() > until;
        });
        // The clock count in the name keeps test runs going on at the same time from writing to
        // one another's dump.
        const std::filesystem::path shot =
            std::filesystem::temp_directory_path() /
            ("velm_sdl_full_screen_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".xwd");
        // The dump is of the root window, so it has what the whole desktop shows, bars included,
        // and its pixels are in desktop coordinates.
        ASSERT_EQ(std::system(("xwd -root -silent > '" + shot.string() + "'").c_str()), 0);
        const std::string dump = e2e::ReadAll(shot);
        std::filesystem::remove(shot);

        const DisplayMode desk = GetDesktopMode();
        // The smaller ratio makes the whole picture fit. On a 1920 x 1080 desktop it is min(2.4,
        // 1.8) = 1.8, so the picture is 1440 x 1080, ox is 240 and oy is 0.
        const double scale = std::min(desk.width / 800.0, desk.height / 600.0);
        const int pw = int(800 * scale), ph = int(600 * scale);
        const int ox = (desk.width - pw) / 2, oy = (desk.height - ph) / 2;
        // With a scale of 1.8 this is 14, so the top left mark is read at (254, 14), away from
        // edges that scaling may blend.
        const int in = int(8 * scale); // the middle of a corner mark
        EXPECT_EQ(e2e::XwdPixel(dump, ox + in, oy + in), 0xFF0000u) << "top left";
        EXPECT_EQ(e2e::XwdPixel(dump, ox + pw - 1 - in, oy + in), 0x00FF00u) << "top right";
        EXPECT_EQ(e2e::XwdPixel(dump, ox + in, oy + ph - 1 - in), 0x0000FFu) << "bottom left";
        EXPECT_EQ(e2e::XwdPixel(dump, ox + pw - 1 - in, oy + ph - 1 - in), 0xFFFFFFu) << "bottom right";
        EXPECT_EQ(e2e::XwdPixel(dump, desk.width / 2, desk.height / 2), 0x404040u) << "the middle";
        // Bars exist only where the desktop's shape differs from the picture's 4:3. A gap of a
        // pixel or two may be mere rounding and is not checked.
        if (oy > 2) {
            EXPECT_EQ(e2e::XwdPixel(dump, desk.width / 2, oy / 2), 0u) << "the bar above";
        }
        if (ox > 2) {
            EXPECT_EQ(e2e::XwdPixel(dump, ox / 2, desk.height / 2), 0u) << "the bar at the left";
        }

        // A click on the bottom right mark: its place in the picture.
        Inbox().clear();
        // At 1920 x 1080 this is (1665, 1065). Less the offset and divided by 1.8 it is about
        // (791, 591) in the picture, inside the 16-pixel mark that the ranges below allow.
        sdl::InjectButton(1, true, ox + pw - 1 - in, oy + ph - 1 - in);
        sdl::InjectButton(1, false, ox + pw - 1 - in, oy + ph - 1 - in);
        ASSERT_TRUE(PumpUntil([&] { return Received(WM_LBUTTONUP, 0); }));
        for (const auto& r : Inbox()) {
            if (r.message != WM_LBUTTONDOWN) continue;
            const int x = int(r.lParam & 0xFFFF), y = int((r.lParam >> 16) & 0xFFFF);
            EXPECT_GE(x, 784);
            EXPECT_LT(x, 800);
            EXPECT_GE(y, 584);
            EXPECT_LT(y, 600);
        }

        // Back in a window: the picture as it is, where the window is.
        ASSERT_TRUE(SetFullScreen(window, false));
        const auto back = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        PumpUntil([&] {
            Present(window, shown);
            return std::chrono::steady_clock::now() > back;
        });
        // The desktop's corner in client coordinates is the negative of the window's position, so
        // subtracting it turns a client point into a desktop point. For a client area at (560,
        // 240) origin is (-560, -240), and picture pixel 8 is read at 8 + 560 = 568.
        Point origin{0, 0};
        ASSERT_TRUE(ScreenToClient(window, &origin));
        ASSERT_EQ(std::system(("xwd -root -silent > '" + shot.string() + "'").c_str()), 0);
        const std::string windowed = e2e::ReadAll(shot);
        std::filesystem::remove(shot);
        EXPECT_EQ(e2e::XwdPixel(windowed, 8 - origin.x, 8 - origin.y), 0xFF0000u) << "top left";
        EXPECT_EQ(e2e::XwdPixel(windowed, 791 - origin.x, 591 - origin.y), 0xFFFFFFu) << "bottom right";
        EXPECT_EQ(e2e::XwdPixel(windowed, 400 - origin.x, 300 - origin.y), 0x404040u) << "the middle";
        // The fixture holds one handle and the next pass overwrites it, so this window must be
        // destroyed here.
        DestroyWindow(window);
    }
}

} // namespace

namespace {

// The display's focus changes reach the program as WM_ACTIVATEAPP as well as WM_ACTIVATE.
TEST_F(SdlWindow, FocusChangesTellTheProgram)
{
    window = CreateMainWindow("focus", plat_test::RecordingProc);
    ASSERT_NE(window, 0u);
    ShowWindow(window, SW_SHOWNORMAL);
    sdl::InjectFocus(true);
    sdl::InjectFocus(false);
    // wParam 0 is the program losing activation, which only the second injected change can give.
    ASSERT_TRUE(PumpUntil([&] { return Received(WM_ACTIVATEAPP, 0); }));
    EXPECT_TRUE(Received(WM_ACTIVATE, WA_INACTIVE));
    // The first gain of focus may be recorded already. Without this the wait below could be
    // satisfied by it instead of by the new one.
    Inbox().clear();
    sdl::InjectFocus(true);
    ASSERT_TRUE(PumpUntil([&] { return Received(WM_ACTIVATE, WA_ACTIVE); }));
    EXPECT_TRUE(Received(WM_ACTIVATEAPP, 1));
}

} // namespace
