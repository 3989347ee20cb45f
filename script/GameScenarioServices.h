#pragma once
// The interpreter's and the save store's calls bound to the game's own objects: the
// application context, its screens, the input state, the system settings and the
// platform. The message window, choice window, overlay, stage and debug windows
// are reached through the hooks below until their objects are bound here.
#include "script/DefineData.h"
#include "script/ScenarioServices.h"

class GameScenarioServices : public ScenarioServices {
public:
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
    void PlayMovieRemember(const char* name, const int32_t rect[4], int slot) override;
    std::string ProgramFolder() override;
    std::string SaveFileName() override;
    std::string WindowCaption() override;
    void InputConsume() override;
    ScenarioSettings Settings() override;
    void SaveSettings() override;
    uint32_t NowMs() override;
    int Rand() override;
    ScenarioLocalTime LocalTime() override;
    void MessageBox(int ownerMain, const char* text, const char* caption) override;

    int CreateStage() override { return 1; }
    void ClearStageLayers() override {}
    void RecaptureWindowAreas() override;
    int RebuildStageFromSave() override;
    Presenter* StagePresenter() override;
    DrawingSurface* BackBuffer() override;
    void PresentRect(const Rect& r) override;
    void PresentAll() override;
    int LoadImage(Surface* surface, const char* name) override;
    int ScreenGetMode() override;
    void TransitionStart(DrawingSurface* image, int type, const TransitionParams& params) override;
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
};

class GameDefineDataServices : public DefineDataServices {
public:
    std::string ProgramFolder() override;
    void MessageBox(const char* text, const char* caption) override;
    std::string LayerImageName(int layer) override;
    int LayerX(int layer) override;
    std::string BackgroundName() override;
};

// Binds g_Scenario, g_SaveData and g_DefineData to the game's objects.
void BindGameScenarioServices();
