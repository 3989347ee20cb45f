#pragma once
// The calls the interpreter and the save store make into the rest of the game:
// the current screen, the application context's media and screens, the input
// state, the overlay, the message and choice windows, the stage, the FLAG WINDOW,
// the system settings and the platform's clock, random numbers and message boxes.
// The game binds the real objects; tests bind a recording fake. Every call has a
// harmless default so a partial binding works.
#include <cstdint>
#include <string>

#include "effects/TransitionParams.h"
#include "engine/Rect.h"

class DrawingSurface;
class Presenter;
class Surface;

// The settings arrays the script reads and writes (the system settings block).
// A null pointer means the array is not there: reads give 0, writes are dropped.
struct ScenarioSettings {
    int32_t* globalFlags = nullptr;   // 800
    int32_t* cgSeenFlags = nullptr;   // 600
    int32_t* sceneFlags = nullptr;    // 100
    uint8_t* readMarks = nullptr;     // 50,000
    uint8_t skipUnreadText = 0;
    int32_t* frameStyle = nullptr;            // message frame 0..4
    int32_t* sceneStartPositions = nullptr;   // 100
    char (*sceneBackgrounds)[20] = nullptr;   // 100 names of 20 bytes
    uint8_t* sceneBgmTracks = nullptr;        // 100
    int32_t* blinkSwitch = nullptr;
    int32_t* mouthSwitch = nullptr;
};

struct ScenarioLocalTime {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0;
};

struct ScenarioRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class ScenarioServices {
public:
    virtual ~ScenarioServices() = default;

    // Current screen (Screen::SetMode, Screen::Reset, Screen::ClearSelection).
    virtual void ScreenSetMode(int mode) {}
    virtual void ScreenReset() {}
    virtual void ScreenClearSelection() {}
    // The game screen (screen 2), also when it is not the current one.
    virtual void GameScreenSetMode(int mode) {}
    virtual void GameScreenSetShownEntry(int entry) {}

    // Application context.
    virtual void FadeMusic(int seconds) {}
    virtual void SetScreen(int screen) {}
    virtual void StopMusic() {}
    virtual void PlayMusic(int track, int loop) {}
    virtual void PlaySE(const char* name, int loop) {}
    virtual void StopSE() {}
    virtual void MovieAttach() {}
    virtual void PlayMovieRemember(const char* name, const int32_t rect[4], int slot) {}
    virtual std::string ProgramFolder() { return std::string(); }
    virtual std::string SaveFileName() { return "tovu_save.sav"; }
    virtual std::string WindowCaption() { return std::string(); }

    // Input state, overlay, message window, choice window.
    virtual void InputConsume() {}
    virtual void ForgetWaitIcon() {}
    virtual void PushMessage(const char* voice, const char* speaker, const char* text) {}
    virtual void ClearHistory() {}
    virtual void SelectOpen(const ScenarioRect& area, int count) {}
    virtual void SelectSetChoice(int index, const char* text) {}
    virtual void SelectClose() {}

    // Stage operations of the scenario that live with the stage commands: creating
    // the stage surfaces and the text-output typesetter at load (0: the text style
    // could not be fetched), clearing the 20 layers at a restart (records, pixels,
    // default positions), the window-area capture of a choice and the rebuild of a
    // loaded game.
    virtual int CreateStage() { return 1; }
    virtual void ClearStageLayers() {}
    virtual int RebuildStageFromSave() { return 1; }

