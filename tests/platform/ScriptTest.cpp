/*
 * Checks input scripts from text to effect: parsing into timed events and box answers, error
 * messages with line numbers, and playback through the headless message loop. In the playback
 * tests a script is loaded first, then a window is made and messages are pumped until the script
 * runs out and the window closes. What happened is read back from the window's inbox, the headless
 * log and the list of message boxes. All of these are shared state, which the fixture resets
 * around each test.
 */
#include "PlatformTestSupport.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/headless/Script.h"

using namespace platform;
namespace hl = platform::headless;
using plat_test::Inbox;

namespace {

TEST(Script, ParsesEveryCommand)
{
    hl::Script s;
    std::string error;
    // A time with a plus sign counts from the line before, so +20 after 100 is 120. Key names work
    // in either case, with or without the VK_ prefix, or as a hex code.
    ASSERT_TRUE(hl::ParseScript("# a comment\n"
                                "100 keydown RETURN\n"
                                "+20 keyup vk_return   # trailing comment\n"
                                "200 press 0x41\n"
                                "210 down left 10 -20\n"
                                "220 up right 799 599\n"
                                "230 click middle 1 2\n"
                                "300 wheel -120 400 300\n"
                                "310 move 5 6\n"
                                "320 focus off\n"
                                "330 close\n"
                                "box no\n"
                                "box IDRETRY\n"
                                "box 1\n",
                                &s, &error))
        << error;
    using K = hl::EventKind;
    struct Want {
        uint64_t at;
        K kind;
        uint32_t key;
        int32_t x, y;
    };
    // Ten timed lines give twelve events, because press and click each add a release 50 later.
    // Events are ordered by time, not by line: the key pressed at 200 is released at 250, after
    // the click's button-down at 230. Box lines add no events.
    const Want want[] = {
        {100, K::KeyDown, VK_RETURN, 0, 0}, {120, K::KeyUp, VK_RETURN, 0, 0}, {200, K::KeyDown, 'A', 0, 0},
        {210, K::ButtonDown, 0, 10, -20},   {220, K::ButtonUp, 0, 799, 599}, {230, K::ButtonDown, 0, 1, 2},
        {250, K::KeyUp, 'A', 0, 0},         {280, K::ButtonUp, 0, 1, 2},     {300, K::Wheel, 0, 400, 300},
        {310, K::Move, 0, 5, 6},            {320, K::Focus, 0, 0, 0},        {330, K::Close, 0, 0, 0},
    };
    // Has to stop the test on a mismatch, since the loop indexes want by the position in s.events.
    ASSERT_EQ(s.events.size(), std::size(want));
    for (size_t i = 0; i < s.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.events[i].at, want[i].at);
        EXPECT_EQ(s.events[i].kind, want[i].kind);
        EXPECT_EQ(s.events[i].key, want[i].key);
        EXPECT_EQ(s.events[i].x, want[i].x);
        EXPECT_EQ(s.events[i].y, want[i].y);
    }
    EXPECT_EQ(s.events[3].button, hl::Button::Left);
    EXPECT_EQ(s.events[4].button, hl::Button::Right);
    EXPECT_EQ(s.events[5].button, hl::Button::Middle);
    EXPECT_EQ(s.events[8].wheelDelta, -120);
    EXPECT_FALSE(s.events[10].focus);
    // Answers keep their order in the script and may be a short name, an ID name or a number.
    EXPECT_EQ(s.boxAnswers, (std::vector<int>{IDNO, IDRETRY, IDOK}));
}

TEST(Script, RejectsBadLinesWithTheirNumber)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"10 jump\n", "line 1: unknown command 'jump'"},
        {"\n10 keydown NOPE\n", "line 2: unknown key 'NOPE'"},
        {"x keydown A\n", "line 1: bad time 'x'"},
        {"-5 keydown A\n", "line 1: bad time '-5'"},
        {"20 move 1 1\n10 move 1 1\n", "line 2: time goes backwards"},
        {"10 down left 1\n", "line 1: DOWN takes left|right|middle X Y"},
        {"10 down side 1 1\n", "line 1: DOWN takes left|right|middle X Y"},
        {"10 move 1 70000\n", "line 1: move takes X Y"},
        {"10 wheel many 1 1\n", "line 1: wheel takes DELTA X Y"},
        {"10 focus maybe\n", "line 1: focus takes on|off"},
        {"box perhaps\n", "line 1: unknown box answer 'perhaps'"},
        {"10\n", "line 1: missing command"},
        {"10 keydown 0x100\n", "line 1: unknown key '0x100'"},
    };
    for (const auto& c : cases) {
        hl::Script s;
        std::string error;
        EXPECT_FALSE(hl::ParseScript(c.text, &s, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// Inherits the reset before and after each test, so no script, log entry or box answer carries
// over.
class ScriptedRun : public plat_test::HeadlessTest {
protected:
    // The frame loop's shape: wait, dispatch, until the window is gone.
    void RunUntilClosed(WindowHandle w)
    {
        Message m;
        // The guard turns a window that never closes into a failed check rather than an endless
        // loop of messages.
        for (int guard = 0; IsWindow(w) && guard < 100000; ++guard) {
            if (GetMessage(&m) > 0) DispatchMessage(&m);
        }
        ASSERT_FALSE(IsWindow(w));
    }
};

TEST_F(ScriptedRun, InputArrivesOnTimeAndTheEndClosesTheWindow)
{
    std::string error;
    ASSERT_TRUE(hl::LoadScript("1000 click left 400 300\n"
                               "1500 keydown RETURN\n"
                               "1600 keyup RETURN\n"
                               "1700 wheel 120 10 10\n",
                               &error))
        << error;
    const WindowHandle w = MakeWindow();
    // The short timer floods the run with WM_TIMER, so its dispatches are kept out of the log and
    // filtered from the inbox below.
    SetTimer(w, 0, 2);
    hl::SetLogTimerDispatch(false);
    RunUntilClosed(w);
    std::vector<uint32_t> seen;
    for (const auto& r : Inbox())
        if (r.message != WM_TIMER && r.message != WM_PAINT && r.message != WM_CREATE && r.message != WM_ACTIVATE &&
            r.message != WM_ACTIVATEAPP)
            seen.push_back(r.message);
    // The last two come from the end of the script: RecordingProc passes WM_CLOSE to the default
    // handling, which destroys the window.
    const std::vector<uint32_t> want = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_MOUSEWHEEL,
                                        WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(seen, want);
    // The close comes at the first wait after the last event, within one timer period.
    EXPECT_GE(hl::Elapsed(), 1700u);
    EXPECT_LE(hl::Elapsed(), 1710u);
    const auto& log = hl::Log();
    // The position is packed with y in the high word and x in the low one: 300 is 0x12c and 400 is
    // 0x190.
    EXPECT_NE(std::find(log.begin(), log.end(), "t=1000 dispatch WM_LBUTTONDOWN w=0x1 l=0x12c0190"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "t=1500 dispatch WM_KEYDOWN w=0xd l=0x1"), log.end());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("script exhausted: close") != std::string::npos; }));
}

