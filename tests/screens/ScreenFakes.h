/*
 * Gives screen tests a closed world: the calls a screen makes are written to a list of strings or
 * answered from plain fields, while surfaces and drawing are real. Time moves only when a test
 * changes the clock or a screen sleeps, so waits and playing sounds end at exact moments. A test
 * sets the fields, runs its screen by hand, then looks in the log or reads pixels back. The
 * fixture binds all this before each test and unbinds it afterwards.
 */
#pragma once
// A recording binding of the screens' calls over a real 32-bit presenter on the
// headless window, with a clock, input, settings and collaborators the test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/InputSource.h"
#include "app/InputState.h"
#include "app/Screen.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "screens/ScreenCalls.h"

struct FakeSource : InputSource {
    // Starts above zero so that end times left at 0 already lie in the past and nothing counts as
    // playing.
    uint32_t now = 0x10000;
    int32_t x = 0, y = 0;
    uint32_t NowMs() override { return now; }
    bool IsMainWindowActive() override { return true; }
    void CursorClientPos(platform::WindowHandle, int32_t& cx, int32_t& cy) override {
        cx = x;
        cy = y;
    }
};

// Sheet regions of the yes/no box filled with flat colours (masks solid white).
inline void PaintBoxSheet(DrawingSurface* s) {
    // Buttons are stacked 33 apart, at y 240, 273, 306 and 339, each in its own colour, so a pixel
    // tells which button was drawn and whether it was lit.
    s->Create(600, 380);
    s->FillRect(0x000000, nullptr);
    const struct { Rect r; uint32_t c; } regions[] = {
        {{0, 0, 286, 120}, 0x00A0A0A0},     // frame
        {{0, 120, 286, 240}, 0x00FFFFFF},   // frame mask
        {{0, 240, 97, 273}, 0x00000080},    // yes
        {{0, 273, 97, 306}, 0x00008000},    // no
        {{0, 306, 97, 339}, 0x000000F0},    // yes lit
        {{0, 339, 97, 372}, 0x0000F000},    // no lit
        {{97, 240, 194, 306}, 0x00FFFFFF},  // button masks
    };
    for (const auto& g : regions) s->FillRect(g.c, &g.r);
}

class RecordingCalls : public ScreenCalls {
public:
    // The input keeps the address of the clock and cursor source, which is declared first and
    // therefore exists before it.
    RecordingCalls() : input(&source) {
        // Clears every setting, including the font face; only the values set below differ from
        // zero.
        std::memset(&settings, 0, sizeof settings);
        settings.textSpeed = 20;
        settings.autoWait = 30;
        settings.frameStyle = 0;
    }

    // Needs a presenter that is already initialised, because the primary surface fetched here
    // serves as the back buffer from then on.
    void Attach(Presenter* p) {
        presenter = p;
        back = p->GetPrimarySurface();
    }

    void Log(const std::string& s) { log.push_back(s); }
    // Compares whole entries: "present" does not match "present rect", and "load 5" does not match
    // "load 50".
    bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
    int Count(const std::string& s) const { return int(std::count(log.begin(), log.end(), s)); }

