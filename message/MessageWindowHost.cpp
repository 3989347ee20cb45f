/*
 * Forwards what the message and choice windows need to the game's global objects, so the window
 * code itself depends on the host interface alone. Each call goes straight to a global: screens,
 * voices and images through the application context, the wait icon through the overlay, settings
 * and records through the system and save data. The one piece of state kept here is the text
 * buffer behind SystemMessage. The null host at the end needs none of the globals and carries its
 * own settings block instead.
 */
#include "message/MessageWindowHost.h"

#include <cstring>

#include "app/AppContext.h"
#include "app/InputState.h"
#include "app/Screen.h"
#include "effects/Overlay.h"
#include "message/SelectWindow.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "script/DefineData.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScriptCompiler.h"

namespace {
constexpr ScreenIndex kGameScreen = 2;
}

// Built on the first call and kept until the program exits, so callers may hold on to the
// reference. They all share one instance, and with it one SystemMessage buffer.
DefaultMessageWindowHost& GameMessageWindowHost() {
    static DefaultMessageWindowHost host;
    return host;
}

void DefaultMessageWindowHost::SetCurrentScreenMode(int32_t mode) {
    // With no current screen the request is dropped without an error.
    if (Screen* s = g_AppContext.GetScreen(g_AppContext.currentScreen)) s->SetMode(mode);
}

int32_t DefaultMessageWindowHost::CurrentScreenMode() { return g_AppContext.GetScreenMode(); }

void DefaultMessageWindowHost::SetGameLineWait(int32_t wait) {
    // Addresses the game screen by its index, so the wait reaches it even while another screen is
    // current.
    if (Screen* s = g_AppContext.GetScreen(kGameScreen)) s->SetLineWait(wait);
}

int32_t DefaultMessageWindowHost::GameScreenIsCurrent() { return g_AppContext.currentScreen == kGameScreen; }

void DefaultMessageWindowHost::SetWaitIconPos(int32_t x, int32_t y) { g_Overlay.SetWaitIconPos(x, y); }
void DefaultMessageWindowHost::RestartWaitIcon() { g_Overlay.RestartWaitIcon(); }
void DefaultMessageWindowHost::ShowWaitIcon(DrawingSurface* target) { g_Overlay.ShowWaitIcon(target); }

void DefaultMessageWindowHost::PlayVoice(const char* name) { g_AppContext.PlayVoice(name, 0); }
int32_t DefaultMessageWindowHost::AntiAliasText() { return g_AppContext.antiAliasText; }
void DefaultMessageWindowHost::SetAntiAliasText(int32_t on) { g_AppContext.antiAliasText = on; }
Presenter* DefaultMessageWindowHost::GetPresenter() { return g_AppContext.presenter; }
DrawingSurface* DefaultMessageWindowHost::BackBuffer() { return g_AppContext.backBuffer; }
int32_t DefaultMessageWindowHost::LoadImage(Surface* surface, const char* name) {
    return g_AppContext.LoadImage(surface, name);
}
std::string DefaultMessageWindowHost::WindowCaption() { return g_AppContext.caption.c_str(); }
std::string DefaultMessageWindowHost::ProgramFolder() { return g_AppContext.programFolder.c_str(); }

void DefaultMessageWindowHost::MessageBox(int32_t ownerMain, const char* text, const char* caption) {
    // Owner 0 gives a box without an owner window, which does not block input to the main window.
    platform::MessageBox(ownerMain ? g_AppContext.mainWindow : 0, text, caption, platform::MB_OK);
}

const SystemDataBlock& DefaultMessageWindowHost::Settings() { return g_SystemData.block; }
SaveRecord* DefaultMessageWindowHost::CurrentRecord() { return &g_SaveData.Current(); }
int32_t DefaultMessageWindowHost::GlobalFlag(int32_t index) {
    // An index outside the table reads as 0, the same as a flag that is not set.
    return index >= 0 && index < kGlobalFlagCount ? g_SystemData.block.globalFlags[index] : 0;
}
const char* DefaultMessageWindowHost::ResolveAlias(const char* name) { return g_Scenario.ResolveAlias(name); }
void DefaultMessageWindowHost::DumpAliasLog() { ScriptCompiler::DumpAliasLog(g_Scenario); }

// The returned pointer is good until the next call with a valid index, which overwrites the
// buffer. The length is bounded because a message that fills its whole field has no terminator.
const char* DefaultMessageWindowHost::SystemMessage(int32_t index) {
    if (index < 0 || index >= kDefineSystemMessages) return "";
    const char* m = g_DefineData.systemMessages[index];
    systemMessage.assign(m, strnlen(m, kDefineSystemMessageSize));
    return systemMessage.c_str();
}

HitRect* DefaultMessageWindowHost::HitRects(int32_t* count) {
    *count = InputState::kHitRectCount;
    return g_InputState.hitRects;
}

int32_t DefaultMessageWindowHost::CursorClientY() {
    platform::Point p;
    // When the cursor cannot be read the result is 0, the top edge of the client area.
    if (!platform::GetCursorPos(&p)) return 0;
    platform::ScreenToClient(g_AppContext.mainWindow, &p);
    return p.y;
}

int32_t DefaultMessageWindowHost::SelectWindowOpen() { return g_SelectWindow.open; }

NullMessageWindowHost::NullMessageWindowHost() : settings(std::make_unique<SystemDataBlock>()) {
    *settings = SystemDataBlock{};
    // Everything else in the block stays zero; these colours are set so that text drawn through
    // this host is light on a dark shadow.
    settings->textColour = {255, 0xff, 0xff, 0xff};
    settings->shadowColour = {255, 0x44, 0x44, 0x44};
    settings->backlogTextColour = {255, 0xff, 0xff, 0xff};
    settings->backlogShadowColour = {255, 0x44, 0x44, 0x44};
}
