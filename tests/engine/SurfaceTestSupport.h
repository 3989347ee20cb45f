/*
 * Gives each test a fresh headless platform with a 32-bit 1920x1080 desktop and one main window,
 * and clears it away afterwards. SetUp picks the backend before it resets the state, sets the mode
 * and creates the window. Desc fills a presenter description with that window, so it is only
 * useful once SetUp has run.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

// A headless main window at a chosen desktop depth, for presenters and DIB-kind surfaces.
class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        SetDesktopBits(32);
        m_window = platform::CreateMainWindow("surface test", &HeadlessWindowTest::Proc);
        ASSERT_NE(m_window, 0u);
    }
    void TearDown() override {
        // TearDown also runs when the window assertion in SetUp fails, so the handle may still be
        // 0.
        if (m_window) platform::DestroyWindow(m_window);
        platform::SetForce16BitDesktop(false);
        platform::headless::Reset();
    }

    static void SetDesktopBits(int32_t bits) {
        platform::DisplayMode mode;
        mode.width = 1920;
        mode.height = 1080;
        mode.bitsPerPixel = bits;
        mode.refreshRate = 60;
        platform::headless::SetDesktopMode(mode);
    }

    PresenterDesc Desc(int32_t width = 800, int32_t height = 600, int32_t bits = 24) const {
        PresenterDesc desc;
        desc.width = width;
        desc.height = height;
        desc.bitsPerPixel = bits;
        desc.window = m_window;
        return desc;
    }

    static platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
        return platform::DefWindowProc(w, m, wp, lp);
    }

    platform::WindowHandle m_window = 0;
};
