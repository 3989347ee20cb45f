/*
 * Holds the headless message queue to the rules of Windows: retrieval order, timers, key and mouse
 * translation, focus, closing and posts from other threads. Input events are pushed with a virtual
 * time and become messages when that time is reached. Sleep moves the time on, and GetMessage
 * moves it to the next message when none is waiting, so no test depends on real waiting. Drain
 * returns the messages that are due, while Inbox holds those that reached the window procedure
 * through dispatch.
 */
#include <atomic>
#include <thread>

#include "PlatformTestSupport.h"
#include "platform/Clock.h"

using namespace platform;
namespace hl = platform::headless;
using plat_test::Inbox;

namespace {

class MessageQueue : public plat_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        hl::SetCloseWhenExhausted(false);
        window = MakeWindow();
        Drain(); // activation and first paint
    }
    // The time counts virtual milliseconds on the scale of hl::Elapsed(), so 0 is due at once.
    void Push(uint64_t at, hl::EventKind kind, uint32_t key = 0)
    {
        hl::InputEvent e;
        e.at = at;
        e.kind = kind;
        e.key = key;
        hl::PushEvent(e);
    }
    // Moves and wheel turns pass Left merely to fill the argument; it does not count as a held
    // button.
    void PushMouse(uint64_t at, hl::EventKind kind, hl::Button b, int32_t x, int32_t y, int32_t delta = 0)
    {
        hl::InputEvent e;
        e.at = at;
        e.kind = kind;
        e.button = b;
        e.x = x;
        e.y = y;
        e.wheelDelta = delta;
        hl::PushEvent(e);
    }
    WindowHandle window = 0;
};

TEST_F(MessageQueue, WindowTimersCoalesceRestartAndHaveAFloor)
{
    SetTimer(window, 0, 2); // runs at 10 ms, as on Windows
    Sleep(100);
    // Ten periods have passed, yet one message waits.
    EXPECT_EQ(Only(Drain(), WM_TIMER).size(), 1u) << "missed periods must not pile up";
    Message m;
    ASSERT_EQ(GetMessage(&m), 1);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 0u);
    // The queue was empty at 100 ms, so GetMessage moved the time to the next tick at 110.
    EXPECT_EQ(hl::Elapsed(), 110u);
    KillTimer(window, 0);

    // Setting a running id again restarts its count.
    SetTimer(window, 3, 100);
    Sleep(80);
    SetTimer(window, 3, 100);
    // 130 ms after the first call but 50 after the second: without the restart the timer would
    // have fired at 100.
    Sleep(50);
    EXPECT_TRUE(Only(Drain(), WM_TIMER).empty());
    Sleep(50);
    auto timers = Only(Drain(), WM_TIMER);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].wParam, 3u);
    EXPECT_TRUE(KillTimer(window, 3));
    // The id is gone after the first kill, which the second reports with false.
    EXPECT_FALSE(KillTimer(window, 3));
    Sleep(500);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueue, RetrievalOrderIsPostedInputPaintTimer)
{
    SetTimer(window, 5, 10);
    // The four sources are made ready in the reverse of the expected order, timer first and post
    // last, so order of arrival cannot pass for priority.
    Sleep(10);
    InvalidateWindow(window);
    Push(hl::Elapsed(), hl::EventKind::KeyDown, VK_SPACE);
    PostMessage(window, 0x8001, 0, 0);
    const auto all = Drain();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].message, 0x8001u);
    EXPECT_EQ(all[1].message, WM_KEYDOWN);
    EXPECT_EQ(all[2].message, WM_PAINT);
    EXPECT_EQ(all[3].message, WM_TIMER);
}

