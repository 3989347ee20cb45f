#pragma once
// The calls the screens make into the rest of the game: the application context's
// back buffer, surfaces, screens and media, the input state and settings, the script,
// the message and choice windows, the overlay, the transition engine and the
// environment effect. The game binds the real objects (GameScreenCalls); tests bind a
// recording fake. Every call has a harmless default so a partial binding works.
#include <cstdint>
#include <string>

#include "app/ScreenIndex.h"
#include "engine/Rect.h"
#include "platform/Window.h"

class DrawingSurface;
class InputState;
class Screen;
struct SystemDataBlock;

// The font a screen draws its box text with (the face replaces its record's face).
struct ScreenFont {
    std::string face;
    int32_t height = 0;
    int32_t width = 0;
};

class ScreenCalls {
public:
    virtual ~ScreenCalls() = default;

    // --- application context: back buffer, surfaces, images, presents
    virtual DrawingSurface* BackBuffer() { return nullptr; }
    // A drawing surface of the presenter (kind 0 memory, 1 DIB) with its size; null on failure.
    virtual DrawingSurface* CreateSurface(int32_t kind, int32_t width, int32_t height) { return nullptr; }
    virtual void ReleaseSurface(DrawingSurface* surface) {}
    // 1 loaded; a failure leaves the surface empty.
    virtual int32_t LoadImage(DrawingSurface* surface, const char* name) { return 0; }
    // Null presents the whole back buffer.
    virtual void Present(const Rect* rect) {}
    virtual DrawingSurface* RestoreScreen() { return nullptr; }
    virtual DrawingSurface* ComposeScreen() { return nullptr; }

    // --- screens
    virtual int32_t SetScreen(ScreenIndex index) { return 0; }
    virtual Screen* GetScreen(ScreenIndex index) { return nullptr; }
    virtual ScreenIndex CurrentScreen() { return 0; }

    // --- clock, input, settings, display
    virtual uint32_t NowMs() { return 0; }
    virtual void SleepMs(uint32_t ms) {}
    virtual InputState& Input();
    virtual platform::WindowHandle MainWindow() { return 0; }
    virtual SystemDataBlock& Settings();
    // Full screen (1) or window (0): the settings byte, the display switch and the centring.
    virtual void SetFullScreen(int32_t on) {}
    // Only the display switch (1 full screen, 0 the desktop's mode), and only the centring.
    virtual void SetDisplayMode(int32_t on) {}
    virtual void CentreWindow() {}

    // --- media
    virtual int32_t MovieAttach() { return 0; }
    virtual int32_t PlayMovie(const char* name) { return 0; }
    virtual int32_t MoviePoll() { return 0; }
    virtual void StopAllMovies() {}
    virtual void ReleaseMovieAndForget() {}
    virtual void StopMovieAndClear() {}
    virtual void StopVoice() {}
    virtual int32_t IsVoicePlaying() { return 0; }
    virtual void StopSE() {}
    virtual void StopLoopSE() {}
    virtual void ClearMusicRestart() {}
    virtual void FadeMusic(int32_t seconds) {}
    virtual void PlayMusic(int32_t track, int32_t loop) {}
    virtual void StopMusic() {}
    virtual void SoundTick() {}
    // The track of the current game state's music record.
    virtual int32_t CurrentMusicTrack() { return 0; }
    // The script's timed wait: the timer, its active flag and its deadline.
    virtual int32_t IsWaitTimerRunning() { return 0; }
    virtual int32_t IsWaitActive() { return 0; }
    virtual void ClearWaitActive() {}
    virtual uint32_t WaitDeadline() { return 0; }
    virtual void ClearWaitDeadline() {}

    // --- script, save data, definitions
    virtual void RunScript(int32_t mode) {}
    virtual void JumpToChosenCase(int32_t number) {}
    virtual void RestartScript() {}
    virtual void RefreshFlagWindow() {}
    virtual void SetReplayMode(int32_t on) {}
    virtual int32_t IsReplay() { return 0; }
    // The skip-stop flag of the run loop: an unread line was reached while skipping.
    virtual int32_t TakeSkipStop() { return 0; }
    virtual void ApplyEventRects() {}
    virtual void ResetCurrentGame() {}
    // Shift-JIS system message of the definition data; "" when there is none.
    virtual std::string SystemMessage(int32_t index) { return std::string(); }

    // --- message window (entry 0 is the current message)
    virtual void SelectInstalledFace(const char* face) {}
    // The face the message window draws with now (the one it fell back to when needed).
    virtual std::string MessageFaceName() { return ""; }
    virtual void ApplyTextColors() {}
    virtual void SetFrameStyle(int32_t style) {}
    // Draws the next glyph(s) of the entry on the target; 1 while more remain.
    virtual int32_t DrawNextGlyphs(DrawingSurface* target, int32_t entry) { return 0; }
    virtual void RestartTypewriter() {}
    virtual Rect TextRect() { return Rect{0, 0, 0, 0}; }
    virtual Rect WindowRect() { return Rect{0, 0, 0, 0}; }
    virtual int32_t IsWindowVisible() { return 1; }
    virtual void ToggleWindowVisible() {}
    virtual void DrawButtonPanel(int32_t hover, int32_t keyIndex, int32_t previous, int32_t autoLight) {}
    virtual void ReplaceCurrentMessage(const char* speaker, const char* text) {}
    virtual void ReplayVoice(int32_t entry) {}
    virtual void ClearHistory() {}
    virtual void OpenBacklog() {}
    virtual void DrawBacklogPage() {}
    virtual void DrawBacklogControl(int32_t hover) {}
    virtual void ScrollBacklogBack() {}
    virtual void ScrollBacklogForward() {}
    virtual void PlayBacklogVoice(int32_t row) {}
    virtual void DragBacklogScrollbar() {}
    virtual void ResetTextRect() {}
    // Anti-aliased glyph masks of one line of text into a DIB-kind surface.
    virtual void DrawGlyphString(DrawingSurface* target, const ScreenFont& font, int32_t x, int32_t y,
                                 const std::string& text) {}

