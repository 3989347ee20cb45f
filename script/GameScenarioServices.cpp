/*
 * Connects the script engine to the running game: calls made by the scenario, the save data and
 * the define tables through their service interfaces are passed on to the global screen, overlay,
 * message, input, sound and movie objects. BindGameScenarioServices hands out the two adapter
 * objects and links the clients to each other, so it has to run before a client relies on its
 * services. Most methods forward directly, while others convert types, check indexes or skip the
 * call when a screen or presenter does not exist. Control can also come back: starting an
 * animation group goes to the define tables, whose own adapter reads the stage from the scenario
 * and drives the overlay.
 */
#include "script/GameScenarioServices.h"

#include "app/AppContext.h"
#include "app/FlagWindow.h"
#include "app/InputState.h"
#include "app/Screen.h"
#include "app/ScenarioWindow.h"
#include "app/SystemData.h"
#include "effects/EnvEffect.h"
#include "effects/Overlay.h"
#include "effects/Transition.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "platform/Random.h"
#include "script/SaveData.h"
#include "script/Scenario.h"

namespace {

// BindGameScenarioServices gives out the addresses of these two objects. They have static storage,
// so the stored pointers stay valid while the game runs.
GameScenarioServices g_GameServices;
GameDefineDataServices g_GameDefineServices;

// Looks the screen up again on each call, so a change of the current screen takes effect with the
// next request. The result can be null, and the callers here test it before use.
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

// Addresses the game screen by its own id, so the mode reaches it even while another screen is the
// current one. ScreenSetMode, in contrast, follows the current screen.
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

// The four numbers go into MovieRect in the order given. The rectangle passed on is a local, so
// its address is good only until this call returns.
void GameScenarioServices::PlayMovieRemember(const char* name, const int32_t rect[4], int slot)
{
    MovieRect r{rect[0], rect[1], rect[2], rect[3]};
    g_AppContext.PlayMovieRemember(name, &r, slot);
}

// Returned by value, so the caller keeps its own copy, unaffected by later changes to the
// application's text.
std::string GameScenarioServices::ProgramFolder() { return g_AppContext.programFolder.GetText(); }
std::string GameScenarioServices::SaveFileName() { return g_AppContext.saveFileName; }
std::string GameScenarioServices::WindowCaption() { return g_AppContext.caption.GetText(); }
void GameScenarioServices::InputConsume() { g_InputState.Consume(); }

// Gives the scenario a view of the settings block instead of a full copy. The frame style and the
// blink and mouth switches are handed over as addresses inside g_SystemData.block, so the scenario
// and the rest of the game share one value, and SaveSettings saves that same object.
ScenarioSettings GameScenarioServices::Settings()
{
    SystemDataBlock& b = g_SystemData.block;
    ScenarioSettings s;
    s.globalFlags = b.globalFlags;
    s.cgSeenFlags = b.cgSeenFlags;
    s.sceneFlags = b.sceneFlags;
    s.readMarks = b.readMarks;
    s.skipUnreadText = b.skipUnread;
    s.frameStyle = &b.frameStyle;
    s.sceneStartPositions = b.sceneStartPositions;
    s.sceneBackgrounds = b.sceneBackgrounds;
    s.sceneBgmTracks = b.sceneBgmTracks;
    s.blinkSwitch = &b.blinkAnimations;
    s.mouthSwitch = &b.mouthAnimations;
    return s;
}

void GameScenarioServices::SaveSettings() { g_SystemData.Save(); }
// A 32-bit millisecond count wraps after about 49.7 days. Elapsed time should therefore be taken
// as an unsigned difference: from 4294967290 to 5 it still gives 11.
uint32_t GameScenarioServices::NowMs() { return platform::TimeGetTime(); }
int GameScenarioServices::Rand() { return platform::Rand(); }

ScenarioLocalTime GameScenarioServices::LocalTime()
{
    platform::LocalTime t = platform::GetLocalTime();
    // Month, day, hour and minute are at most 59, so narrowing them to a byte loses nothing. The
    // year is passed without a cast.
    return ScenarioLocalTime{t.year, uint8_t(t.month), uint8_t(t.day), uint8_t(t.hour), uint8_t(t.minute)};
}

// A nonzero ownerMain makes the main window the owner of the box; zero passes no owner.
void GameScenarioServices::MessageBox(int ownerMain, const char* text, const char* caption)
{
    platform::MessageBox(ownerMain ? g_AppContext.mainWindow : 0, text, caption, platform::MB_OK);
}

// Leads back into the scenario. The save data holds this same service object, so it can ask for
// the stage to be rebuilt through the interface.
int GameScenarioServices::RebuildStageFromSave() { return g_Scenario.RebuildStageFromSave(); }
Presenter* GameScenarioServices::StagePresenter() { return g_AppContext.presenter; }
DrawingSurface* GameScenarioServices::BackBuffer() { return g_AppContext.backBuffer; }

void GameScenarioServices::PresentRect(const Rect& r)
{
    // Without a presenter the request is dropped, so drawing code may ask for an update before one
    // exists.
    if (g_AppContext.presenter) g_AppContext.presenter->Present(&r);
}

void GameScenarioServices::PresentAll()
{
    if (g_AppContext.presenter) g_AppContext.presenter->PresentAll();
}

int GameScenarioServices::LoadImage(Surface* surface, const char* name) { return g_AppContext.LoadImage(surface, name); }

int GameScenarioServices::ScreenGetMode()
{
    Screen* s = CurrentScreen();
    // With no current screen the answer is -1, which lets the caller tell that case from mode 0.
    return s ? s->GetMode() : -1;
}

void GameScenarioServices::EnvEffectStart(int type) { g_EnvEffect.Start(type); }
void GameScenarioServices::EnvEffectStop() { g_EnvEffect.Stop(); }
void GameScenarioServices::EnvEffectStopSpawning() { g_EnvEffect.StopSpawning(); }
void GameScenarioServices::EnvEffectLoadAlpha(const char* name) { g_EnvEffect.LoadAlpha(name); }

void GameScenarioServices::TransitionStart(DrawingSurface* image, int type, const TransitionParams& params)
{
    // The type number is cast without a range check, so callers must pass a value that
    // TransitionType defines. The two optional last arguments are not used from scripts.
    g_Transition.Start(image, TransitionType(type), &params, nullptr, nullptr);
}

void GameScenarioServices::ForgetWaitIcon() { g_Overlay.ForgetWaitIcon(); }

void GameScenarioServices::PushMessage(const char* voice, const char* speaker, const char* text)
{
    g_MessageWindow.PushMessage(voice, speaker, text, nullptr);
}

void GameScenarioServices::ClearHistory() { g_MessageWindow.ClearHistory(); }

void GameScenarioServices::SelectOpen(const ScenarioRect& area, int count)
{
    Rect r{area.left, area.top, area.right, area.bottom};
    g_SelectWindow.Open(g_AppContext.backBuffer, &r, count, 0);
}

void GameScenarioServices::SelectSetChoice(int index, const char* text) { g_SelectWindow.SetChoice(index, text); }
void GameScenarioServices::SelectClose() { g_SelectWindow.Close(); }
void GameScenarioServices::OverlayStopFullAnime() { g_Overlay.StopFullAnime(); }
void GameScenarioServices::OverlayStopMepachi(int layer) { g_Overlay.StopMepachi(layer); }

void GameScenarioServices::OverlayStartMepachi(int layer, const char* name, Surface* surface, int x)
{
    g_Overlay.StartMepachi(layer, name, surface, x);
}

void GameScenarioServices::OverlayResetKuti() { g_Overlay.ResetKuti(); }
void GameScenarioServices::OverlaySaveVolumeArea(DrawingSurface* surface) { g_Overlay.SaveVolumeArea(surface); }
void GameScenarioServices::OverlaySaveNoticeArea(DrawingSurface* surface) { g_Overlay.SaveNoticeArea(surface); }

// Packs the three numbers in the field order of MepachiTiming: base delay, random range, frame
// interval. Swapping arguments would still compile, since all three are integers.
void GameScenarioServices::OverlaySetMepachiTime(int base, int range, int interval)
{
    g_Overlay.SetMepachiTime(MepachiTiming{base, range, interval});
}

void GameScenarioServices::MessageCaptureBackground(DrawingSurface* surface)
{
    g_MessageWindow.CaptureBackground(surface);
}

void GameScenarioServices::MessageSetFrameStyle(int style) { g_MessageWindow.SetFrameStyle(style); }

void GameScenarioServices::MessagePushLine(const char* voice, const char* speaker, const char* text,
                                           std::string* speakerOut)
{
    // The expanded speaker is read back from the new entry instead of through a
    // buffer of a fixed size.
    g_MessageWindow.PushMessage(voice, speaker, text, nullptr);
    // This must follow the push, because entry 0 is the new line only then. A caller that does not
    // need the speaker passes null, and a missing speaker becomes an empty string, since a
    // std::string cannot be assigned from a null pointer.
    if (speakerOut) {
        const char* s = g_MessageWindow.Speaker(0);
        *speakerOut = s ? s : "";
    }
}

void GameScenarioServices::MessageRenderEntry(int entry) { g_MessageWindow.RenderEntry(entry); }
// The argument is ignored; the interface requires it, but the restart is always requested with
// null.
void GameScenarioServices::MessageRestartText(int) { g_MessageWindow.RestartText(nullptr); }
void GameScenarioServices::MessageSetFontSize(int size) { g_MessageWindow.SetFontSize(size); }
void GameScenarioServices::MessageApplyFont() { g_MessageWindow.ApplyFont(); }
void GameScenarioServices::MessageSetFaceName(const char* name) { g_MessageWindow.SetFaceName(name); }
void GameScenarioServices::MessageAddFace(const char* name) { g_MessageWindow.AddFace(name); }
std::string GameScenarioServices::MessageFaceName() { return g_MessageWindow.textFont.faceName; }

void GameScenarioServices::SleepMs(uint32_t ms) { platform::Sleep(ms); }
int GameScenarioServices::FindCgNameIndex(const char* name) { return g_DefineData.FindCgNameIndex(name); }

int GameScenarioServices::FindMepachiSourceY(const char* name, int32_t* sourceY)
{
    const AnimeRecord* r = g_DefineData.FindMepachiAnime(name);
    // An unknown name returns 0 and leaves *sourceY untouched, so the caller must check the result
    // before using the value.
    if (!r) return 0;
    *sourceY = r->srcY;
    return 1;
}

// The define tables choose the animations, then use GameDefineDataServices to reach the overlay,
// so the request leaves this adapter and returns through the other one.
void GameScenarioServices::StartFullAnimeGroup(const char* background, Surface* surface)
{
    g_DefineData.StartFullAnimeGroup(background, surface);
}

void GameScenarioServices::StartKutiGroup(const char* speaker) { g_DefineData.StartKutiGroup(speaker); }

void GameScenarioServices::InputDisableHitRects()
{
    // Only the enabled mark is cleared. The stored positions and sizes stay until InputSetHitRect
    // replaces them.
    for (HitRect& h : g_InputState.hitRects) h.enabled = 0;
}

void GameScenarioServices::InputSetHitRect(int index, int x, int y, int width, int height)
{
    // Indexes run from 0 to kHitRectCount - 1; others are ignored, which keeps the write inside
    // the array.
    if (index < 0 || index >= InputState::kHitRectCount) return;
    // The whole entry is overwritten, so nothing from an earlier rectangle at this index survives.
    g_InputState.hitRects[index] = HitRect{x, y, width, height, 1, 0};
}

void GameScenarioServices::PlayVoice(const char* name, int loop) { g_AppContext.PlayVoice(name, loop); }

void GameScenarioServices::PlayVoiceIfAllowed(const char* name, const char* speaker, int loop)
{
    g_AppContext.PlayVoiceIfAllowed(name, speaker, loop);
}

void GameScenarioServices::StopVoice() { g_AppContext.StopVoice(); }
void GameScenarioServices::StopLoopSE() { g_AppContext.StopLoopSE(); }

// Converts the rectangle as PlayMovieRemember does, but also returns the player's result to the
// script.
int GameScenarioServices::PlayMovie(const char* name, const int32_t rect[4], int slot)
{
    MovieRect r{rect[0], rect[1], rect[2], rect[3]};
    return g_AppContext.PlayMovie(name, &r, slot);
}

int GameScenarioServices::MoviePoll() { return g_AppContext.MoviePoll(); }
void GameScenarioServices::SetMovieRate(int slot, int value) { g_AppContext.SetMovieRate(slot, value); }
void GameScenarioServices::ToggleMoviePause(int slot) { g_AppContext.ToggleMoviePause(slot); }
void GameScenarioServices::StopAllMovies(int n) { g_AppContext.StopAllMovies(n); }
void GameScenarioServices::ReleaseMovieAndForget() { g_AppContext.ReleaseMovieAndForget(); }
void GameScenarioServices::StartWaitTimer(int ms) { g_AppContext.StartWaitTimer(ms); }
// The flag is stored in one byte, so callers should pass 0 or 1: a value such as 256 would be
// stored as 0.
void GameScenarioServices::SetWaitActive(int on) { g_AppContext.waitActive = uint8_t(on); }
void GameScenarioServices::SetPendingFrequency(int frequency) { g_AppContext.pendingFrequency = frequency; }

int GameScenarioServices::DisplayDepth()
{
    Presenter* p = g_AppContext.presenter;
    // The test groups as (p && format is RGB555), so a missing presenter gives 24, just like any
    // other format. RGB555 counts as 16 because its pixels occupy two bytes.
    return p && p->GetFormat() == kPixelFormatRgb555 ? 16 : 24;
}

void GameScenarioServices::SetAntiAlias(int on) { g_AppContext.antiAliasText = on; }

void GameDefineDataServices::ResetKuti() { g_Overlay.ResetKuti(); }

void GameDefineDataServices::StartKuti(int layer, const AnimeRecord* record, int x)
{
    // The layer number indexes the scenario's surface array, so a number outside 0 to
    // kStageLayerCount - 1 starts nothing.
    if (layer >= 0 && layer < kStageLayerCount)
        g_Overlay.StartKuti(layer, record, g_Scenario.layerSurfaces[layer], x);
}

void GameDefineDataServices::StartKutiInGroup(int index, const char* name, int x, const char* speaker)
{
    // Group members are started on the scenario's background surface, whereas StartKuti uses the
    // surface of one layer.
    g_Overlay.StartKutiInGroup(index, name, g_Scenario.background, x, speaker);
}

void GameDefineDataServices::StopFullAnime() { g_Overlay.StopFullAnime(); }

void GameDefineDataServices::StartFullAnime(int slot, const char* name, Surface* surface, int x)
{
    g_Overlay.StartFullAnime(slot, name, surface, x);
}

std::string GameDefineDataServices::LayerImageName(int layer)
{
    // A layer outside the stage reads as an empty name, the same answer the base class gives by
    // default, so a search over layers needs no bounds check of its own.
    return layer >= 0 && layer < kStageLayerCount ? g_Scenario.layers[layer].name : "";
}

int GameDefineDataServices::LayerX(int layer)
{
    return layer >= 0 && layer < kStageLayerCount ? g_Scenario.layers[layer].x : 0;
}

std::string GameDefineDataServices::BackgroundName() { return g_Scenario.backgroundName; }

std::string GameDefineDataServices::ProgramFolder() { return g_AppContext.programFolder.GetText(); }

void GameDefineDataServices::MessageBox(const char* text, const char* caption)
{
    platform::MessageBox(0, text, caption, platform::MB_OK);
}

// Only pointers are stored here, so the globals may refer to each other in a circle: the scenario
// knows the save data, and the save data knows the scenario. Both share one service object, while
// the define tables get their own, narrower one.
void BindGameScenarioServices()
{
    g_Scenario.SetServices(&g_GameServices);
    g_Scenario.SetSaveData(&g_SaveData);
    g_SaveData.SetServices(&g_GameServices);
    g_SaveData.SetScenario(&g_Scenario);
    g_DefineData.SetServices(&g_GameDefineServices);
    g_DefineData.SetScenario(&g_Scenario);
}

// The debug windows: calls on a window that was not opened (or was closed) do nothing.
void GameScenarioServices::FlagWindowOnFlagChanged(int prefix, int index)
{
    // The index is cut to 16 bits, so it has to lie between 0 and 65535; 70000 would arrive as
    // 4464.
    g_FlagWindow.OnFlagChanged(char(prefix), uint16_t(index));
}

void GameScenarioServices::FlagWindowRefresh(int localPage)
{
    // The local page is shown only on request, and the global page follows in either case, so it
    // is the last one shown.
    if (localPage) g_FlagWindow.ShowLocalPage();
    g_FlagWindow.ShowGlobalPage();
}

void GameScenarioServices::SetDebugLineText(int controlId, const char* text)
{
    SetScenarioWindowLine(controlId, text);
}
