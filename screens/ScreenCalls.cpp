/*
 * Binds the screens' calls to the game's global objects: the application context, script, save
 * data, message and choice windows, overlay and transition. A screen asks CurrentScreenCalls for
 * the binding and calls through it; GameScreenCalls then forwards to the global concerned, adding
 * null checks, index ranges or a fixed argument where the forwarded call needs them. The game
 * state stays in those globals, and the state kept here is just the pointer to a substitute
 * binding. Several drawing calls fetch the back buffer from the context themselves, so a screen
 * passes only what varies, such as the hovered item.
 */
#include "screens/ScreenCalls.h"

#include <cstring>

#include "app/AppContext.h"
#include "app/InputState.h"
#include "app/SystemData.h"
#include "app/WinMain.h"
#include "engine/DrawingSurface.h"
#include "effects/EnvEffect.h"
#include "effects/Overlay.h"
#include "effects/Transition.h"
#include "engine/Presenter.h"
#include "message/FontFaceNames.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "platform/Text.h"
#include "platform/Clock.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/SaveRecord.h"
#include "script/Scenario.h"

// Unlike the inert defaults in the header, these two base versions return the game's own objects,
// because a reference cannot be null. A substitute binding that does not override them therefore
// reads and writes the real input state and settings.
InputState& ScreenCalls::Input() { return g_InputState; }
SystemDataBlock& ScreenCalls::Settings() { return g_SystemData.block; }

// Read from the context at each call and not cached here, so a buffer replaced there is seen by
// the next call, while a pointer a caller kept is not updated.
DrawingSurface* GameScreenCalls::BackBuffer() { return g_AppContext.backBuffer; }

// Gives a surface made by the presenter, or null when there is no presenter or either step fails.
// With 800 by 60 the surface is sized here; with 0 by 0 it comes back unsized, ready for
// LoadImage. The caller hands it back through ReleaseSurface.
DrawingSurface* GameScreenCalls::CreateSurface(int32_t kind, int32_t width, int32_t height) {
    Presenter* p = g_AppContext.presenter;
    if (!p)
        return nullptr;
    DrawingSurface* s = p->CreateDrawingSurface(kind);
    if (!s)
        return nullptr;
    // An image loader sizes a surface made without one.
    if (width > 0 && height > 0 && s->Create(width, height) != 0) {
        // Create reports success as 0. On failure the surface goes back to the presenter that made
        // it, since the caller gets only null and could not release it.
        p->ReleaseSurface(s);
        return nullptr;
    }
    return s;
}

// Accepts null, so a caller can release a surface it never managed to create.
void GameScreenCalls::ReleaseSurface(DrawingSurface* surface) {
    if (surface && g_AppContext.presenter)
        g_AppContext.presenter->ReleaseSurface(surface);
}

int32_t GameScreenCalls::LoadImage(DrawingSurface* surface, const char* name) {
    return g_AppContext.LoadImage(surface, name);
}

void GameScreenCalls::Present(const Rect* rect) {
    if (g_AppContext.presenter)
        g_AppContext.presenter->Present(rect);
}

DrawingSurface* GameScreenCalls::RestoreScreen() { return g_AppContext.RestoreScreen(); }
DrawingSurface* GameScreenCalls::ComposeScreen() { return g_AppContext.ComposeScreen(); }
int32_t GameScreenCalls::SetScreen(ScreenIndex index) { return g_AppContext.SetScreen(index); }
Screen* GameScreenCalls::GetScreen(ScreenIndex index) { return g_AppContext.GetScreen(index); }
ScreenIndex GameScreenCalls::CurrentScreen() { return g_AppContext.currentScreen; }
// A 32-bit millisecond count wraps after about 49.7 days, so measure spans by unsigned
// subtraction: from 0xFFFFFFFB to 5 is still 10 ms.
uint32_t GameScreenCalls::NowMs() { return platform::TimeGetTime(); }
void GameScreenCalls::SleepMs(uint32_t ms) { platform::Sleep(ms); }
platform::WindowHandle GameScreenCalls::MainWindow() { return g_AppContext.mainWindow; }

