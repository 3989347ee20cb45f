#include "app/WinMain.h"

#include <climits>
#include <string>

#include "app/CompileProgress.h"
#include "app/FailureReport.h"
#include "app/FrameCalls.h"
#include "app/FrameTrace.h"
#include "app/SystemData.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"

platform::WindowHandle g_MainWindow = 0;

namespace {

void DispatchOne(const platform::Message& msg) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessage(&msg);
}

} // namespace

int32_t StartMode(const char* s) {
    if (!s)
        return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    // Saturates where the runtime's atoi would overflow.
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int32_t>(v);
}

void RunFrameLoop() {
    FrameCalls& calls = CurrentFrameCalls();
    uint64_t frames = 0;
    while (calls.CurrentScreen() != kScreenQuit) {
        platform::Message msg{};
        // WM_QUIT (0) is dispatched like any message: only screen 9 ends the loop.
        if (platform::GetMessage(&msg) >= 0)
            DispatchOne(msg);
        calls.RunScreen();
        ++frames;
        platform::Message more{};
        if (platform::PeekMessage(&more, platform::PM_REMOVE))
            DispatchOne(more);
    }
    FrameTrace("frames " + std::to_string(frames));
}

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand) {
    FrameCalls& calls = CurrentFrameCalls();

    platform::SRand(platform::TimeGetTime());
    if (calls.InitApp(instance, previousInstance, commandLine, showCommand) == 0)
        return 0;
    const char* caption = calls.Caption();
    if (platform::FindWindow(caption) != 0)
        return 0;
    SaveDisplayMode();
    const platform::WindowHandle window = platform::CreateMainWindow(caption, WndProc);
    if (window == 0) {
        ReportLine("the main window cannot be created");
        return 1;
    }
    g_MainWindow = window;
    SetDisplayWindow(window);
    platform::ShowWindow(window, showCommand);
    platform::UpdateWindow(window);
    platform::SetFocus(window);

    // Everything after this draws through the presenter: without one the run cannot go on,
    // and ends as the failure it is.
    if (calls.InitDisplay(window, platform::kClientWidth, platform::kClientHeight) == 0) {
        ReportLine("the window's picture cannot be set up");
        return 1;
    }
    calls.InitSound();
    calls.ReadSaveFile();
    calls.LoadSettings();
    if (calls.Settings().fullScreen == 1)
        SetFullScreenMode(platform::kClientWidth, platform::kClientHeight);
    calls.CentreWindow();

    const int32_t mode = StartMode(commandLine);
    // One compile log a start: the definitions' warnings open it, the scenario's follow.
    platform::DeleteFile("compile.log");
    BindCompileProgress();
    // An early end (compile-only modes, a failed load) saves and releases nothing, but
    // gives the desktop back its display mode; a failure says so and ends with status 1.
    if (calls.LoadDefines("tovu_define", mode) != 1 || calls.LoadScenario("tovu_sce", mode) != 1) {
        RestoreDisplayMode();
        return calls.ReportStartFailure() ? 1 : 0;
    }
    calls.InitOverlay();
    calls.InitEnvEffect();
    calls.InitMessageWindow();
    calls.InitTransition();
    calls.SetFrameStyle(calls.Settings().frameStyle);
    if (mode == 1 || mode == 6)
        calls.OpenFlagWindow(window);
    if (mode == 5 || mode == 6)
        calls.OpenScenarioWindow(window);
    calls.CentreWindow();
    platform::SetTimer(window, kFrameTimerId, kFrameTimerPeriod);

    RunFrameLoop();

    platform::KillTimer(window, kFrameTimerId);
    calls.SaveSettings();
    calls.ReleaseOverlay();
    calls.ReleaseEnvEffect();
    calls.CloseSelectWindow();
    calls.ReleaseMessageWindow();
    calls.ReleaseScenario();
    calls.ReleaseApp();
    calls.DeleteFlagWindowBrush();
    RestoreDisplayMode();

    // The window goes before the globals do; its procedure no longer acts by then.
    g_MainWindow = 0;
    if (platform::IsWindow(window))
        platform::DestroyWindow(window);
    SetDisplayWindow(0);
    return 0;
}