TEST_F(MessageQueue, QuitOnlyWhenPostedAndPeekCanLeaveMessages)
{
    PostMessage(window, WM_USER, 1, 2);
    Message m;
    // PM_NOREMOVE copies the message out and leaves it queued, so the next call finds the same
    // one.
    ASSERT_TRUE(PeekMessage(&m, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
    EXPECT_EQ(m.lParam, 2);
    EXPECT_FALSE(PeekMessage(&m, PM_REMOVE));
    PostQuitMessage(3);
    // GetMessage returns 0 for WM_QUIT, which ends the usual loop; the exit code travels in
    // wParam.
    EXPECT_EQ(GetMessage(&m), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageQueue, CloseDestroysAndLeavesNothingToTrip)
{
    SetTimer(window, 0, 10);
    PostMessage(window, WM_CLOSE, 0, 0);
    Message m;
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
    DispatchMessage(&m);
    // One dispatch yields both messages: handling WM_CLOSE destroys the window, and WM_DESTROY
    // goes to the window procedure before that dispatch returns.
    ASSERT_GE(Inbox().size(), 2u);
    EXPECT_EQ(Inbox()[Inbox().size() - 2].message, WM_CLOSE);
    EXPECT_EQ(Inbox().back().message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(window));
    // A transition step still running after the close: all harmless.
    const uint32_t pixel = 0;
    EXPECT_FALSE(Present(window, Picture{&pixel, 1, 1, 4, DibFamily::Xrgb8888}));
    EXPECT_EQ(SetTimer(window, 1, 10), 0u);
    // Destroying the window also removed the timer set at the start, so there is none left to
    // kill.
    EXPECT_FALSE(KillTimer(window, 0));
    // A post to a window that is gone still enters the queue; dispatching it finds no window and
    // returns 0.
    PostMessage(window, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, PM_REMOVE));
    EXPECT_EQ(DispatchMessage(&m), 0);
    Sleep(100);
    EXPECT_TRUE(Drain().empty());
}

struct KeyCase {
    const char* name;
    std::vector<std::pair<uint32_t, bool>> keys; // vk, down
    std::vector<std::pair<uint32_t, uint32_t>> want; // message, wParam
    bool closes;
};

TEST_F(MessageQueue, KeyTranslation)
{
    // While Alt is held, keys arrive as WM_SYSKEY messages, and F10 does so even alone. Default
    // handling turns Alt+F4 into SC_CLOSE, then WM_CLOSE, then WM_DESTROY.
    const KeyCase cases[] = {
        {"plain key", {{VK_RETURN, true}, {VK_RETURN, false}}, {{WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}}, false},
        {"F10 is a system key", {{VK_F10, true}, {VK_F10, false}}, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}, false},
        {"Alt combination", {{VK_MENU, true}, {'X', true}, {'X', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSKEYUP, 'X'}, {WM_SYSKEYUP, VK_MENU}}, false},
        {"Ctrl is a plain key", {{VK_CONTROL, true}, {'A', true}}, {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'A'}}, false},
        {"Alt+F4 closes", {{VK_MENU, true}, {VK_F4, true}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_F4}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}, {WM_DESTROY, 0}},
         true},
        {"F4 alone does not", {{VK_F4, true}}, {{WM_KEYDOWN, VK_F4}}, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with keys still down, such as Ctrl or Alt and F4, and one destroys the
        // window. Starting afresh keeps them from changing the next case, and the settings made in
        // SetUp must then be made again.
        hl::Reset();
        hl::SetCloseWhenExhausted(false);
        Inbox().clear();
        window = MakeWindow();
        Drain();
        Inbox().clear();
        for (auto [vk, down] : c.keys) Push(0, down ? hl::EventKind::KeyDown : hl::EventKind::KeyUp, vk);
        Message m;
        while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(&m);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        // Read from the Inbox, because WM_DESTROY is handed to the window procedure directly and a
        // list of queued messages would lack it.
        for (const auto& r : Inbox()) got.emplace_back(r.message, static_cast<uint32_t>(r.wParam));
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(IsWindow(window), !c.closes);
    }
}