void GameScreenCalls::SetFullScreen(int32_t on) {
    // The byte is written whatever the switch gives.
    g_SystemData.block.fullScreen = on ? 1 : 0;
    // The window is centred after the switch because the switch can change the screen size it is
    // centred on.
    SetDisplayMode(on);
    CentreWindow();
}

// Leaves the settings byte alone, so the display can change for a while without altering the
// player's stored choice; SetFullScreen does both.
void GameScreenCalls::SetDisplayMode(int32_t on) {
    if (on)
        SetFullScreenMode(AppContext::kWorkWidth, AppContext::kWorkHeight);
    else
        RestoreDisplayMode();
}

void GameScreenCalls::CentreWindow() { g_AppContext.CentreWindow(); }

int32_t GameScreenCalls::MovieAttach() { return g_AppContext.MovieAttach(); }
int32_t GameScreenCalls::PlayMovie(const char* name) { return g_AppContext.PlayMovie(name, nullptr, 0); }
int32_t GameScreenCalls::MoviePoll() { return g_AppContext.MoviePoll(); }
void GameScreenCalls::StopAllMovies() { g_AppContext.StopAllMovies(-1); }
void GameScreenCalls::ReleaseMovieAndForget() { g_AppContext.ReleaseMovieAndForget(); }
void GameScreenCalls::StopMovieAndClear() { g_AppContext.StopMovieAndClear(); }
void GameScreenCalls::StopVoice() { g_AppContext.StopVoice(); }
int32_t GameScreenCalls::IsVoicePlaying() { return g_AppContext.IsVoicePlaying(); }
void GameScreenCalls::StopSE() { g_AppContext.StopSE(); }
void GameScreenCalls::StopLoopSE() { g_AppContext.StopLoopSE(); }
void GameScreenCalls::ClearMusicRestart() { g_AppContext.ClearMusicRestart(); }
void GameScreenCalls::FadeMusic(int32_t seconds) { g_AppContext.FadeMusic(seconds); }
void GameScreenCalls::PlayMusic(int32_t track, int32_t loop) { g_AppContext.PlayMusic(track, loop); }
void GameScreenCalls::StopMusic() { g_AppContext.StopMusic(); }
void GameScreenCalls::SoundTick() { g_AppContext.SoundTick(); }
// Comes from the current save record, not from the player of the music, so it tells what the game
// state holds and not what is sounding.
int32_t GameScreenCalls::CurrentMusicTrack() { return g_SaveData.Current().musicTrack; }
int32_t GameScreenCalls::IsWaitTimerRunning() { return g_AppContext.IsWaitTimerRunning(); }
int32_t GameScreenCalls::IsWaitActive() { return g_AppContext.waitActive; }
// Clears the flag alone; the deadline is a separate field with its own clear call, so ending a
// wait completely takes both.
void GameScreenCalls::ClearWaitActive() { g_AppContext.waitActive = 0; }
uint32_t GameScreenCalls::WaitDeadline() { return g_AppContext.waitDeadline; }
void GameScreenCalls::ClearWaitDeadline() { g_AppContext.waitDeadline = 0; }

// The interpreter's mode is its scan flag: a screen always runs the story, whatever its own mode.
void GameScreenCalls::RunScript(int32_t) { g_Scenario.Run(0); }
void GameScreenCalls::JumpToChosenCase(int32_t number) { g_Scenario.JumpToChosenCase(number); }
void GameScreenCalls::RestartScript() { g_Scenario.Restart(); }
void GameScreenCalls::RefreshFlagWindow() { g_Scenario.RefreshFlagWindow(); }
// The value is narrowed to a byte, so pass 0 or 1: 256 would arrive as 0.
void GameScreenCalls::SetReplayMode(int32_t on) { g_Scenario.SetReplayMode(uint8_t(on)); }
int32_t GameScreenCalls::IsReplay() { return g_Scenario.replay; }