    DrawingSurface* BackBuffer() override { return back; }
    DrawingSurface* CreateSurface(int32_t kind, int32_t w, int32_t h) override {
        if (!presenter) return nullptr;
        DrawingSurface* s = presenter->CreateDrawingSurface(kind);
        // With a width or height of 0 the surface is returned without a size, and the image
        // painter that fills it later creates it.
        if (s && w > 0 && h > 0) s->Create(w, h);
        return s;
    }
    void ReleaseSurface(DrawingSurface* s) override {
        if (s && presenter) presenter->ReleaseSurface(s);
    }
    int32_t LoadImage(DrawingSurface* s, const char* name) override {
        // Logged before the lookup, so the request shows even when no painter is registered and
        // the result is 0.
        Log(std::string("load ") + name);
        auto it = images.find(name);
        if (it == images.end()) return 0;
        it->second(s);
        return 1;
    }
    void Present(const Rect* r) override { Log(r ? "present rect" : "present"); }
    DrawingSurface* RestoreScreen() override {
        Log("restore");
        return nullptr;
    }
    DrawingSurface* ComposeScreen() override {
        Log("compose");
        return back;
    }
    // Only notes the change. No screen is reset or run here, so a test can see what the caller did
    // by itself.
    int32_t SetScreen(ScreenIndex i) override {
        Log("screen " + std::to_string(i));
        current = i;
        return 1;
    }
    // Places not filled by the test give null, as do indexes outside 0 to 9.
    Screen* GetScreen(ScreenIndex i) override { return i >= 0 && i < 10 ? screens[i] : nullptr; }
    ScreenIndex CurrentScreen() override { return current; }
    uint32_t NowMs() override { return source.now; }
    // Moves the clock instead of waiting, so a loop that sleeps until a time is reached ends at
    // once in real time.
    void SleepMs(uint32_t ms) override { source.now += ms; }
    InputState& Input() override { return input; }
    SystemDataBlock& Settings() override { return settings; }
    void SetFullScreen(int32_t on) override { Log("fullscreen " + std::to_string(on)); }
    void SetDisplayMode(int32_t on) override { Log("display " + std::to_string(on)); }
    void CentreWindow() override { Log("centre"); }
    std::string MessageFaceName() override { return messageFace; }
    int32_t PlayMovie(const char* name) override {
        Log(std::string("movie ") + name);
        // A length of 0 plays the part of a movie that fails to start.
        return movieMs > 0;
    }
    int32_t MoviePoll() override { return source.now < movieEnd ? 1 : 0; }
    int32_t MovieAttach() override {
        // The length counts from here and not from PlayMovie: attached at 65536 with 500 ms, the
        // poll gives 1 until the clock reaches 66036.
        movieEnd = source.now + movieMs;
        return 1;
    }
    void StopAllMovies() override { Log("stop movies"); }
    void StopVoice() override { Log("stop voice"); }
    int32_t IsVoicePlaying() override { return source.now < voiceEnd ? 1 : 0; }
    void FadeMusic(int32_t s) override { Log("fade " + std::to_string(s)); }
    void PlayMusic(int32_t t, int32_t loop) override { Log("music " + std::to_string(t)); }
    void StopMusic() override { Log("stop music"); }
    int32_t CurrentMusicTrack() override { return musicTrack; }
    int32_t IsWaitTimerRunning() override { return source.now < waitEnd ? 1 : 0; }
    int32_t IsWaitActive() override { return waitActive; }
    void ClearWaitActive() override { waitActive = 0; }
    void RunScript(int32_t mode) override {
        Log("run");
        ++runs;
        // Lets a test act in the middle of a step, for instance by opening a choice as a script
        // would.
        if (onRun) onRun();
    }
    void JumpToChosenCase(int32_t n) override { Log("case " + std::to_string(n)); }
    void RestartScript() override { Log("restart"); }
    void SetReplayMode(int32_t on) override { replay = on; }
    int32_t IsReplay() override { return replay; }
    // Reading clears the flag, so one stop is reported once.
    int32_t TakeSkipStop() override {
        const int32_t s = skipStop;
        skipStop = 0;
        return s;
    }
    void ApplyEventRects() override { Log("event rects"); }
    void ResetCurrentGame() override { Log("reset game"); }
    std::string SystemMessage(int32_t i) override { return message; }
    // With glyphs at 3 the calls give 1, 1, 0 and note three times; a further call gives 0 and
    // notes nothing. The noted times let a test check the pace of the text.
    int32_t DrawNextGlyphs(DrawingSurface*, int32_t) override {
        if (glyphs > 0) {
            --glyphs;
            glyphTimes.push_back(source.now);
        }
        return glyphs > 0 ? 1 : 0;
    }
    int32_t IsWindowVisible() override { return visible; }
    void ToggleWindowVisible() override {
        visible = !visible;
        Log("toggle");
    }
    void ReplaceCurrentMessage(const char* speaker, const char* text) override {
        Log(std::string("replace ") + speaker + " " + text);
    }
    void ReplayVoice(int32_t) override { Log("replay voice"); }
    void OpenBacklog() override { Log("backlog open"); }
    void ScrollBacklogBack() override { Log("older"); }
    void ScrollBacklogForward() override { Log("newer"); }
    void DragBacklogScrollbar() override { Log("drag at " + std::to_string(source.y)); }
    // Neither the surface nor the font is logged, so a test that needs them has to override this
    // and call the base.
    void DrawGlyphString(DrawingSurface*, const ScreenFont& f, int32_t x, int32_t y, const std::string& t) override {
        Log("glyphs " + std::to_string(x) + "," + std::to_string(y) + " " + t);
    }
    // The number of choices doubles as the open flag, so closing sets it to 0.
    int32_t IsSelectOpen() override { return choices; }
    int32_t SelectCount() override { return choices; }
    std::string SelectText(int32_t i) override { return "choice" + std::to_string(i); }
    void SelectClose() override {
        choices = 0;
        Log("select close");
    }
    // Logs the type and returns at once; no frames pass.
    void StartTransition(DrawingSurface*, int32_t type) override { Log("transition " + std::to_string(type)); }