TEST_F(MessageQueue, KeyParametersCarryRepeatAltAndUpBits)
{
    Push(0, hl::EventKind::KeyDown, VK_MENU);
    Push(0, hl::EventKind::KeyDown, 'X');
    Push(0, hl::EventKind::KeyUp, 'X');
    Push(0, hl::EventKind::KeyUp, VK_MENU);
    Push(0, hl::EventKind::KeyDown, VK_RETURN);
    Push(0, hl::EventKind::KeyUp, VK_RETURN);
    const auto all = Drain();
    ASSERT_EQ(all.size(), 6u);
    // The low word is the repeat count, 1 for a single press.
    EXPECT_EQ(static_cast<uint32_t>(all[1].lParam), KF_ALTDOWN_BIT | 1u);
    // On release KF_REPEAT_BIT says that the key was down before, so it is set on every key-up,
    // even though nothing repeated.
    EXPECT_EQ(static_cast<uint32_t>(all[2].lParam), KF_UP_BIT | KF_REPEAT_BIT | KF_ALTDOWN_BIT | 1u);
    // Alt was released before Return was pressed, so its bit is clear again.
    EXPECT_EQ(static_cast<uint32_t>(all[4].lParam), 1u);
    EXPECT_EQ(static_cast<uint32_t>(all[5].lParam), KF_UP_BIT | KF_REPEAT_BIT | 1u);
}

TEST_F(MessageQueue, HeldKeysRepeatCtrlIncludedLastKeyOnly)
{
    Push(0, hl::EventKind::KeyDown, VK_CONTROL);
    Push(700, hl::EventKind::KeyDown, 'A'); // takes the repeat over from Ctrl
    Push(1300, hl::EventKind::KeyUp, 'A');
    Push(1400, hl::EventKind::KeyUp, VK_CONTROL);
    std::vector<std::pair<uint64_t, uint32_t>> downs;
    Message m;
    for (;;) {
        // GetMessage moves virtual time to each message, so Elapsed() read right after it is the
        // moment the key repeated.
        ASSERT_EQ(GetMessage(&m), 1);
        if (m.message == WM_KEYDOWN) downs.emplace_back(hl::Elapsed(), static_cast<uint32_t>(m.wParam));
        if (m.message == WM_KEYUP && m.wParam == VK_CONTROL) break;
    }
    std::vector<std::pair<uint64_t, uint32_t>> want = {{0, VK_CONTROL}};
    // Repeats start 500 ms after the press and follow every 33 ms: 500, 533 and so on up to 698,
    // just before 'A' takes over.
    for (uint64_t t = 500; t < 700; t += 33) want.emplace_back(t, VK_CONTROL);
    want.emplace_back(700, 'A');
    // 'A' waits its own 500 ms and repeats at 1200, 1233, 1266 and 1299. After its release at 1300
    // Ctrl is still held but does not resume, so nothing more is expected up to 1400.
    for (uint64_t t = 1200; t < 1300; t += 33) want.emplace_back(t, 'A');
    EXPECT_EQ(downs, want);
}

