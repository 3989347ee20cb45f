#include "script/GameScenarioServices.h"

#include "app/AppContext.h"
#include "app/InputState.h"
#include "app/Screen.h"
#include "app/SystemData.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

GameScenarioServices g_GameServices;
GameDefineDataServices g_GameDefineServices;

Screen* CurrentScreen() { return g_AppContext.GetScreen(g_AppContext.currentScreen); }

}  // namespace

void GameScenarioServices::ScreenSetMode(int mode)
{
    if (Screen* s = CurrentScreen()) s->SetMode(mode);
}

void GameScenarioServices::ScreenReset()
{
    if (Screen* s = CurrentScreen()) s->Reset();
}

void GameScenarioServices::ScreenClearSelection()
{
    if (Screen* s = CurrentScreen()) s->ClearSelection();
}

void GameScenarioServices::GameScreenSetMode(int mode)
{
    if (Screen* s = g_AppContext.GetScreen(kScreenGame)) s->SetMode(mode);
}

void GameScenarioServices::GameScreenSetShownEntry(int entry)
{
    if (Screen* s = g_AppContext.GetScreen(kScreenGame)) s->SetShownEntry(entry);
}

void GameScenarioServices::FadeMusic(int seconds) { g_AppContext.FadeMusic(seconds); }
void GameScenarioServices::SetScreen(int screen) { g_AppContext.SetScreen(screen); }
void GameScenarioServices::StopMusic() { g_AppContext.StopMusic(); }
void GameScenarioServices::PlayMusic(int track, int loop) { g_AppContext.PlayMusic(track, loop); }
void GameScenarioServices::PlaySE(const char* name, int loop) { g_AppContext.PlaySE(name, loop); }
void GameScenarioServices::StopSE() { g_AppContext.StopSE(); }
void GameScenarioServices::MovieAttach() { g_AppContext.MovieAttach(); }

void GameScenarioServices::PlayMovieRemember(const char* name, const int32_t rect[4], int slot)
{
    MovieRect r{rect[0], rect[1], rect[2], rect[3]};
    g_AppContext.PlayMovieRemember(name, &r, slot);
}

std::string GameScenarioServices::ProgramFolder() { return g_AppContext.programFolder.GetText(); }
std::string GameScenarioServices::SaveFileName() { return g_AppContext.saveFileName; }
std::string GameScenarioServices::WindowCaption() { return g_AppContext.caption.GetText(); }
void GameScenarioServices::InputConsume() { g_InputState.Consume(); }

ScenarioSettings GameScenarioServices::Settings()
{
    SystemDataBlock& b = g_SystemData.block;
    ScenarioSettings s;
    s.globalFlags = b.globalFlags;
    s.cgSeenFlags = b.cgSeenFlags;
    s.sceneFlags = b.sceneFlags;
    s.readMarks = b.readMarks;
    s.skipUnreadText = b.skipUnread;
    return s;
}

void GameScenarioServices::SaveSettings() { g_SystemData.Save(); }
uint32_t GameScenarioServices::NowMs() { return platform::TimeGetTime(); }
int GameScenarioServices::Rand() { return platform::Rand(); }

ScenarioLocalTime GameScenarioServices::LocalTime()
{
    platform::LocalTime t = platform::GetLocalTime();
    return ScenarioLocalTime{t.year, uint8_t(t.month), uint8_t(t.day), uint8_t(t.hour), uint8_t(t.minute)};
}

void GameScenarioServices::MessageBox(int ownerMain, const char* text, const char* caption)
{
    platform::MessageBox(ownerMain ? g_AppContext.mainWindow : 0, text, caption, platform::MB_OK);
}

std::string GameDefineDataServices::ProgramFolder() { return g_AppContext.programFolder.GetText(); }

void GameDefineDataServices::MessageBox(const char* text, const char* caption)
{
    platform::MessageBox(0, text, caption, platform::MB_OK);
}

void BindGameScenarioServices()
{
    g_Scenario.SetServices(&g_GameServices);
    g_Scenario.SetSaveData(&g_SaveData);
    g_SaveData.SetServices(&g_GameServices);
    g_SaveData.SetScenario(&g_Scenario);
    g_DefineData.SetServices(&g_GameDefineServices);
    g_DefineData.SetScenario(&g_Scenario);
}