    // --- choice window
    virtual int32_t IsSelectOpen() { return 0; }
    virtual int32_t SelectCount() { return 0; }
    virtual std::string SelectText(int32_t index) { return std::string(); }
    virtual void SelectDraw(int32_t hover) {}
    virtual void SelectClose() {}
    // The stage (background and layers) over the whole back buffer, as after a choice.
    virtual void ShowStage() {}
    // Registers the choice hot-spots 11 + i.
    virtual void RegisterChoiceRects() {}

    // --- overlay, transition, environment effect
    virtual void ForgetWaitIcon() {}
    virtual void HideWaitIcon() {}
    virtual void StopBlinks() {}
    virtual void SaveIndicatorAreas(DrawingSurface* from) {}
    virtual void DrawOverlay() {}
    virtual void StartTransition(DrawingSurface* image, int32_t type) {}
    virtual void StopEnvEffect() {}
};

// The calls bound to the game's objects; a manager not in the build yet is "not wired".
class GameScreenCalls : public ScreenCalls {
public:
    DrawingSurface* BackBuffer() override;
    DrawingSurface* CreateSurface(int32_t kind, int32_t width, int32_t height) override;
    void ReleaseSurface(DrawingSurface* surface) override;
    int32_t LoadImage(DrawingSurface* surface, const char* name) override;
    void Present(const Rect* rect) override;
    DrawingSurface* RestoreScreen() override;
    DrawingSurface* ComposeScreen() override;
    int32_t SetScreen(ScreenIndex index) override;
    Screen* GetScreen(ScreenIndex index) override;
    ScreenIndex CurrentScreen() override;
    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    platform::WindowHandle MainWindow() override;
    void SetFullScreen(int32_t on) override;
    void SetDisplayMode(int32_t on) override;
    void CentreWindow() override;
    int32_t MovieAttach() override;
    int32_t PlayMovie(const char* name) override;
    int32_t MoviePoll() override;
    void StopAllMovies() override;
    void ReleaseMovieAndForget() override;
    void StopMovieAndClear() override;
    void StopVoice() override;
    int32_t IsVoicePlaying() override;
    void StopSE() override;
    void StopLoopSE() override;
    void ClearMusicRestart() override;
    void FadeMusic(int32_t seconds) override;
    void PlayMusic(int32_t track, int32_t loop) override;
    void StopMusic() override;
    void SoundTick() override;
    int32_t CurrentMusicTrack() override;
    int32_t IsWaitTimerRunning() override;
    int32_t IsWaitActive() override;
    void ClearWaitActive() override;
    uint32_t WaitDeadline() override;
    void ClearWaitDeadline() override;
    void RunScript(int32_t mode) override;
    void JumpToChosenCase(int32_t number) override;
    void RestartScript() override;
    void RefreshFlagWindow() override;
    void SetReplayMode(int32_t on) override;
    int32_t IsReplay() override;
    int32_t TakeSkipStop() override;
    void ResetCurrentGame() override;
    std::string SystemMessage(int32_t index) override;
    void StartTransition(DrawingSurface* image, int32_t type) override;
    void ForgetWaitIcon() override;
    void HideWaitIcon() override;
    void StopBlinks() override;
    void SaveIndicatorAreas(DrawingSurface* from) override;
    void DrawOverlay() override;
    void StopEnvEffect() override;
    void SelectInstalledFace(const char* face) override;
    std::string MessageFaceName() override;
    void ApplyTextColors() override;
    void SetFrameStyle(int32_t style) override;
    int32_t DrawNextGlyphs(DrawingSurface* target, int32_t entry) override;
    void RestartTypewriter() override;
    Rect TextRect() override;
    Rect WindowRect() override;
    int32_t IsWindowVisible() override;
    void ToggleWindowVisible() override;
    void DrawButtonPanel(int32_t hover, int32_t keyIndex, int32_t previous, int32_t autoLight) override;
    void ReplaceCurrentMessage(const char* speaker, const char* text) override;
    void ReplayVoice(int32_t entry) override;
    void ClearHistory() override;
    void OpenBacklog() override;
    void DrawBacklogPage() override;
    void DrawBacklogControl(int32_t hover) override;
    void ScrollBacklogBack() override;
    void ScrollBacklogForward() override;
    void PlayBacklogVoice(int32_t row) override;
    void DragBacklogScrollbar() override;
    void ResetTextRect() override;
    void DrawGlyphString(DrawingSurface* target, const ScreenFont& font, int32_t x, int32_t y,
                         const std::string& text) override;
    int32_t IsSelectOpen() override;
    int32_t SelectCount() override;
    std::string SelectText(int32_t index) override;
    void SelectDraw(int32_t hover) override;
    void SelectClose() override;
    void ShowStage() override;
    void RegisterChoiceRects() override;
};

// The binding the screens use; null binds the game's objects again.
void SetScreenCalls(ScreenCalls* calls);
ScreenCalls& CurrentScreenCalls();