TEST_F(MessageQueue, MouseMessagesCarryHeldButtonsAndPackedPositions)
{
    PushMouse(0, hl::EventKind::ButtonDown, hl::Button::Left, 10, 20);
    PushMouse(0, hl::EventKind::ButtonDown, hl::Button::Right, 11, 21);
    // A press counts its own button among the held ones, a release does not: this one carries just
    // the right button.
    PushMouse(0, hl::EventKind::ButtonUp, hl::Button::Left, 12, 22);
    Push(0, hl::EventKind::KeyDown, VK_CONTROL);
    // Positions are signed 16-bit halves, so -3 is packed as 0xFFFD.
    PushMouse(0, hl::EventKind::ButtonUp, hl::Button::Right, -3, 700);
    PushMouse(0, hl::EventKind::ButtonDown, hl::Button::Middle, 0, 0);
    PushMouse(0, hl::EventKind::Wheel, hl::Button::Left, 5, 5, 120);
    // The wheel's turn is the signed high word of wParam: -240 is 0xFF10.
    PushMouse(0, hl::EventKind::Wheel, hl::Button::Left, 5, 5, -240);
    PushMouse(0, hl::EventKind::Move, hl::Button::Left, 1, 1);
    const auto all = Drain();
    struct Want {
        uint32_t message;
        uint32_t wParam;
        uint32_t lParam;
    };
    const Point o = hl::WindowOrigin();
    // Wheel messages alone use screen positions, so the window's origin is added to the client
    // position 5,5.
    const uint32_t wheelAt = uint32_t(uint16_t(5 + o.x)) | uint32_t(uint16_t(5 + o.y)) << 16;
    const Want want[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 10 | 20 << 16},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 11 | 21 << 16},
        {WM_LBUTTONUP, MK_RBUTTON, 12 | 22 << 16},
        {WM_KEYDOWN, VK_CONTROL, 1},
        {WM_RBUTTONUP, MK_CONTROL, 0xFFFDu | 700u << 16},
        {WM_MBUTTONDOWN, MK_CONTROL | MK_MBUTTON, 0},
        {WM_MOUSEWHEEL, 120u << 16 | MK_CONTROL | MK_MBUTTON, wheelAt}, // screen coordinates
        {WM_MOUSEWHEEL, 0xFF10u << 16 | MK_CONTROL | MK_MBUTTON, wheelAt},
        {WM_MOUSEMOVE, MK_CONTROL | MK_MBUTTON, 1 | 1 << 16},
    };
    ASSERT_EQ(all.size(), std::size(want));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].message, want[i].message);
        EXPECT_EQ(all[i].wParam, want[i].wParam);
        EXPECT_EQ(static_cast<uint32_t>(all[i].lParam), want[i].lParam);
    }
    // The high bit means held. Ctrl and the middle button were never released, the left one was.
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_MBUTTON) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(MessageQueue, MovesCoalesceToTheLatest)
{
    PushMouse(0, hl::EventKind::Move, hl::Button::Left, 1, 1);
    PushMouse(0, hl::EventKind::Move, hl::Button::Left, 2, 2);
    PushMouse(0, hl::EventKind::Move, hl::Button::Left, 3, 4);
    const auto all = Drain();
    // Three moves that wait together become one message with the last position; the earlier two
    // are lost.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(all[0].lParam), 3u | 4u << 16);
}

TEST_F(MessageQueue, CursorInClientCoordinatesWindowedAndLetterboxed)
{
    // Takes a client position through the whole way round: the event moves the cursor, Drain lets
    // it take effect, and the screen position read back is converted to client again.
    auto clientOf = [&](int32_t x, int32_t y) {
        PushMouse(hl::Elapsed(), hl::EventKind::Move, hl::Button::Left, x, y);
        Drain();
        Point p;
        EXPECT_TRUE(GetCursorPos(&p));
        EXPECT_TRUE(ScreenToClient(window, &p));
        return std::make_pair(p.x, p.y);
    };
    EXPECT_EQ(clientOf(-5, 700), std::make_pair(-5, 700)); // outside the window too
    ASSERT_TRUE(SetClientSizeCentred(window, 800, 600));
    EXPECT_EQ(hl::WindowOrigin().x, (1920 - 800) / 2);
    EXPECT_EQ(clientOf(799, 0), std::make_pair(799, 0));
    ASSERT_TRUE(SetFullScreen(window, true));
    EXPECT_TRUE(IsFullScreen(window));
    // 1920x1080 shows 800x600 at 1.8x with 240 pixels of border left and right.
    Point screen{240, 0};
    ASSERT_TRUE(ScreenToClient(window, &screen));
    EXPECT_EQ(screen.x, 0);
    // The last screen pixel of the picture: (1679 - 240) / 1.8 is 799.4 and 1079 / 1.8 is 599.4,
    // both rounded down.
    screen = {1679, 1079};
    ASSERT_TRUE(ScreenToClient(window, &screen));
    EXPECT_EQ(screen.x, 799);
    EXPECT_EQ(screen.y, 599);
    // Scaling must not lose a pixel on the way back. Client 1 lies at 240 + 1.8 = 241.8; cut to
    // 241 it would return as 0.
    for (int32_t x : {0, 1, 399, 400, 799})
        for (int32_t y : {0, 1, 300, 599}) EXPECT_EQ(clientOf(x, y), std::make_pair(x, y));
    ASSERT_TRUE(SetFullScreen(window, false));
    EXPECT_EQ(clientOf(100, 100), std::make_pair(100, 100));
}