TEST_F(ScriptedRun, SameScriptSameLog)
{
    const std::string script = "0 move 1 1\n50 press SPACE\n+700 keydown CONTROL\n+800 keyup CONTROL\n"
                               "+10 down left 5 5\n+30 move 50 60\n+30 up left 50 60\nbox cancel\n";
    std::vector<std::string> logs[2];
    for (auto& log : logs) {
        hl::Reset();
        // This start is 1024 short of 2^32, and the waits of 700 and 800 in the script carry a
        // 32-bit clock past its wrap.
        hl::SetClock(0xFFFFFC00u);
        ASSERT_TRUE(hl::LoadScript(script, nullptr));
        const WindowHandle w = MakeWindow();
        SetTimer(w, 0, 10);
        plat_test::Inbox().clear();
        Message m;
        while (IsWindow(w)) {
            if (GetMessage(&m) > 0) {
                // Opens the box at a fixed point of the script, so both passes log it at the same
                // place.
                if (m.message == WM_KEYUP && m.wParam == VK_CONTROL)
                    MessageBox(w, "\x83\x65\x83\x58\x83\x67", "caption", MB_OKCANCEL | MB_ICONWARNING);
                DispatchMessage(&m);
            }
        }
        log = hl::Log();
    }
    EXPECT_EQ(logs[0], logs[1]);
    // One box, not two, because the Reset at the start of the second pass dropped the first pass's
    // record.
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_EQ(hl::MessageBoxes()[0].answer, IDCANCEL);
    EXPECT_EQ(hl::MessageBoxes()[0].text, "\x83\x65\x83\x58\x83\x67");
    EXPECT_TRUE(std::any_of(logs[0].begin(), logs[0].end(), [](const std::string& l) {
        // 0x31 is MB_OKCANCEL (0x1) with MB_ICONWARNING (0x30). Bytes outside ASCII are logged as
        // hex escapes and printable ones as they are, so 0x65 appears as e.
        return l.find("messagebox owner=1 flags=0x31 caption=\"caption\" text=\"\\x83e\\x83X\\x83g\" answer=2") !=
               std::string::npos;
    }));
}

TEST_F(ScriptedRun, MessageBoxesAnswerFromTheScriptThenTheFirstButton)
{
    // A pushed answer serves one box. The second, identical question finds the queue empty and
    // gets its first button, IDYES.
    hl::PushBoxAnswer(IDNO);
    EXPECT_EQ(MessageBox(0, "q", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(0, "q", "c", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(0, "q", "c", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(0, "q", "c", MB_ABORTRETRYIGNORE), IDABORT);
    // Null strings are allowed: the text is recorded as empty and the caption as "Error".
    EXPECT_EQ(MessageBox(0, nullptr, nullptr, MB_RETRYCANCEL), IDRETRY);
    ASSERT_EQ(hl::MessageBoxes().size(), 5u);
    EXPECT_EQ(hl::MessageBoxes()[4].caption, "Error");
    EXPECT_EQ(hl::MessageBoxes()[4].text, "");
}

TEST_F(ScriptedRun, BadScriptFileIsReported)
{
    std::string error;
    EXPECT_FALSE(hl::LoadScriptFile("/nonexistent/input.txt", &error));
    EXPECT_EQ(error, "cannot open /nonexistent/input.txt");
    // The line lacks its Y, so the load fails as a whole.
    EXPECT_FALSE(hl::LoadScript("5 move 1\n", &error));
    EXPECT_TRUE(hl::ScriptExhausted()); // nothing of a bad script is queued
}

} // namespace
