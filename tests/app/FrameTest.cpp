/*
 * Drives WndProc with single messages and WinMain with whole runs, then compares the recorded
 * calls, the input code and the exit code with what is expected. Both fixtures install a
 * RecordingCalls through SetFrameCalls before program code runs and detach it afterwards. The
 * WindowProcedure tests need no window, since g_MainWindow is just set to a matching handle. The
 * Program tests run start-up, loop and shutdown on the headless backend, where pushed events take
 * the place of a user and the frame hook decides what a screen does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FrameFakes.h"
#include "app/WinMain.h"
#include "platform/Clock.h"
#include "platform/headless/Headless.h"

namespace {

using platform::LParam;
using platform::WParam;
using Log = std::vector<std::string>;
namespace hl = platform::headless;

constexpr platform::WindowHandle kWindow = 7;

struct WindowProcedure : ::testing::Test {
    void SetUp() override {
        SetFrameCalls(&calls);
        g_MainWindow = kWindow;
    }
    void TearDown() override {
        // The globals outlive the fixture; clearing them keeps the next test from reaching a
        // destroyed calls object.
        g_MainWindow = 0;
        SetFrameCalls(nullptr);
    }
    RecordingCalls calls;
};

TEST_F(WindowProcedure, MessagesBecomeInputCodes) {
    struct Case {
        const char* what;
        uint32_t message;
        WParam wParam;
        InputCode before;
        InputCode after;
        Log log;
    };
    const WParam wheelUp = WParam(120) << 16;
    // The cast to 16 bits keeps the sign from spreading into higher bits: -120 becomes 0xFF88, and
    // the word shifted up is 0xFF880000.
    const WParam wheelDown = WParam(uint16_t(-120)) << 16;
    // Timer ids 2 and 3 give slot 0, and 24 and 25 give slot 11, which fits (id - 2) / 2 in whole
    // numbers; ids 1 and 26 lie just outside and call nothing. A wheel message without a positive
    // delta counts as back. F1 lowers the default music volume by one to 89, and the movie volume
    // follows as (89 - 100) * 50 = -550.
    const Case cases[] = {
        {"left button", platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, 0, 1, {}},
        {"right button", platform::WM_RBUTTONDOWN, platform::MK_RBUTTON, 0, 2, {}},
        {"middle button", platform::WM_MBUTTONDOWN, platform::MK_MBUTTON, 0, 4, {}},
        {"wheel forward", platform::WM_MOUSEWHEEL, wheelUp, 0, 275, {}},
        {"wheel back", platform::WM_MOUSEWHEEL, wheelDown, 0, 276, {}},
        {"wheel without delta", platform::WM_MOUSEWHEEL, 0, 0, 276, {}},
        {"drag", platform::WM_MOUSEMOVE, platform::MK_LBUTTON, 13, 277, {}},
        {"move drops a pending code", platform::WM_MOUSEMOVE, 0, 13, 0, {}},
        {"key", platform::WM_KEYDOWN, platform::VK_RETURN, 0, 13, {}},
        {"ctrl", platform::WM_KEYDOWN, platform::VK_CONTROL, 0, 17, {}},
        {"key up", platform::WM_KEYUP, platform::VK_RETURN, 13, 0, {}},
        {"button up", platform::WM_LBUTTONUP, 0, 1, 0, {}},
        {"F1 is no input code", platform::WM_KEYDOWN, platform::VK_F1, 0, 0,
         {"SetChannelVolume 327680 89", "SetMovieVolume -550", "ShowVolume"}},
        {"timer 0", platform::WM_TIMER, 0, 0, 0, {}},
        {"timer 1", platform::WM_TIMER, 1, 0, 0, {}},
        {"timer 2", platform::WM_TIMER, 2, 0, 0, {"BlinkStartTimer 0"}},
        {"timer 3", platform::WM_TIMER, 3, 0, 0, {"BlinkFrameTimer 0"}},
        {"timer 24", platform::WM_TIMER, 24, 0, 0, {"BlinkStartTimer 11"}},
        {"timer 25", platform::WM_TIMER, 25, 0, 0, {"BlinkFrameTimer 11"}},
        {"timer 26", platform::WM_TIMER, 26, 0, 0, {}},
        {"music tick", kMusicTimerMessage, 0, 0, 0, {"SoundTick"}},
        {"media notice", platform::MM_MCINOTIFY, 0, 0, 0, {}},
        {"destroy", platform::WM_DESTROY, 0, 0, 0, {"SetScreen 9", "StopMusic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.log.clear();
        calls.settings.SetDefaults();
        calls.input.Release(calls.input.currentCode);
        calls.input.SetCode(c.before);
        EXPECT_EQ(WndProc(kWindow, c.message, c.wParam, 0), 0);
        EXPECT_EQ(calls.input.currentCode, c.after);
        EXPECT_EQ(calls.log, c.log);
    }
}

TEST_F(WindowProcedure, ButtonUpStopsTheRepeatOfItsButton) {
    // A quick second click must pass although no screen consumed the first.
    calls.input.SetCode(1);
    // This frame reads the click and does not consume it, so the repeat delay for code 1 is
    // running from here.
    calls.input.Update();
    ASSERT_EQ(calls.input.currentCode, 1);
    WndProc(kWindow, platform::WM_LBUTTONUP, 0, 0);
    WndProc(kWindow, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, 0);
    // Without the button-up in between, this second press would fall within the 400 ms delay and
    // read as 0.
    calls.input.Update();
    EXPECT_EQ(calls.input.currentCode, 1);
}

TEST_F(WindowProcedure, DownAndUpBeforeAFrameStillCountOnce) {
    struct Case {
        const char* what;
        uint32_t down, up;
        WParam wParam;
        LParam downLParam;
        InputCode seen;
    };
    const Case cases[] = {
        {"left click", platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP, platform::MK_LBUTTON, 0, 1},
        {"right click", platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP, platform::MK_RBUTTON, 0, 2},
        {"middle click", platform::WM_MBUTTONDOWN, platform::WM_MBUTTONUP, platform::MK_MBUTTON, 0, 4},
        {"key", platform::WM_KEYDOWN, platform::WM_KEYUP, platform::VK_RETURN, 1, 13},
        // An auto-repeat is no new press: its key-up ends it as before.
        {"key repeat", platform::WM_KEYDOWN, platform::WM_KEYUP, platform::VK_RETURN,
         LParam(1) | LParam(platform::KF_REPEAT_BIT), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.input = InputState{};
        WndProc(kWindow, c.down, c.wParam, c.downLParam);
        // A key-up names its key in wParam, while a button-up lists the buttons still held, here
        // none.
        WndProc(kWindow, c.up, c.up == platform::WM_KEYUP ? c.wParam : 0, 0);
        // A move without a button clears a code that was already read, but must not take a press
        // that no frame has seen yet.
        WndProc(kWindow, platform::WM_MOUSEMOVE, 0, 0);
        calls.input.Update();
        EXPECT_EQ(calls.input.currentCode, c.seen);
        calls.input.Update();
        EXPECT_EQ(calls.input.currentCode, 0);
    }
}

TEST_F(WindowProcedure, VolumeKeys) {
    struct Case {
        uint32_t key;
        uint8_t music, voice;
        uint8_t musicAfter, voiceAfter;
        Log log;
    };
    // F1 and F2 move the music volume one step down and up, F3 and F4 the voice volume, within 0
    // to 100. At a limit nothing changes and no volume is sent, yet the display is still shown.
    // The movie volume is (music - 100) * 50, so 49 gives -2550, except that 0 gives -9999. A
    // voice change sends the voice volume to channel 65536 and resends the effect volume, 77, to
    // the two others.
    const Case cases[] = {
        {platform::VK_F1, 0, 50, 0, 50, {"ShowVolume"}},
        {platform::VK_F1, 1, 50, 0, 50, {"SetChannelVolume 327680 0", "SetMovieVolume -9999", "ShowVolume"}},
        {platform::VK_F1, 50, 50, 49, 50, {"SetChannelVolume 327680 49", "SetMovieVolume -2550", "ShowVolume"}},
        {platform::VK_F2, 0, 50, 1, 50, {"SetChannelVolume 327680 1", "SetMovieVolume -4950", "ShowVolume"}},
        {platform::VK_F2, 100, 50, 100, 50, {"ShowVolume"}},
        {platform::VK_F3, 50, 0, 50, 0, {"ShowVolume"}},
        {platform::VK_F3, 50, 100, 50, 99,
         {"SetChannelVolume 65536 99", "SetChannelVolume 196608 77", "SetChannelVolume 262144 77", "ShowVolume"}},
        {platform::VK_F4, 50, 1, 50, 2,
         {"SetChannelVolume 65536 2", "SetChannelVolume 196608 77", "SetChannelVolume 262144 77", "ShowVolume"}},
        {platform::VK_F4, 50, 100, 50, 100, {"ShowVolume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " music " << int(c.music) << " voice " << int(c.voice));
        calls.log.clear();
        calls.settings.block.musicVolume = c.music;
        calls.settings.block.voiceVolume = c.voice;
        calls.settings.block.effectVolume = 77;
        WndProc(kWindow, platform::WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(calls.settings.block.musicVolume, c.musicAfter);
        EXPECT_EQ(calls.settings.block.voiceVolume, c.voiceAfter);
        EXPECT_EQ(calls.settings.block.effectVolume, 77);
        EXPECT_EQ(calls.log, c.log);
    }
}

TEST_F(WindowProcedure, OtherWindowsGetTheDefaultHandling) {
    // With no main window set, kWindow counts as some other window, so neither the destroy nor the
    // key reaches the calls.
    g_MainWindow = 0;
    WndProc(kWindow, platform::WM_DESTROY, 0, 0);
    WndProc(kWindow, platform::WM_KEYDOWN, 13, 0);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(calls.input.currentCode, 0);
}

TEST(StartModeTest, ReadsLikeAtoi) {
    struct Case {
        const char* text;
        int32_t mode;
    };
    // Leading spaces and a sign are taken, and reading stops at the first character that is no
    // digit, so "6x" is 6. Text without a number and a null pointer give 0, and a value too large
    // stops at 2147483647.
    const Case cases[] = {{"", 0},     {"3", 3},   {" 5", 5},  {"6x", 6},   {"abc", 0},
                          {"-2", -2},  {"+4", 4},  {"1 2", 1}, {nullptr, 0}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(StartMode(c.text), c.mode);
    }
}

// WinMain in this process on the headless backend, with recorded managers.
struct Program : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
        hl::Reset();
        hl::SetLogTimerDispatch(false);
        SetFrameCalls(&calls);
    }
    void TearDown() override {
        SetFrameCalls(nullptr);
        hl::Reset();
    }
    int Run(const char* commandLine) { return WinMain(nullptr, nullptr, commandLine, platform::SW_SHOWNORMAL); }
    // Takes the log by value, so the caller's copy stays whole, and drops only lines equal to the
    // full text. Tests use it for lines whose number depends on timing.
    static Log Without(Log log, const std::string& what) {
        log.erase(std::remove(log.begin(), log.end(), what), log.end());
        return log;
    }
    RecordingCalls calls;
};

// The calls of a full start in order, for command line "0" and a frameStyle of 3; a test that
// compares with it must set that style. The 0 after the two script names is the start mode.
const Log kStartup = {"InitApp 0",         "InitDisplay 800x600", "InitSound",       "ReadSaveFile",
                      "LoadSettings",      "CentreWindow",        "LoadDefines tovu_define 0",
                      "LoadScenario tovu_sce 0", "InitOverlay",   "InitEnvEffect",   "InitMessageWindow",
                      "InitTransition",    "SetFrameStyle 3",     "CentreWindow"};
const Log kShutdown = {"SaveSettings",         "ReleaseOverlay",  "ReleaseEnvEffect", "CloseSelectWindow",
                       "ReleaseMessageWindow", "ReleaseScenario", "ReleaseApp",       "DeleteFlagWindowBrush"};

TEST_F(Program, StartsRunsFramesAndShutsDownInOrder) {
    // No events are pushed here, and the run should end by the default frame hook after three
    // frames, not by the backend closing the window.
    hl::SetCloseWhenExhausted(false);
    calls.settings.block.frameStyle = 3;
    EXPECT_EQ(Run("0"), 0);
    Log expected = kStartup;
    for (int i = 0; i < 3; ++i)
        expected.push_back("RunScreen");
    expected.insert(expected.end(), kShutdown.begin(), kShutdown.end());
    EXPECT_EQ(Without(calls.log, "Present 0,0,800,600"), expected);
    EXPECT_EQ(g_MainWindow, 0u);
}

TEST_F(Program, CloseBoxEndsTheLoopThroughTheShutdown) {
    calls.settings.block.frameStyle = 3;
    calls.frame = [](RecordingCalls&) {};
    hl::PushEvent({50, hl::EventKind::Close});
    EXPECT_EQ(Run("0"), 0);
    Log log = Without(Without(calls.log, "Present 0,0,800,600"), "RunScreen");
    Log expected = kStartup;
    // The frame hook above does nothing, so only the close event can end the loop. Closing
    // destroys the window, and WM_DESTROY asks for screen 9 and stops the music; the usual
    // shutdown follows.
    expected.push_back("SetScreen 9");
    expected.push_back("StopMusic");
    expected.insert(expected.end(), kShutdown.begin(), kShutdown.end());
    EXPECT_EQ(log, expected);
}

TEST_F(Program, EarlyReturns) {
    struct Case {
        const char* what;
        std::function<void(RecordingCalls&)> arrange;
        Log log;
        int exitCode;
    };
    // A failed set-up or a second instance exits with 0, a missing window or display with 1. A
    // load that returns 0 is followed by ReportStartFailure, whose result becomes the exit code.
    // None of these logs holds a shutdown call.
    const Case cases[] = {
        {"context set-up fails", [](RecordingCalls& c) { c.initAppResult = 0; }, {"InitApp 0"}, 0},
        {"another instance runs", [](RecordingCalls&) { hl::AddForeignWindow("velm test"); }, {"InitApp 0"}, 0},
        {"no window", [](RecordingCalls&) { hl::FailNextWindowCreation(); }, {"InitApp 0"}, 1},
        {"no display", [](RecordingCalls& c) { c.initDisplayResult = 0; }, {"InitApp 0", "InitDisplay 800x600"}, 1},
        {"definitions stop as asked",
         [](RecordingCalls& c) { c.definesResult = 0; },
         {"InitApp 0", "InitDisplay 800x600", "InitSound", "ReadSaveFile", "LoadSettings", "CentreWindow",
          "LoadDefines tovu_define 0", "ReportStartFailure"},
         0},
        {"scenario stops as asked",
         [](RecordingCalls& c) { c.scenarioResult = 0; },
         {"InitApp 0", "InitDisplay 800x600", "InitSound", "ReadSaveFile", "LoadSettings", "CentreWindow",
          "LoadDefines tovu_define 0", "LoadScenario tovu_sce 0", "ReportStartFailure"},
         0},
        {"scenario fails",
         [](RecordingCalls& c) {
             c.scenarioResult = 0;
             c.startFailure = 1;
         },
         {"InitApp 0", "InitDisplay 800x600", "InitSound", "ReadSaveFile", "LoadSettings", "CentreWindow",
          "LoadDefines tovu_define 0", "LoadScenario tovu_sce 0", "ReportStartFailure"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hl::Reset();
        RecordingCalls fresh;
        SetFrameCalls(&fresh);
        // The load cases need a display switch that has to be undone; otherwise the check of
        // g_DisplaySwitched would pass without proving anything.
        fresh.settings.block.fullScreen = 1;
        c.arrange(fresh);
        EXPECT_EQ(Run("0"), c.exitCode);
        EXPECT_EQ(Without(fresh.log, "Present 0,0,800,600"), c.log);
        // A failed load still gives the desktop back.
        EXPECT_EQ(g_DisplaySwitched, 0);
    }
}

TEST_F(Program, ModeOpensTheDebugWindows) {
    struct Case {
        const char* commandLine;
        bool flagWindow, scenarioWindow;
    };
    // Mode 1 opens the flag window, 5 the scenario window, 6 both and 3 neither; "6x" shows that
    // the parsed mode decides, not the text.
    const Case cases[] = {{"1", true, false}, {"5", false, true}, {"6x", true, true}, {"3", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        hl::Reset();
        RecordingCalls fresh;
        SetFrameCalls(&fresh);
        Run(c.commandLine);
        auto has = [&](const char* s) { return std::count(fresh.log.begin(), fresh.log.end(), s) == 1; };
        EXPECT_TRUE(has((std::string("LoadDefines tovu_define ") + std::to_string(StartMode(c.commandLine))).c_str()));
        EXPECT_EQ(has("OpenFlagWindow"), c.flagWindow);
        EXPECT_EQ(has("OpenScenarioWindow"), c.scenarioWindow);
    }
}

TEST_F(Program, QuitMessageDoesNotEndTheLoop) {
    hl::SetCloseWhenExhausted(false);
    // The quit message is posted in the first frame; reaching five frames shows that the loop goes
    // on until the screen index changes.
    calls.frame = [](RecordingCalls& c) {
        if (++c.frames == 1)
            platform::PostQuitMessage(0);
        if (c.frames >= 5)
            c.screen = kScreenQuit;
    };
    Run("0");
    EXPECT_EQ(calls.frames, 5);
}

TEST_F(Program, FullScreenSettingSwitchesAndShutdownRestores) {
    calls.settings.block.fullScreen = 1;
    bool sawFullScreen = false;
    calls.frame = [&](RecordingCalls& c) {
        // Read inside the frame, since shutdown switches back before Run returns.
        sawFullScreen = g_DisplaySwitched == 1 && platform::IsFullScreen(g_MainWindow);
        c.screen = kScreenQuit;
    };
    Run("0");
    EXPECT_TRUE(sawFullScreen);
    EXPECT_EQ(g_DisplaySwitched, 0);
}

TEST_F(Program, FailedFullScreenSwitchStaysWindowed) {
    hl::SetFullScreenFails(true);
    calls.settings.block.fullScreen = 1;
    // Starts at -1, so a hook that never ran cannot pass for a failed switch, which reads 0.
    int32_t switched = -1;
    calls.frame = [&](RecordingCalls& c) {
        switched = g_DisplaySwitched;
        c.screen = kScreenQuit;
    };
    Run("0");
    EXPECT_EQ(switched, 0);
    EXPECT_EQ(calls.settings.block.fullScreen, 1);
}

TEST(DisplayModeTest, RestoreIsSafeToRepeat) {
    ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Headless));
    hl::Reset();
    const platform::WindowHandle w = platform::CreateMainWindow("display", platform::DefWindowProc);
    SetDisplayWindow(w);
    SaveDisplayMode();
    EXPECT_EQ(g_SavedDisplayMode.width, platform::GetDesktopMode().width);
    ASSERT_EQ(SetFullScreenMode(800, 600), 1);
    EXPECT_TRUE(platform::IsFullScreen(w));
    RestoreDisplayMode();
    RestoreDisplayMode();
    EXPECT_FALSE(platform::IsFullScreen(w));
    const auto& log = hl::Log();
    // The second restore must not reach the platform, so the log may hold one switch back, not
    // two.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("fullscreen off") != std::string::npos; }),
              1);
    EXPECT_EQ(g_DisplaySwitched, 0);
    SetDisplayWindow(0);
    hl::Reset();
}

// Scripted keys, clicks and the wheel reach the screens as input codes; each frame logs
// the code it sees and consumes it.
Log ScriptedRun(RecordingCalls& calls) {
    std::string error;
    EXPECT_TRUE(hl::LoadScript("", &error)) << error;
    hl::PushEvent({100, hl::EventKind::KeyDown, platform::VK_RETURN});
    hl::PushEvent({120, hl::EventKind::KeyUp, platform::VK_RETURN});
    hl::PushEvent({200, hl::EventKind::ButtonDown, 0, hl::Button::Left, 30, 40});
    hl::PushEvent({210, hl::EventKind::ButtonUp, 0, hl::Button::Left, 30, 40});
    hl::PushEvent({300, hl::EventKind::Wheel, 0, hl::Button::Left, 30, 40, 120});
    hl::PushEvent({400, hl::EventKind::ButtonDown, 0, hl::Button::Right, 30, 40});
    hl::PushEvent({410, hl::EventKind::ButtonUp, 0, hl::Button::Right, 30, 40});
    calls.frame = [](RecordingCalls& c) {
        c.input.Update();
        const InputCode code = c.input.currentCode;
        if (code) {
            c.Log("code " + RecordingCalls::N(code));
            // Consuming ends this press at once, so a later frame does not log it again while the
            // key is down.
            c.input.Consume();
        }
    };
    // The hook never quits; the run ends when the backend closes the window after the last event.
    WinMain(nullptr, nullptr, "0", platform::SW_SHOWNORMAL);
    Log all = calls.log;
    // The prefix keeps platform lines apart from the recorded calls, and the appended log makes
    // the later comparison cover the backend too.
    for (const std::string& line : hl::Log())
        all.push_back("platform: " + line);
    return all;
}

TEST_F(Program, ScriptedInputGivesCodesAndTheSameLogTwice) {
    const Log first = ScriptedRun(calls);
    Log codes;
    for (const std::string& s : first)
        if (s.rfind("code ", 0) == 0)
            codes.push_back(s);
    EXPECT_EQ(codes, (Log{"code 13", "code 1", "code 275", "code 2"}));

    // The second run must start from the same backend state and with its own calls object, or the
    // two logs could not be expected to match line by line.
    hl::Reset();
    hl::SetLogTimerDispatch(false);
    RecordingCalls again;
    SetFrameCalls(&again);
    EXPECT_EQ(ScriptedRun(again), first);
}

// Down and up with no time between them, while a frame is drawing: the message loop
// takes the down after the frame and the up before the next one, which must still see it.
TEST_F(Program, DownAndUpInOneGapBetweenFramesStillCount) {
    std::string error;
    ASSERT_TRUE(hl::LoadScript("", &error)) << error;
    struct Press {
        hl::EventKind down, up;
        uint32_t key;
        hl::Button button;
    };
    const Press presses[] = {{hl::EventKind::ButtonDown, hl::EventKind::ButtonUp, 0, hl::Button::Left},
                             {hl::EventKind::KeyDown, hl::EventKind::KeyUp, platform::VK_RETURN, hl::Button::Left},
                             {hl::EventKind::ButtonDown, hl::EventKind::ButtonUp, 0, hl::Button::Right}};
    // Several offsets against the frames, so one lands inside a frame whatever its length.
    uint64_t at = 100;
    // Each pair comes 100 ms after the last with an offset growing from 0 to 7, giving 100, 201,
    // 302 and so on up to 807 for the first button; the next press starts at 900.
    for (const Press& p : presses)
        for (uint64_t offset = 0; offset < 8; ++offset, at += 100) {
            hl::PushEvent({at + offset, p.down, p.key, p.button, 30, 40});
            hl::PushEvent({at + offset, p.up, p.key, p.button, 30, 40});
        }
    calls.frame = [](RecordingCalls& c) {
        c.input.Update();
        if (const InputCode code = c.input.currentCode) {
            c.Log("code " + RecordingCalls::N(code));
            c.input.Consume();
        }
        // Gives the frame a length of 3 ms, so an event can fall due before it is over.
        platform::Sleep(3);  // drawing
    };
    WinMain(nullptr, nullptr, "0", platform::SW_SHOWNORMAL);
    Log codes;
    for (const std::string& s : calls.log)
        if (s.rfind("code ", 0) == 0)
            codes.push_back(s);
    Log expected;
    for (const char* code : {"code 1", "code 13", "code 2"})
        expected.insert(expected.end(), 8, code);
    EXPECT_EQ(codes, expected);
}

} // namespace

namespace {

TEST_F(WindowProcedure, AnyMessageSequenceIsSafe) {
    const uint32_t messages[] = {platform::WM_KEYDOWN,     platform::WM_KEYUP,       platform::WM_LBUTTONDOWN,
                                 platform::WM_LBUTTONUP,   platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP,
                                 platform::WM_MBUTTONDOWN, platform::WM_MBUTTONUP,   platform::WM_MOUSEMOVE,
                                 platform::WM_MOUSEWHEEL,  platform::WM_TIMER,       kMusicTimerMessage,
                                 platform::MM_MCINOTIFY,   platform::WM_SYSKEYDOWN,  platform::WM_CHAR};
    uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the upper 31 bits are
        // used.
        return state >> 33;
    };
    for (int i = 0; i < 20000; ++i) {
        const uint32_t message = messages[next() % std::size(messages)];
        // One value in four fills the high word, as a wheel delta does; the others stay below 300
        // and so hit real key codes, button flags and timer ids.
        const WParam wParam = next() % 4 == 0 ? WParam(next()) << 16 : WParam(next() % 300);
        WndProc(kWindow, message, wParam, LParam(next()));
        if (i % 3 == 0)
            calls.input.Update();
        const uint8_t music = calls.settings.block.musicVolume;
        const uint8_t voice = calls.settings.block.voiceVolume;
        // The volumes are unsigned bytes, so one step below 0 would show up here as 255.
        ASSERT_LE(music, 100);
        ASSERT_LE(voice, 100);
    }
}

} // namespace