    // Stage collaborators. The presenter makes the stage surfaces (null: none, as
    // in tests that do not draw); the back buffer is what the window shows.
    virtual Presenter* StagePresenter() { return nullptr; }
    virtual DrawingSurface* BackBuffer() { return nullptr; }
    virtual void PresentRect(const Rect& r) {}
    virtual void PresentAll() {}
    virtual int LoadImage(Surface* surface, const char* name) { return 0; }
    virtual int ScreenGetMode() { return -1; }  // 6: skip mode
    virtual void TransitionStart(DrawingSurface* image, int type, const TransitionParams& params) {}
    virtual void SleepMs(uint32_t ms) {}
    // Overlay.
    virtual void OverlayStopFullAnime() {}
    virtual void OverlayStopMepachi(int layer) {}
    virtual void OverlayStartMepachi(int layer, const char* name, Surface* surface, int x) {}
    virtual void OverlayResetKuti() {}
    virtual void OverlaySaveVolumeArea(DrawingSurface* surface) {}
    virtual void OverlaySaveNoticeArea(DrawingSurface* surface) {}
    virtual void OverlaySetMepachiTime(int base, int range, int interval) {}
    // Environment effect.
    virtual void EnvEffectStart(int type) {}
    virtual void EnvEffectStop() {}
    virtual void EnvEffectStopSpawning() {}
    virtual void EnvEffectLoadAlpha(const char* name) {}
    // Definition data: the CG index (-1 none), the blink record's source y (0 when
    // there is no record), and the two group starters.
    virtual int FindCgNameIndex(const char* name) { return -1; }
    virtual int FindMepachiSourceY(const char* name, int32_t* sourceY) { return 0; }
    virtual void StartFullAnimeGroup(const char* background, Surface* surface) {}
    virtual void StartKutiGroup(const char* speaker) {}
    // Message window.
    virtual void MessageCaptureBackground(DrawingSurface* surface) {}
    virtual void MessageSetFrameStyle(int style) {}
    // A text line's history entry; absent parts are null. The expanded speaker
    // name goes to *speakerOut.
    virtual void MessagePushLine(const char* voice, const char* speaker, const char* text, std::string* speakerOut)
    {
        if (speakerOut && speaker)
            *speakerOut = speaker;
    }
    virtual void MessageRenderEntry(int entry) {}
    virtual void MessageRestartText(int entry) {}
    virtual void MessageSetFontSize(int size) {}
    virtual void MessageApplyFont() {}
    virtual void MessageSetFaceName(const char* name) {}
    virtual void MessageAddFace(const char* name) {}
    virtual std::string MessageFaceName() { return std::string(); }
    // Input state's 550 click rectangles.
    virtual void InputDisableHitRects() {}
    virtual void InputSetHitRect(int index, int x, int y, int width, int height) {}
    // Application context: voices, effects, movies, the wait timer, pitch and the
    // display depth (24 for the 32-bit family).
    virtual void PlayVoice(const char* name, int loop) {}
    virtual void PlayVoiceIfAllowed(const char* name, const char* speaker, int loop) {}
    virtual void StopVoice() {}
    virtual void StopLoopSE() {}
    virtual int PlayMovie(const char* name, const int32_t rect[4], int slot) { return 0; }
    virtual int MoviePoll() { return 0; }
    virtual void SetMovieRate(int slot, int value) {}
    virtual void ToggleMoviePause(int slot) {}
    virtual void StopAllMovies(int n) {}
    virtual void ReleaseMovieAndForget() {}
    virtual void StartWaitTimer(int ms) {}
    virtual void SetWaitActive(int on) {}
    virtual void SetPendingFrequency(int frequency) {}
    virtual int DisplayDepth() { return 24; }
    virtual void SetAntiAlias(int on) {}

    // Debug views: the FLAG WINDOW and the running-scenario dialog.
    virtual void FlagWindowOnFlagChanged(int prefix, int index) {}
    virtual void FlagWindowRefresh(int localPage) {}
    virtual void SetDebugLineText(int controlId, const char* text) {}

    // System settings.
    virtual ScenarioSettings Settings() { return ScenarioSettings(); }
    virtual void SaveSettings() {}

    // Platform.
    virtual uint32_t NowMs() { return 0; }
    virtual int Rand() { return 0; }  // 0..32,767
    virtual ScenarioLocalTime LocalTime() { return ScenarioLocalTime(); }
    // Shift-JIS text and caption; ownerMain 1 = owned by the main window.
    virtual void MessageBox(int ownerMain, const char* text, const char* caption) {}
};
