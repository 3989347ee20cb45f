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
};

class GameDefineDataServices : public DefineDataServices {
public:
    std::string ProgramFolder() override;
    void MessageBox(const char* text, const char* caption) override;
};

// Binds g_Scenario, g_SaveData and g_DefineData to the game's objects.
void BindGameScenarioServices();
