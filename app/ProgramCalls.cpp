// The frame's calls bound to the game's objects. A manager that is not part of the
// build yet is marked "not wired": its call does nothing, and its load reports success
// so the frame still runs with what exists.
#include "app/AppContext.h"
#include "app/FailureReport.h"
#include "app/FlagWindow.h"
#include "app/FrameCalls.h"
#include "app/FrameTrace.h"
#include "app/Globals.h"
#include "app/InputState.h"
#include "app/ScenarioWindow.h"
#include "app/SystemData.h"
#include "effects/EnvEffect.h"
#include "effects/Overlay.h"
#include "effects/Transition.h"
#include "engine/Presenter.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "script/DefineData.h"
#include "script/GameScenarioServices.h"
#include "script/SaveData.h"
#include "sound/MoviePlayer.h"
#include "script/Scenario.h"

namespace {

// What the overlay asks of the game: the icon hides with the message window, blinks
// stop under the choices, and a blink on the background draws over its picture.
class GameOverlayServices : public OverlayServices {
public:
    // These answers are read from the live globals at each question, so the overlay needs no
    // notice when a window opens or the background changes.
    int32_t MessageWindowVisible() override { return g_MessageWindow.visible; }
    int32_t SelectWindowOpen() override { return g_SelectWindow.open; }
    DrawingSurface* BackgroundImage() override { return g_Scenario.background; }
};

GameOverlayServices g_GameOverlayServices;

// Thin forwards to the global objects; the only state held here is the scenario name. Where a call
// is traced, the trace line is written before the work starts, so the last line in the trace names
// the call that was entered last, even if it did not come back.
class GameCalls : public FrameCalls {
    // Base name of the last story load asked for. The initial value serves ReportStartFailure when
    // the start stops in the definitions, before LoadScenario has run.
    std::string scenarioName = "tovu_sce";

public:
    int32_t InitApp(void* instance, void* previousInstance, const char* commandLine, int32_t showCommand) override {
        FrameTrace("managers built " + BuiltManagers());
        FrameTrace("call InitApp");
        BindGameScenarioServices();
        return g_AppContext.Init(instance, previousInstance, commandLine, showCommand);
    }
    const char* Caption() override { return g_AppContext.caption.GetText(); }
    int32_t InitDisplay(platform::WindowHandle window, int32_t width, int32_t height) override {
        FrameTrace("call InitDisplay");
        return g_AppContext.InitDisplay(window, width, height);
    }
    void InitSound() override {
        FrameTrace("call InitSound");
        g_AppContext.InitSound();
    }
    void ReadSaveFile() override {
        FrameTrace("call ReadSaveFile");
        g_SaveData.ReadFile();
    }
    // The result of Load is dropped: with a missing or undecodable file the block keeps what it
    // held, which at start is the defaults set by the SystemData constructor.
    void LoadSettings() override {
        FrameTrace("call LoadSettings");
        g_SystemData.Load();
    }
    void CentreWindow() override {
        FrameTrace("call CentreWindow");
        g_AppContext.CentreWindow();
    }
    int32_t LoadDefines(const char* baseName, int32_t mode) override {
        FrameTrace("call LoadDefines");
        return g_DefineData.Load(baseName, mode);
    }
    int32_t LoadScenario(const char* baseName, int32_t mode) override {
        FrameTrace("call LoadScenario");
        // Stored before the load is tried, so that a failed load can still be reported under the
        // right file name.
        scenarioName = baseName;
        return g_Scenario.Load(baseName, mode);
    }
    // Turns the stop reason left by LoadDefines or LoadScenario into a message. It returns 0 when
    // there is nothing to report and 1 after a report, so it has to run after the loads whose
    // loadStop it reads.
    int32_t ReportStartFailure() override {
        // The definitions stop the start before the story loads.
        const bool definitions = g_DefineData.loadStop != LoadStop::None;
        // A stop in the definitions hides the one of the story: if both are set, only the first is
        // reported. The flag also picks the wording of the compile message below.
        const LoadStop why = definitions ? g_DefineData.loadStop : g_Scenario.loadStop;
        const std::string folder = g_AppContext.programFolder.c_str();
        // Folder, base name and extension are joined without a separator, so programFolder has to
        // bring its own if one is needed. With the initial name the path ends in "tovu_sce.dat".
        const std::string program = platform::NativePath(folder + scenarioName + ".dat");
        switch (why) {
        case LoadStop::None:
        // A stop that was asked for is no failure and stays as silent as no stop at all.
        case LoadStop::AsAsked:
            return 0;
        case LoadStop::CompileFailed:
            // Both kinds of compile failure point to the same log, which is named without the
            // program folder, unlike the source and program paths.
            ReportLine(std::string(definitions ? "the definitions" : "the story") + " did not compile: see " +
                       platform::NativePath("compile.log"));
            return 1;
        case LoadStop::SourceMissing:
            ReportLine("nothing to compile: " + platform::NativePath(folder + scenarioName + ".txt") + " is missing");
            return 1;
        case LoadStop::ProgramMissing:
            // The literals here are UTF-8, so the finished sentence is converted to Shift-JIS as a
            // whole; the second text is the English wording of the same failure.
            ReportFailure(0, platform::Utf8ToSjis("シナリオファイル「" + program + "」が見つかりません。"),
                          "the compiled program " + program + " is missing");
            return 1;
        case LoadStop::ProgramDamaged:
            ReportFailure(0, platform::Utf8ToSjis("シナリオファイル「" + program + "」が読み込めません。"),
                          "the compiled program " + program + " is damaged or cannot be read");
            return 1;
        case LoadStop::NoStage:
            ReportFailure(0, platform::Utf8ToSjis("画面を作成できませんでした。"), "the stage's pictures cannot be made");
            return 1;
        }
        return 1;
    }
    void InitOverlay() override {
        FrameTrace("call InitOverlay");
        g_Overlay.Init();
        // The overlay is given a pointer to a file-level object, which lives until the program
        // ends, so nothing has to be detached in ReleaseOverlay.
        g_Overlay.SetServices(&g_GameOverlayServices);
    }
    void InitEnvEffect() override {
        FrameTrace("call InitEnvEffect");
        g_EnvEffect.Init();
    }
    void InitMessageWindow() override {
        FrameTrace("call InitMessageWindow");
        g_MessageWindow.Init();
    }
    void InitTransition() override {
        FrameTrace("call InitTransition");
        g_Transition.Init();
    }
    void SetFrameStyle(int32_t style) override {
        FrameTrace("call SetFrameStyle");
        g_MessageWindow.SetFrameStyle(style);
    }
    void OpenFlagWindow(platform::WindowHandle owner) override {
        FrameTrace("call OpenFlagWindow");
        // A backend that cannot show dialogs leaves the game without the window.
        const platform::WindowHandle dialog = platform::CreateDialogParam(FlagWindowTemplate(), owner, FlagWindowProc, 0);
        // With no dialog, g_FlagWindow is never attached or refreshed, and the start goes on.
        if (dialog == 0)
            return;
        g_FlagWindow.Attach(dialog);
        g_FlagWindow.RefreshAll();
    }
    void OpenScenarioWindow(platform::WindowHandle owner) override {
        FrameTrace("call OpenScenarioWindow");
        // A result of 0 is stored as well: SetScenarioWindowLine tests the handle and then writes
        // nothing, so the interpreter needs no check of its own.
        SetScenarioWindowHandle(platform::CreateDialogParam(ScenarioWindowTemplate(), owner, ScenarioWindowProc, 0));
    }

