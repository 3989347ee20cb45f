/*
 * Gives the message tests a host that answers the windows under test from plain public fields, and
 * two fixture levels built on it. MessageTest joins a message window to that host under the test
 * font; MessageSurfaceTest adds a headless main window and, once StartPresenter is called, a
 * presenter and back buffer that the host passes on. Tests set the host's fields first, drive the
 * window, then read what the host stored. Teardown order matters: windows go first, then surfaces
 * and presenter, then the main window.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/HitRect.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "message/SelectWindow.h"
#include "platform/Sjis.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "script/SaveRecord.h"

// Test sources are UTF-8 while the windows take Shift-JIS bytes, so Japanese literals pass through
// here.
inline const char* S(const char* utf8) { return platform::Sjis(utf8); }

// A host that records what the windows ask of the game.
class FakeHost : public MessageWindowHost {
public:
    FakeHost() {
        std::memset(&settings, 0, sizeof(settings));
        // The first number is the opacity, followed by red, green and blue: {200, 0x10, 0xf0,
        // 0x80} draws as 0x10f080. The colours must be set after the memset, which would clear
        // them.
        settings.textColour = {255, 0xff, 0xff, 0xff};
        settings.shadowColour = {255, 0x44, 0x44, 0x44};
        settings.backlogTextColour = {255, 0xff, 0xff, 0xff};
        settings.backlogShadowColour = {255, 0, 0, 0};
        record = std::make_unique<SaveRecord>();
        // Zeroing raw bytes needs SaveRecord to stay trivially copyable; a std::string member
        // would be ruined here.
        std::memset(record.get(), 0, sizeof(SaveRecord));
    }

    void SetCurrentScreenMode(int32_t mode) override {
        calls.push_back("mode " + std::to_string(mode));
        // The request is logged even when it is refused. With pauseRefused set and mode 1 current,
        // asking for 12 leaves 1, while asking for another mode still takes effect.
        if (mode != 12 || !pauseRefused) screenMode = mode;
    }
    int32_t CurrentScreenMode() override { return screenMode; }
    void SetGameLineWait(int32_t wait) override { calls.push_back("wait " + std::to_string(wait)); }
    int32_t GameScreenIsCurrent() override { return gameCurrent; }
    void SetWaitIconPos(int32_t x, int32_t y) override {
        calls.push_back("icon " + std::to_string(x) + "," + std::to_string(y));
    }
    void RestartWaitIcon() override { calls.push_back("restart icon"); }
    void ShowWaitIcon(DrawingSurface*) override { calls.push_back("show icon"); }
    void PlayVoice(const char* name) override { voices.push_back(name); }
    int32_t AntiAliasText() override { return antiAlias; }
    void SetAntiAliasText(int32_t on) override { antiAlias = on; }
    Presenter* GetPresenter() override { return presenter; }
    DrawingSurface* BackBuffer() override { return backBuffer; }
    // Leaves the surface untouched, so a test learns which image was asked for but gets no pixels
    // from it.
    int32_t LoadImage(Surface*, const char* name) override {
        loaded.push_back(name);
        return 0;
    }
    std::string WindowCaption() override { return "caption"; }
    std::string ProgramFolder() override { return programFolder; }
    void MessageBox(int32_t ownerMain, const char* text, const char* caption) override {
        boxes.push_back({ownerMain, text, caption});
    }
    const SystemDataBlock& Settings() override { return settings; }
    SaveRecord* CurrentRecord() override { return record.get(); }
    // The count check keeps a mere read from inserting an entry; a flag that was not set reads as
    // 0.
    int32_t GlobalFlag(int32_t index) override { return globals.count(index) ? globals[index] : 0; }
    // The result is either the caller's own pointer or one into the map, so it must not be kept
    // past a change to that alias.
    const char* ResolveAlias(const char* name) override {
        auto it = aliases.find(name);
        return it == aliases.end() ? name : it->second.c_str();
    }
    void DumpAliasLog() override { ++aliasDumps; }
    const char* SystemMessage(int32_t index) override { return index == 7 ? systemMessage7.c_str() : ""; }
    // The count given out must equal the length of the hitRects array. Windows write through the
    // returned pointer, and tests read the same array afterwards.
    HitRect* HitRects(int32_t* count) override {
        *count = 550;
        return hitRects;
    }
    int32_t CursorClientY() override { return cursorY; }
    int32_t SelectWindowOpen() override { return selectOpen; }

    struct Box {
        int32_t ownerMain;
        std::string text, caption;
    };
    // One log shared by several methods, so a test can check the order between, say, a mode change
    // and an icon move.
    std::vector<std::string> calls;
    std::vector<std::string> voices;
    std::vector<std::string> loaded;
    std::vector<Box> boxes;
    int32_t gameCurrent = 1;
    // A screen in auto or skip mode: a pause request leaves its mode as it was.
    bool pauseRefused = false;
    int32_t screenMode = 1;
    int32_t antiAlias = 0;
    // Not owned: the surface fixture holds the presenter and sets both pointers in StartPresenter.
    // They are null before that.
    Presenter* presenter = nullptr;
    DrawingSurface* backBuffer = nullptr;
    std::string programFolder;
    SystemDataBlock settings;
    std::unique_ptr<SaveRecord> record;
    std::map<int32_t, int32_t> globals;
    std::map<std::string, std::string> aliases;
    int32_t aliasDumps = 0;
    std::string systemMessage7 = "SYS7";
    HitRect hitRects[550] = {};
    int32_t cursorY = 0;
    int32_t selectOpen = 0;
};

// A message window on the fake host with the deterministic test font.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Chosen before the window is constructed, so no font can come from another backend.
        platform::UseTextBackend(platform::TextBackendKind::Test);
        window = std::make_unique<MessageWindow>();
        window->SetHost(&host);
    }
    void TearDown() override {
        // The window goes while its host and the test backend are still in place. The backend
        // choice outlives the fixture, hence the switch back.
        window.reset();
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
    }

    FakeHost host;
    std::unique_ptr<MessageWindow> window;
};

// A headless main window with an initialised presenter (DIB surfaces need its context).
class MessageSurfaceTest : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::DisplayMode mode;
        mode.width = 1920;
        mode.height = 1080;
        mode.bitsPerPixel = 32;
        mode.refreshRate = 60;
        // The desktop mode has to be in place before the main window is created on it.
        platform::headless::SetDesktopMode(mode);
        main = platform::CreateMainWindow("message test", &Proc);
        ASSERT_NE(main, 0u);
    }
    void TearDown() override {
        // Each step is guarded because googletest runs TearDown even after a failed ASSERT in
        // SetUp, and because a test may never start a presenter or may drop it early.
        if (window) window->Release();
        window.reset();
        selectWindow.reset();
        if (presenter) {
            presenter->Term();
            presenter->ReleaseAllSurfaces();
        }
        presenter.reset();
        if (main) platform::DestroyWindow(main);
        platform::headless::Reset();
        MessageTest::TearDown();
    }
    // Makes the presenter of the family, its 800 x 600 back buffer, and Init.
    void StartPresenter(bool family16 = false) {
        if (family16)
            presenter = std::make_unique<Presenter16>();
        else
            presenter = std::make_unique<Presenter32>();
        PresenterDesc desc;
        desc.width = 800;
        desc.height = 600;
        // The 32-bit family is asked for 24 bits per pixel, yet Pixel32 reads its pixels as 32-bit
        // words.
        desc.bitsPerPixel = family16 ? 16 : 24;
        desc.window = main;
        // An ASSERT leaves only this helper, not the calling test; the host gets its pointers only
        // after the matching check has passed.
        ASSERT_EQ(presenter->Init(&desc), 0);
        host.presenter = presenter.get();
        backBuffer = presenter->CreateDrawingSurface(kSurfaceKindMemory);
        ASSERT_EQ(backBuffer->Create(800, 600), 0);
        host.backBuffer = backBuffer;
    }
    // The presenter keeps track of the surface, so callers don't delete it; ReleaseAllSurfaces
    // does away with it.
    DrawingSurface* MakeSurface(int32_t w, int32_t h, int32_t kind = kSurfaceKindMemory) {
        DrawingSurface* s = presenter->CreateDrawingSurface(kind);
        EXPECT_EQ(s->Create(w, h), 0);
        return s;
    }
    static uint32_t Pixel32(DrawingSurface* s, int32_t x, int32_t y) {
        const uint32_t* p = static_cast<const uint32_t*>(s->LockPixels());
        // The pitch counts pixels, not bytes, because it indexes a typed pointer: with a pitch of
        // 800, (30, 2) is element 1630. The value is copied out before the unlock, after which the
        // pointer must not be used.
        const uint32_t v = p[y * s->GetPitch() + x];
        s->UnlockPixels();
        return v;
    }
    static uint16_t Pixel16(DrawingSurface* s, int32_t x, int32_t y) {
        const uint16_t* p = static_cast<const uint16_t*>(s->LockPixels());
        const uint16_t v = p[y * s->GetPitch() + x];
        s->UnlockPixels();
        return v;
    }
    static platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
        return platform::DefWindowProc(w, m, wp, lp);
    }

    platform::WindowHandle main = 0;
    std::unique_ptr<Presenter> presenter;
    DrawingSurface* backBuffer = nullptr;
    std::unique_ptr<SelectWindow> selectWindow;
};