    FakeSource source;
    InputState input;
    SystemDataBlock settings;
    Presenter* presenter = nullptr;
    DrawingSurface* back = nullptr;
    std::vector<std::string> log;
    std::map<std::string, std::function<void(DrawingSurface*)>> images;
    // The table does not own its screens; a test that enters a local one must take it out again.
    Screen* screens[10] = {};
    ScreenIndex current = 2;
    uint32_t movieMs = 0, movieEnd = 0, voiceEnd = 0, waitEnd = 0;
    int32_t waitActive = 0, musicTrack = 0, replay = 0, skipStop = 0;
    int32_t glyphs = 0, visible = 1, choices = 0, runs = 0;
    std::vector<uint32_t> glyphTimes;
    std::function<void()> onRun;
    std::string message;
    std::string messageFace = "Fallback";
};

// The headless window, a presenter on it and the recording calls bound for the screens.
class ScreenTest : public ::testing::Test {
protected:
    // The order matters: the window needs the headless backend, the presenter needs the window,
    // and the calls need the presenter's primary surface.
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        window = platform::CreateMainWindow("screen test", &ScreenTest::Proc);
        ASSERT_NE(window, 0u);
        PresenterDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.bitsPerPixel = 24;
        desc.window = window;
        ASSERT_EQ(presenter.Init(&desc), 0);
        calls.Attach(&presenter);
        calls.images["p_MsgBox20"] = PaintBoxSheet;
        SetScreenCalls(&calls);
    }
    // Undoes SetUp backwards, the presenter before the window it draws on. A derived fixture must
    // release its screens before calling this.
    void TearDown() override {
        SetScreenCalls(nullptr);
        presenter.Term();
        platform::DestroyWindow(window);
        platform::headless::Reset();
    }
    static platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
        return platform::DefWindowProc(w, m, wp, lp);
    }
    // One code pending for the next step (as the window procedure leaves it).
    void Key(InputCode code) { calls.input.SetCode(code); }
    // Moves only the fake cursor; the screen learns of it when it next reads its input, so a Run
    // has to follow.
    void MoveTo(int32_t x, int32_t y) {
        calls.source.x = x;
        calls.source.y = y;
    }
    // With a pitch of 800, pixel (10, 10) is element 8010. The value is copied out before the
    // unlock, after which the pointer must not be used, and the top byte is dropped so that
    // comparisons see colour only.
    static uint32_t Pixel(DrawingSurface* s, int32_t x, int32_t y) {
        // The pitch counts pixels.
        const uint32_t* p = static_cast<const uint32_t*>(s->LockPixels());
        const uint32_t v = p[size_t(y) * size_t(s->GetPitch()) + size_t(x)];
        s->UnlockPixels();
        return v & 0xFFFFFF;
    }

    platform::WindowHandle window = 0;
    Presenter32 presenter;
    RecordingCalls calls;
};
