/*
 * Declares the two adapters through which script code reaches the rest of the game. Scenario and
 * SaveData call a ScenarioServices pointer, the definitions have a DefineDataServices, and these
 * overrides receive the calls. A story load asks here for its folder and stage, each step and run
 * calls back during play, and loading a saved game drives music, screens and sound in a fixed
 * order. BindGameScenarioServices has to run first, since Scenario and SaveData start out with a
 * plain ScenarioServices object.
 */
#pragma once
// The interpreter's and the save store's calls bound to the game's own objects: the
// application context, its screens, the input state, the system settings and the
// platform. The message window, choice window, overlay, stage and debug windows
// are reached through the hooks below until their objects are bound here.
#include "script/DefineData.h"
#include "script/ScenarioServices.h"

// Scenario and SaveData keep only a raw pointer to this object, so it must outlive their use of
// it. Scenario::SetServices turns null into its fallback object, while SaveData::SetServices
// stores the pointer as given.
class GameScenarioServices : public ScenarioServices {
public:
    // Loading a saved game calls this with 17 after the music is started and before
    // RebuildStageFromSave; GameScreenSetMode(1) follows once the stage and sounds are restored.
    void ScreenSetMode(int mode) override;
    void ScreenReset() override;
    void ScreenClearSelection() override;
    void GameScreenSetMode(int mode) override;
    void GameScreenSetShownEntry(int entry) override;
    void FadeMusic(int seconds) override;
    void SetScreen(int screen) override;
    void StopMusic() override;
    void PlayMusic(int track, int loop) override;
    void PlaySE(const char* name, int loop) override;
    void StopSE() override;
    void MovieAttach() override;
    // On a load, name and rect point straight into the current SaveRecord, so clearing that record
    // during the call would change the arguments too. MovieAttach is called just before.
    void PlayMovieRemember(const char* name, const int32_t rect[4], int slot) override;
    // Callers append file names with no separator between, so the result must end in its own:
    // "game/" and "story" give "game/story.txt".
    std::string ProgramFolder() override;
    std::string SaveFileName() override;
    std::string WindowCaption() override;
    void InputConsume() override;
    // The struct is returned by value but carries pointers: MarkRead sets bits through readMarks,
    // so they must lead to lasting storage. Scenario skips a null pointer; otherwise it expects
    // 50000 read marks, 600 CG flags and 100 scene flags.
    ScenarioSettings Settings() override;
    void SaveSettings() override;
    uint32_t NowMs() override;
    int Rand() override;
    ScenarioLocalTime LocalTime() override;
    void MessageBox(int ownerMain, const char* text, const char* caption) override;

    // Runs at the start of every interpreter step, up to 50000 times in one Run, so it has to stay
    // cheap.
    void ForgetWaitIcon() override;
    void PushMessage(const char* voice, const char* speaker, const char* text) override;
    void ClearHistory() override;
    void SelectOpen(const ScenarioRect& area, int count) override;
    void SelectSetChoice(int index, const char* text) override;
    void SelectClose() override;
    void OverlayStopFullAnime() override;
    void OverlayStopMepachi(int layer) override;
    void OverlayStartMepachi(int layer, const char* name, Surface* surface, int x) override;
    void OverlayResetKuti() override;
    void OverlaySaveVolumeArea(DrawingSurface* surface) override;
    void OverlaySaveNoticeArea(DrawingSurface* surface) override;
    void OverlaySetMepachiTime(int base, int range, int interval) override;
    void MessageCaptureBackground(DrawingSurface* surface) override;
    void MessageSetFrameStyle(int style) override;
    void MessagePushLine(const char* voice, const char* speaker, const char* text, std::string* speakerOut) override;
    void MessageRenderEntry(int entry) override;
    void MessageRestartText(int entry) override;
    void MessageSetFontSize(int size) override;
    void MessageApplyFont() override;
    void MessageSetFaceName(const char* name) override;
    void MessageAddFace(const char* name) override;
    std::string MessageFaceName() override;
    // Scenario::Load takes 0 as a stop with NoStage; the constant 1 lets it go on to
    // StagePresenter and its own CreateStage.
    int CreateStage() override { return 1; }
    void ClearStageLayers() override {}
    int RebuildStageFromSave() override;
    Presenter* StagePresenter() override;
    DrawingSurface* BackBuffer() override;
    void PresentRect(const Rect& r) override;
    void PresentAll() override;
    int LoadImage(Surface* surface, const char* name) override;
    int ScreenGetMode() override;
    void TransitionStart(DrawingSurface* image, int type, const TransitionParams& params) override;
    void EnvEffectStart(int type) override;
    void EnvEffectStop() override;
    void EnvEffectStopSpawning() override;
    void EnvEffectLoadAlpha(const char* name) override;
    void SleepMs(uint32_t ms) override;
    int FindCgNameIndex(const char* name) override;
    int FindMepachiSourceY(const char* name, int32_t* sourceY) override;
    void StartFullAnimeGroup(const char* background, Surface* surface) override;
    void StartKutiGroup(const char* speaker) override;
    void InputDisableHitRects() override;
    void InputSetHitRect(int index, int x, int y, int width, int height) override;
    void PlayVoice(const char* name, int loop) override;
    void PlayVoiceIfAllowed(const char* name, const char* speaker, int loop) override;
    void StopVoice() override;
    void StopLoopSE() override;
    int PlayMovie(const char* name, const int32_t rect[4], int slot) override;
    int MoviePoll() override;
    void SetMovieRate(int slot, int value) override;
    void ToggleMoviePause(int slot) override;
    void StopAllMovies(int n) override;
    void ReleaseMovieAndForget() override;
    void StartWaitTimer(int ms) override;
    void SetWaitActive(int on) override;
    void SetPendingFrequency(int frequency) override;
    int DisplayDepth() override;
    void SetAntiAlias(int on) override;
    void FlagWindowOnFlagChanged(int prefix, int index) override;
    void FlagWindowRefresh(int localPage) override;
    // The interpreter passes control ids 1211 to 1236, one for each of its 26 source rows, and a
    // single space for a row without text.
    void SetDebugLineText(int controlId, const char* text) override;
};

class GameDefineDataServices : public DefineDataServices {
public:
    std::string ProgramFolder() override;
    void MessageBox(const char* text, const char* caption) override;
    void ResetKuti() override;
    void StartKuti(int layer, const AnimeRecord* record, int x) override;
    void StartKutiInGroup(int index, const char* name, int x, const char* speaker) override;
    void StopFullAnime() override;
    void StartFullAnime(int slot, const char* name, Surface* surface, int x) override;
    std::string LayerImageName(int layer) override;
    int LayerX(int layer) override;
    std::string BackgroundName() override;
};

// Binds g_Scenario, g_SaveData and g_DefineData to the game's objects.
void BindGameScenarioServices();
