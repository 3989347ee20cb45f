#pragma once

#include <cstdint>

#include "app/AppContext.h"
#include "platform/Window.h"

class InputState;
struct SystemDataBlock;

// Every call the program's entry, frame loop and window procedure make into the
// managers, in one interface: the game binds the real objects (app/ProgramCalls.cpp),
// tests bind a recording fake. Calls into objects that are not built yet do nothing
// there (loads report success, so the frame still runs).
class FrameCalls {
public:
    virtual ~FrameCalls() = default;

    // --- start-up, in WinMain's order
    virtual int32_t InitApp(void* instance, void* previousInstance, const char* commandLine, int32_t showCommand) = 0;
    virtual const char* Caption() = 0;  // Shift-JIS; window title and single-instance key
    virtual int32_t InitDisplay(platform::WindowHandle window, int32_t width, int32_t height) = 0;
    virtual void InitSound() = 0;
    virtual void ReadSaveFile() = 0;
    virtual void LoadSettings() = 0;
    virtual void CentreWindow() = 0;
    virtual int32_t LoadDefines(const char* baseName, int32_t mode) = 0;
    virtual int32_t LoadScenario(const char* baseName, int32_t mode) = 0;
    // After a load that stopped the start: tells a failure (a line on stderr, and a box
    // where the player needs one) and returns 1; returns 0 for a stop that was asked for.
    virtual int32_t ReportStartFailure() = 0;
    virtual void InitOverlay() = 0;
    virtual void InitEnvEffect() = 0;
    virtual void InitMessageWindow() = 0;
    virtual void InitTransition() = 0;
    virtual void SetFrameStyle(int32_t style) = 0;
    // The FLAG WINDOW dialog (modes 1 and 6) and the running-scenario dialog (5 and 6).
    virtual void OpenFlagWindow(platform::WindowHandle owner) = 0;
    virtual void OpenScenarioWindow(platform::WindowHandle owner) = 0;

    // --- the frame loop and the window procedure
    virtual ScreenIndex CurrentScreen() = 0;
    virtual int32_t RunScreen() = 0;
    virtual int32_t SetScreen(ScreenIndex index) = 0;
    virtual void StopMusic() = 0;
    virtual void SoundTick() = 0;
    // Presents the back buffer's rectangle to the window, when a presenter exists.
    virtual void Present(const platform::Rect& rect) = 0;
    virtual SystemDataBlock& Settings() = 0;
    virtual InputState& Input() = 0;
    virtual SoundHandle MusicHandle() = 0;
    virtual void SetChannelVolume(SoundHandle handle, int32_t volume) = 0;
    // The volume of every movie slot, in hundredths of a decibel.
    virtual void SetMovieVolume(int32_t hundredthsDb) = 0;
    virtual void ShowVolume() = 0;
    virtual void BlinkStartTimer(int32_t slot) = 0;
    virtual void BlinkFrameTimer(int32_t slot) = 0;

    // --- shutdown, in WinMain's order
    virtual void SaveSettings() = 0;
    virtual void ReleaseOverlay() = 0;
    virtual void ReleaseEnvEffect() = 0;
    virtual void CloseSelectWindow() = 0;
    virtual void ReleaseMessageWindow() = 0;
    virtual void ReleaseScenario() = 0;
    virtual void ReleaseApp() = 0;
    virtual void DeleteFlagWindowBrush() = 0;
};

// The calls bound to the game's real objects.
FrameCalls& ProgramCalls();
// The calls WinMain and WndProc use; null binds the real objects again.
void SetFrameCalls(FrameCalls* calls);
FrameCalls& CurrentFrameCalls();
