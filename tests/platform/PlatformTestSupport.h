#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/headless/Headless.h"

namespace plat_test {

// Every message the test window receives, in order.
struct Received {
    platform::WindowHandle window;
    uint32_t message;
    platform::WParam wParam;
    platform::LParam lParam;
};

inline std::vector<Received>& Inbox()
{
    static std::vector<Received> inbox;
    return inbox;
}

// Records, then leaves everything to the default handling (close, Alt+F4).
inline platform::LResult RecordingProc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp)
{
    Inbox().push_back({w, m, wp, lp});
    return platform::DefWindowProc(w, m, wp, lp);
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        Inbox().clear();
    }
    void TearDown() override { platform::headless::Reset(); }

    platform::WindowHandle MakeWindow()
    {
        const platform::WindowHandle w = platform::CreateMainWindow("test", RecordingProc);
        EXPECT_NE(w, 0u);
        platform::ShowWindow(w, platform::SW_SHOWNORMAL);
        return w;
    }

    // Takes every message there is without waiting.
    std::vector<platform::Message> Drain()
    {
        std::vector<platform::Message> out;
        platform::Message m;
        while (platform::PeekMessage(&m, platform::PM_REMOVE)) out.push_back(m);
        return out;
    }

    // Messages of one kind only, dropping activation and paint noise.
    static std::vector<platform::Message> Only(const std::vector<platform::Message>& all, uint32_t message)
    {
        std::vector<platform::Message> out;
        for (const auto& m : all)
            if (m.message == message) out.push_back(m);
        return out;
    }
};

} // namespace plat_test