// Reading consumes the flag: a second call gives 0 until the script sets it again, so keep the
// result if it is needed twice.
int32_t GameScreenCalls::TakeSkipStop() {
    const int32_t stop = g_Scenario.stopSkip;
    g_Scenario.stopSkip = 0;
    return stop;
}

void GameScreenCalls::ResetCurrentGame() { g_SaveData.ResetCurrent(); }

std::string GameScreenCalls::SystemMessage(int32_t index) {
    if (index < 0 || index >= kDefineSystemMessages)
        return std::string();
    const char* m = g_DefineData.systemMessages[index];
    // The length is capped at the entry size, so a message that fills its entry without a
    // terminator is not read past its end.
    return std::string(m, strnlen(m, kDefineSystemMessageSize));
}

void GameScreenCalls::StartTransition(DrawingSurface* image, int32_t type) {
    g_Transition.Start(image, type, nullptr, nullptr, nullptr);
}

void GameScreenCalls::ForgetWaitIcon() { g_Overlay.ForgetWaitIcon(); }
void GameScreenCalls::HideWaitIcon() { g_Overlay.HideWaitIcon(g_AppContext.backBuffer); }
void GameScreenCalls::StopBlinks() { g_Overlay.StopMepachi(-1); }

void GameScreenCalls::SaveIndicatorAreas(DrawingSurface* from) {
    g_Overlay.SaveVolumeArea(from);
    g_Overlay.SaveNoticeArea(from);
}

// The call order decides the stacking: where these drawings overlap, the later one lies on top.
void GameScreenCalls::DrawOverlay() {
    g_Overlay.DrawWaitIcon();
    g_Overlay.DrawMepachi();
    g_Overlay.DrawVolume();
    g_Overlay.DrawFullAnime();
}

void GameScreenCalls::StopEnvEffect() { g_EnvEffect.Stop(); }

void GameScreenCalls::SelectInstalledFace(const char* face) { g_MessageWindow.SelectInstalledFace(face); }
// Returned as a string of its own, so a name kept by the caller does not change when another face
// is selected.
std::string GameScreenCalls::MessageFaceName() { return g_MessageWindow.textFont.faceName; }
void GameScreenCalls::ApplyTextColors() { g_MessageWindow.ApplyTextColors(); }
void GameScreenCalls::SetFrameStyle(int32_t style) { g_MessageWindow.SetFrameStyle(style); }

int32_t GameScreenCalls::DrawNextGlyphs(DrawingSurface* target, int32_t entry) {
    return g_MessageWindow.DrawNextGlyphs(target, entry, 0);
}

void GameScreenCalls::RestartTypewriter() { g_MessageWindow.RestartText(g_AppContext.backBuffer); }
Rect GameScreenCalls::TextRect() { return g_MessageWindow.textRect; }
Rect GameScreenCalls::WindowRect() { return g_MessageWindow.windowRect; }
int32_t GameScreenCalls::IsWindowVisible() { return g_MessageWindow.visible; }
void GameScreenCalls::ToggleWindowVisible() { g_MessageWindow.ToggleVisible(g_AppContext.backBuffer); }

void GameScreenCalls::DrawButtonPanel(int32_t hover, int32_t keyIndex, int32_t previous, int32_t autoLight) {
    g_MessageWindow.DrawButtonPanel(g_AppContext.backBuffer, hover, keyIndex, previous, uint8_t(autoLight));
}

void GameScreenCalls::ReplaceCurrentMessage(const char* speaker, const char* text) {
    g_MessageWindow.ReplaceCurrentMessage(nullptr, speaker, text);
}