// The program is told as a whole (WM_ACTIVATEAPP) as well as its window, in Windows'
// order: the application first on the way in, last on the way out.
TEST_F(MessageQueue, FocusMakesTheWindowAndTheProgramActiveOrNot)
{
    EXPECT_EQ(GetActiveWindow(), window);
    hl::InputEvent e;
    e.kind = hl::EventKind::Focus;
    e.focus = false;
    hl::PushEvent(e);
    // The active window changes as soon as the event is pushed, before its messages are read.
    EXPECT_EQ(GetActiveWindow(), 0u);
    hl::PushEvent(e);  // no change, no message
    e.focus = true;
    hl::PushEvent(e);
    EXPECT_EQ(GetActiveWindow(), window);
    std::vector<std::pair<uint32_t, WParam>> seen;
    // Nothing was read in between, so this one Drain sees the messages of both changes.
    for (const auto& m : Drain()) seen.emplace_back(m.message, m.wParam);
    const std::vector<std::pair<uint32_t, WParam>> want = {
        {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, WA_ACTIVE}};
    EXPECT_EQ(seen, want);
}

TEST_F(MessageQueue, PostsFromOtherThreadsAllArriveInOrder)
{
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The thread's number goes in wParam and its running count in lParam, so that each
            // thread can be checked by itself.
            for (int i = 0; i < kEach; ++i) PostMessage(window, 0x8001, static_cast<WParam>(t), i);
        });
    // All threads must have ended before the queue is drained, or late posts would be missed.
    for (auto& th : threads) th.join();
    std::vector<int> next(kThreads, 0);
    for (const auto& m : Drain()) {
        ASSERT_EQ(m.message, 0x8001u);
        // Threads may interleave in any way; what has to hold is that each one's own posts keep
        // their order.
        EXPECT_EQ(m.lParam, next[m.wParam]++);
    }
    // Catches lost messages at the end of a thread's run, which the order check cannot see.
    for (int n : next) EXPECT_EQ(n, kEach);
}

TEST_F(MessageQueue, SingleInstanceAndDisplaySettings)
{
    EXPECT_EQ(FindWindow("test"), window);
    EXPECT_EQ(FindWindow("other"), 0u);
    // Stands for a window of another program, which is how a second instance finds the first.
    hl::AddForeignWindow("other");
    EXPECT_NE(FindWindow("other"), 0u);

    EXPECT_EQ(DesktopBitsPerPixel(), 32);
    SetForce16BitDesktop(true);
    EXPECT_EQ(DesktopBitsPerPixel(), 16);
    // Forcing 16 bits changes the reported depth and leaves the desktop's size alone.
    EXPECT_EQ(GetDesktopMode().width, 1920);
    SetForce16BitDesktop(false);

    hl::SetFullScreenFails(true);
    EXPECT_FALSE(SetFullScreen(window, true));
    // A failed switch must leave the window in its windowed state, not half changed.
    EXPECT_FALSE(IsFullScreen(window));

    hl::FailNextWindowCreation();
    // Failure is reported as the handle 0.
    EXPECT_EQ(CreateMainWindow("second", plat_test::RecordingProc), 0u);
}

} // namespace
