/*
 * Drives both presenters against a real window of the SDL backend, gated on a display. The fixture
 * opens the window; the test body fills a primary surface under its lock, presents it whole, then
 * in part, and pumps messages. Return codes and present modes are checked, not the pixels on
 * screen. Teardown resets the backend and the forced desktop depth, which the fixture object
 * doesn't hold.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "tests/support/DisplayGate.h"

// libdbus, pulled in by SDL's video start-up, keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
    return platform::DefWindowProc(w, m, wp, lp);
}

// Presents a test pattern through each presenter and mode to a real SDL window.
class PresenterSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELM_NEED_DISPLAY(test_display::SdlDisplay(), "display");
        ASSERT_TRUE(platform::UseBackend(platform::BackendKind::Sdl));
        m_window = platform::CreateMainWindow("presenter test", Proc);
        ASSERT_NE(m_window, 0u);
        platform::ShowWindow(m_window, platform::SW_SHOWNORMAL);
    }
    void TearDown() override {
        platform::SetForce16BitDesktop(false);
        // GoogleTest runs TearDown even when SetUp stopped at an assertion, so the handle may
        // still be 0 here.
        if (m_window && platform::IsWindow(m_window)) platform::DestroyWindow(m_window);
        platform::UseBackend(platform::BackendKind::Headless);
    }
    void Pump() {
        platform::Message m;
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) platform::DispatchMessage(&m);
    }
    template <class Pixel>
    void PresentPattern(Presenter& p) {
        DrawingSurface* primary = p.GetPrimarySurface();
        ASSERT_NE(primary, nullptr);
        Pixel* px = static_cast<Pixel*>(primary->LockPixels());
        ASSERT_NE(px, nullptr);
        // Cells of 50 pixels alternate: (60, 10) gives 1 + 0, odd, hence all ones. GetPitch()
        // counts pixels here, not bytes.
        for (int32_t y = 0; y < primary->GetHeight(); ++y)
            for (int32_t x = 0; x < primary->GetWidth(); ++x)
                px[y * primary->GetPitch() + x] = Pixel((x / 50 + y / 50) & 1 ? ~0u : uint32_t(x ^ y) * 0x010101u);
        primary->UnlockPixels();
        EXPECT_EQ(p.PresentAll(), 0);
        // Runs past the left and right edges of the 800-pixel surface, so the call has to cope
        // with an oversized rectangle.
        const Rect part{-10, 100, 900, 200};
        EXPECT_EQ(p.Present(&part), 0);
        Pump();
    }
    PresenterDesc Desc(int32_t bits) const {
        PresenterDesc d;
        d.width = 800;
        d.height = 600;
        d.bitsPerPixel = bits;
        d.window = m_window;
        return d;
    }
    platform::WindowHandle m_window = 0;
};

TEST_F(PresenterSdlTest, EveryModeReachesTheWindow) {
    {
        Presenter32 p;
        const PresenterDesc d = Desc(24);
        ASSERT_EQ(p.Init(&d), 0);
        PresentPattern<uint32_t>(p);
    }
    {
        platform::SetForce16BitDesktop(false);
        Presenter16 p;
        const PresenterDesc d = Desc(16);
        ASSERT_EQ(p.Init(&d), 0);
        // The real desktop's depth varies by machine, so mode 32 is expected only above 16 bits.
        if (platform::DesktopBitsPerPixel() > 16) {
            EXPECT_EQ(p.GetPresentMode(), 32);
        }
        PresentPattern<uint16_t>(p);
    }
    {
        // Set before Init, because the mode is read right after it.
        platform::SetForce16BitDesktop(true);
        Presenter16 p;
        const PresenterDesc d = Desc(16);
        ASSERT_EQ(p.Init(&d), 0);
        EXPECT_EQ(p.GetPresentMode(), 16);
        PresentPattern<uint16_t>(p);
    }
}

} // namespace