void GameScreenCalls::ReplayVoice(int32_t entry) { g_MessageWindow.PlayVoice(entry); }
void GameScreenCalls::ClearHistory() { g_MessageWindow.ClearHistory(); }
void GameScreenCalls::OpenBacklog() { g_MessageWindow.OpenBacklog(); }
void GameScreenCalls::DrawBacklogPage() { g_MessageWindow.DrawBacklogPage(0); }
void GameScreenCalls::DrawBacklogControl(int32_t hover) {
    g_MessageWindow.DrawBacklogControl(g_AppContext.backBuffer, hover);
}
void GameScreenCalls::ScrollBacklogBack() { g_MessageWindow.ScrollBacklogBack(); }

// Position 0 is the newest entry: 3 becomes 2, and 0 stays 0. Only the position moves; drawing the
// page is the separate DrawBacklogPage call.
void GameScreenCalls::ScrollBacklogForward() {
    // One entry newer, not below the newest.
    if (g_MessageWindow.backlogPosition > 0)
        --g_MessageWindow.backlogPosition;
}

void GameScreenCalls::PlayBacklogVoice(int32_t row) { g_MessageWindow.PlayBacklogVoice(row); }
void GameScreenCalls::DragBacklogScrollbar() { g_MessageWindow.DragBacklogScrollbar(); }
void GameScreenCalls::ResetTextRect() { g_MessageWindow.ResetTextRect(); }

// Builds a font from the record for this one string and deletes it after drawing, so the caller
// has no handle to manage.
void GameScreenCalls::DrawGlyphString(DrawingSurface* target, const ScreenFont& font, int32_t x, int32_t y,
                                      const std::string& text) {
    platform::LogFont record;
    record.height = font.height;
    record.width = font.width;
    // The character set must match the text's encoding, which is Shift-JIS as in the system
    // messages.
    record.charSet = platform::kShiftJisCharset;
    CopyFaceName(record.faceName, font.face.c_str());
    platform::FontHandle f = platform::CreateFontIndirect(record);
    MessageWindow::DrawGlyphString(f, x, y, text.c_str(), target);
    // Must follow the drawing, which uses the handle; without it each string drawn would leave a
    // font behind.
    platform::DeleteFont(f);
}

int32_t GameScreenCalls::IsSelectOpen() { return g_SelectWindow.open; }
int32_t GameScreenCalls::SelectCount() { return g_SelectWindow.count; }

// The index is checked against the window's capacity, not the number of choices open. With three
// choices, index 3 passes the range check and gives text only if that entry has a string.
std::string GameScreenCalls::SelectText(int32_t index) {
    if (index < 0 || index >= SelectWindow::kMaxChoices || !g_SelectWindow.choices[index].text)
        return std::string();
    return *g_SelectWindow.choices[index].text;
}

void GameScreenCalls::SelectDraw(int32_t hover) { g_SelectWindow.Draw(g_AppContext.backBuffer, hover); }
void GameScreenCalls::SelectClose() { g_SelectWindow.Close(); }

void GameScreenCalls::ShowStage() {
    // The null checks come before GetWidth, which needs a stage; a stage with no width yet has
    // nothing to copy, so the back buffer keeps its picture.
    if (g_AppContext.backBuffer && g_Scenario.stage && g_Scenario.stage->GetWidth() > 0)
        g_AppContext.backBuffer->Blit(0, 0, g_Scenario.stage, nullptr);
}
void GameScreenCalls::RegisterChoiceRects() { g_SelectWindow.RegisterHotSpots(); }

namespace {
ScreenCalls* g_current = nullptr;
}

// Stores the pointer without taking ownership: the object must outlive its use here, so pass null
// before destroying it.
void SetScreenCalls(ScreenCalls* calls) { g_current = calls; }

// The game binding is built on the first call and lasts until the program ends. The choice is made
// at each call, so a reference kept across SetScreenCalls still points to the earlier binding.
ScreenCalls& CurrentScreenCalls() {
    static GameScreenCalls game;
    return g_current ? *g_current : game;
}