    ScreenIndex CurrentScreen() override { return g_AppContext.currentScreen; }
    int32_t RunScreen() override { return g_AppContext.RunScreen(); }
    int32_t SetScreen(ScreenIndex index) override { return g_AppContext.SetScreen(index); }
    void StopMusic() override {
        FrameTrace("call StopMusic");
        g_AppContext.StopMusic();
    }
    void SoundTick() override { g_AppContext.SoundTick(); }
    void Present(const platform::Rect& r) override {
        // Without a presenter the frame is skipped, so a call before the display is set up or
        // after it is gone does no harm.
        if (!g_AppContext.presenter)
            return;
        // The platform and the engine have separate rectangle types, so the four edges are copied
        // across one by one.
        const Rect rect{r.left, r.top, r.right, r.bottom};
        g_AppContext.presenter->Present(&rect);
    }
    // This is the live block, not a copy. Ranges are enforced only when the file is loaded, so
    // callers must write values already in range; a change reaches the file at the next
    // SaveSettings.
    SystemDataBlock& Settings() override { return g_SystemData.block; }
    InputState& Input() override { return g_InputState; }
    SoundHandle MusicHandle() override { return g_AppContext.musicHandle; }
    void SetChannelVolume(SoundHandle handle, int32_t volume) override {
        g_AppContext.SetChannelVolume(handle, volume);
    }
    void SetMovieVolume(int32_t hundredthsDb) override {
        // Without a movie player the value is dropped, not remembered, so it has to be set again
        // once a player exists.
        if (g_AppContext.moviePlayer) g_AppContext.moviePlayer->SetVolume(hundredthsDb, -1);
    }
    void ShowVolume() override { g_Overlay.ShowVolume(); }
    void BlinkStartTimer(int32_t slot) override { g_Overlay.OnMepachiStartTimer(slot); }
    void BlinkFrameTimer(int32_t slot) override { g_Overlay.OnMepachiFrameTimer(slot); }

    void SaveSettings() override {
        FrameTrace("call SaveSettings");
        // The result is not passed on; Save itself calls ReportWriteFailure when the file cannot
        // be written.
        g_SystemData.Save();
    }
    void ReleaseOverlay() override {
        FrameTrace("call ReleaseOverlay");
        g_Overlay.Release();
    }
    void ReleaseEnvEffect() override {
        FrameTrace("call ReleaseEnvEffect");
        g_EnvEffect.Release();
    }
    void CloseSelectWindow() override {
        FrameTrace("call CloseSelectWindow");
        g_SelectWindow.Close();
    }
    void ReleaseMessageWindow() override {
        FrameTrace("call ReleaseMessageWindow");
        g_MessageWindow.Release();
    }
    void ReleaseScenario() override {
        FrameTrace("call ReleaseScenario");
        g_Scenario.Release();
    }
    void ReleaseApp() override {
        FrameTrace("call ReleaseApp");
        g_AppContext.Release();
    }
    void DeleteFlagWindowBrush() override {
        FrameTrace("call DeleteFlagWindowBrush");
        g_FlagWindow.DeleteBrush();
    }
};

// Borrowed, never deleted here; null stands for the game's own calls.
FrameCalls* g_current = nullptr;

} // namespace

// Built on the first call and kept until the program ends, so the reference may be held.
FrameCalls& ProgramCalls() {
    static GameCalls calls;
    return calls;
}

// The object must outlive its use here, as only the pointer is kept. Passing null goes back to
// ProgramCalls.
void SetFrameCalls(FrameCalls* calls) { g_current = calls; }

// The choice is made at each call: a reference fetched before SetFrameCalls still leads to the
// earlier object.
FrameCalls& CurrentFrameCalls() { return g_current ? *g_current : ProgramCalls(); }
