/*
 * Builds and takes down the global state the effect code reads: the backend, the presenter and
 * back buffer in g_AppContext, and the animation settings. Tests draw on Back() or on surfaces
 * from Make, read them through Px and Pixels, and let time pass with RunMessagesFor, which feeds
 * Proc. A derived fixture runs this SetUp before its own work and this TearDown after it, since
 * the presenter is ready only in between.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/AppContext.h"
#include "app/SystemData.h"
#include "effects/Overlay.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter32.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

// A headless main window with a 32-bit presenter bound into the application context,
// on a virtual clock that moves only when told (no poll step). The window procedure
// routes blink timers to g_Overlay as the frame does and counts private messages.
class EffectsTest : public ::testing::Test {
protected:
    static constexpr uint32_t kTestMessage = 0x8123;
    static constexpr uint32_t kStart = 0x10000;

    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        platform::headless::SetPollStep(0);
        platform::headless::SetCloseWhenExhausted(false);
        platform::headless::SetClock(kStart);
        testMessages = 0;
        window = platform::CreateMainWindow("effects test", &EffectsTest::Proc);
        ASSERT_NE(window, 0u);
        PresenterDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.bitsPerPixel = 24;
        desc.window = window;
        ASSERT_EQ(presenter.Init(&desc), 0);
        g_AppContext.presenter = &presenter;
        g_AppContext.backBuffer = presenter.GetPrimarySurface();
        g_AppContext.mainWindow = window;
        // The settings block is global and outlives the test, so it is kept before the overrides
        // and put back in TearDown.
        savedSettings = g_SystemData.block;
        g_SystemData.block.transitionLevel = 0;
        g_SystemData.block.blinkAnimations = 1;
        g_SystemData.block.mouthAnimations = 1;
        g_SystemData.block.fullAnimations = 1;
        drainPaint();
    }
    void TearDown() override {
        g_SystemData.block = savedSettings;
        g_AppContext.presenter = nullptr;
        g_AppContext.backBuffer = nullptr;
        g_AppContext.mainWindow = 0;
        // Surfaces go back to the presenter that made them before Term ends it.
        for (DrawingSurface* s : made) presenter.ReleaseSurface(s);
        presenter.Term();
        if (window) platform::DestroyWindow(window);
        platform::headless::Reset();
    }

    // Takes out what the window's creation queued (its first paint).
    void drainPaint() {
        platform::Message m;
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) {}
    }

    DrawingSurface* Back() { return g_AppContext.backBuffer; }

    DrawingSurface* Make(int32_t w, int32_t h, uint32_t fill = 0) {
        DrawingSurface* s = presenter.CreateDrawingSurface(0);
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(s->Create(w, h), 0);
        s->FillRect(fill, nullptr);
        made.push_back(s);
        return s;
    }

    // Returns a reference into the pixels, for reading and writing. The pitch counts pixels, not
    // bytes: with a pitch of 800, (3, 2) is element 2 * 800 + 3 = 1603. The caller keeps x and y
    // inside the surface.
    static uint32_t& Px(DrawingSurface* s, int32_t x, int32_t y) {
        uint32_t* p = static_cast<uint32_t*>(s->LockPixels());
        s->UnlockPixels();
        return p[size_t(y) * s->GetPitch() + x];
    }
    static void Paint(DrawingSurface* s, uint32_t (*f)(int32_t, int32_t)) {
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x) Px(s, x, y) = f(x, y);
    }
    static std::vector<uint32_t> Pixels(DrawingSurface* s) {
        std::vector<uint32_t> out;
        // The top byte is masked off, so two pictures compare by colour alone.
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(Px(s, x, y) & 0xFFFFFF);
        return out;
    }

    static platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
        if (m == kTestMessage) {
            ++testMessages;
            return 0;
        }
        // Ids 2 to 25 hold two timers for each of twelve slots, even for the start and odd for the
        // frame: id 6 gives (6 - 2) / 2 = 2, id 7 gives (7 - 3) / 2 = 2, and id 25 gives slot 11.
        if (m == platform::WM_TIMER && wp >= 2 && wp <= 25) {
            const int32_t t = int32_t(wp);
            if (t % 2 == 0)
                g_Overlay.OnMepachiStartTimer((t - 2) / 2);
            else
                g_Overlay.OnMepachiFrameTimer((t - 3) / 2);
            return 0;
        }
        return platform::DefWindowProc(w, m, wp, lp);
    }

    // Dispatches every message that falls due up to `ms` from now.
    void RunMessagesFor(uint32_t ms) {
        const uint64_t end = platform::headless::Elapsed() + ms;
        platform::Message m;
        // The wait is bounded by the time left; messages due at the very end are taken by the
        // drain after the loop.
        while (platform::headless::Elapsed() < end) {
            const uint64_t left = end - platform::headless::Elapsed();
            if (platform::WaitMessage(uint32_t(left)) && platform::PeekMessage(&m, platform::PM_REMOVE))
                platform::DispatchMessage(&m);
        }
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) platform::DispatchMessage(&m);
    }

    // Static because Proc has no object to reach; SetUp zeroes it for each test.
    static inline int testMessages = 0;
    platform::WindowHandle window = 0;
    Presenter32 presenter;
    SystemDataBlock savedSettings{};
    std::vector<DrawingSurface*> made;
};
