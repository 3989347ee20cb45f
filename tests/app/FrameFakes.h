/*
 * Replaces the program's managers behind FrameCalls, so the window procedure and the main loop can
 * run in a test and be checked by what they called. Actions append one line of text to a shared
 * log in call order, while queries such as the current screen or the caption leave no trace.
 * Settings and input are real objects handed out by reference, so what the program writes there is
 * what the test reads back. RunScreen passes control to a hook set by the test, and a run ends
 * when that hook or SetScreen changes the screen index.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/FrameCalls.h"
#include "app/InputState.h"
#include "app/SystemData.h"

// Records every call of the frame into one ordered log; results are set by the test.
class RecordingCalls : public FrameCalls {
public:
    std::vector<std::string> log;
    // These four results start as success, so start-up runs to its end unless a test sets one to
    // 0.
    int32_t initAppResult = 1;
    int32_t initDisplayResult = 1;
    int32_t definesResult = 1;
    int32_t scenarioResult = 1;
    // Given back by ReportStartFailure; the tests expect WinMain to exit with it after a load has
    // returned 0.
    int32_t startFailure = 0;
    ScreenIndex screen = 0;
    // One frame step; the default quits after three frames.
    std::function<void(RecordingCalls&)> frame = [](RecordingCalls& c) {
        if (++c.frames >= 3)
            c.screen = kScreenQuit;
    };
    int frames = 0;
    // Runs inside the scenario load, where the compiler would run.
    std::function<void()> duringScenarioLoad;
    SystemData settings;
    InputState input;

    void Log(std::string s) { log.push_back(std::move(s)); }
    // The wide parameter takes volumes, coordinates and handles alike; the handle 0x50000 comes
    // out as 327680.
    static std::string N(int64_t v) { return std::to_string(v); }

    int32_t InitApp(void*, void*, const char* cmd, int32_t) override {
        Log(std::string("InitApp ") + (cmd ? cmd : "(null)"));
        return initAppResult;
    }
    const char* Caption() override { return "velm test"; }
    int32_t InitDisplay(platform::WindowHandle, int32_t w, int32_t h) override {
        Log("InitDisplay " + N(w) + "x" + N(h));
        return initDisplayResult;
    }
    void InitSound() override { Log("InitSound"); }
    void ReadSaveFile() override { Log("ReadSaveFile"); }
    void LoadSettings() override { Log("LoadSettings"); }
    void CentreWindow() override { Log("CentreWindow"); }
    int32_t LoadDefines(const char* b, int32_t m) override {
        Log(std::string("LoadDefines ") + b + " " + N(m));
        return definesResult;
    }
    int32_t LoadScenario(const char* b, int32_t m) override {
        Log(std::string("LoadScenario ") + b + " " + N(m));
        // Calling an empty std::function throws, so this check keeps the hook optional.
        if (duringScenarioLoad)
            duringScenarioLoad();
        return scenarioResult;
    }
    int32_t ReportStartFailure() override {
        Log("ReportStartFailure");
        return startFailure;
    }
    void InitOverlay() override { Log("InitOverlay"); }
    void InitEnvEffect() override { Log("InitEnvEffect"); }
    void InitMessageWindow() override { Log("InitMessageWindow"); }
    void InitTransition() override { Log("InitTransition"); }
    void SetFrameStyle(int32_t s) override { Log("SetFrameStyle " + N(s)); }
    void OpenFlagWindow(platform::WindowHandle) override { Log("OpenFlagWindow"); }
    void OpenScenarioWindow(platform::WindowHandle) override { Log("OpenScenarioWindow"); }

    ScreenIndex CurrentScreen() override { return screen; }
    int32_t RunScreen() override {
        // Logged before the hook runs, so lines the hook adds follow their RunScreen.
        Log("RunScreen");
        frame(*this);
        return 1;
    }
    int32_t SetScreen(ScreenIndex i) override {
        // The request is logged before the range check, so a refused index also shows in the log
        // but leaves screen unchanged.
        Log("SetScreen " + N(i));
        if (i < 0 || i > 9)
            return 0;
        screen = i;
        return 1;
    }
    void StopMusic() override { Log("StopMusic"); }
    void SoundTick() override { Log("SoundTick"); }
    void Present(const platform::Rect& r) override {
        Log("Present " + N(r.left) + "," + N(r.top) + "," + N(r.right) + "," + N(r.bottom));
    }
    SystemDataBlock& Settings() override { return settings.block; }
    InputState& Input() override { return input; }
    SoundHandle MusicHandle() override { return 0x50000; }
    void SetChannelVolume(SoundHandle h, int32_t v) override { Log("SetChannelVolume " + N(h) + " " + N(v)); }
    void SetMovieVolume(int32_t v) override { Log("SetMovieVolume " + N(v)); }
    void ShowVolume() override { Log("ShowVolume"); }
    void BlinkStartTimer(int32_t s) override { Log("BlinkStartTimer " + N(s)); }
    void BlinkFrameTimer(int32_t s) override { Log("BlinkFrameTimer " + N(s)); }

    void SaveSettings() override { Log("SaveSettings"); }
    void ReleaseOverlay() override { Log("ReleaseOverlay"); }
    void ReleaseEnvEffect() override { Log("ReleaseEnvEffect"); }
    void CloseSelectWindow() override { Log("CloseSelectWindow"); }
    void ReleaseMessageWindow() override { Log("ReleaseMessageWindow"); }
    void ReleaseScenario() override { Log("ReleaseScenario"); }
    void ReleaseApp() override { Log("ReleaseApp"); }
    void DeleteFlagWindowBrush() override { Log("DeleteFlagWindowBrush"); }
};
