// The game picture recomposed for the screens that draw over it, in both branches.
#include "MessageTestSupport.h"
#include "app/AppContext.h"
#include "script/Scenario.h"

namespace {

class ComposeScreenTest : public MessageSurfaceTest {
protected:
    void SetUp() override {
        MessageSurfaceTest::SetUp();
        StartPresenter();
        g_MessageWindow.SetHost(&host);
        g_SelectWindow.SetHost(&host);
        ASSERT_EQ(g_MessageWindow.Init(), 1);
        g_MessageWindow.ClearHistory();
        g_AppContext.presenter = presenter.get();
        g_AppContext.backBuffer = backBuffer;
        g_AppContext.workSurface = MakeSurface(800, 600);
        stage = MakeSurface(800, 600);
        // A stage with a gradient, a back buffer that differs from it under the window.
        for (int32_t y = 0; y < 600; y += 8) {
            const Rect band{0, y, 800, y + 8};
            stage->FillRect(uint32_t(y / 3) * 0x010101u, &band);
        }
        backBuffer->Blit(0, 0, stage, nullptr);
        const Rect box{100, 500, 200, 550};
        backBuffer->FillRect(0x00ff00, &box);
        g_Scenario.stage = stage;
    }
    void TearDown() override {
        g_SelectWindow.Close();
        g_MessageWindow.Release();
        g_MessageWindow.SetHost(nullptr);
        g_SelectWindow.SetHost(nullptr);
        g_Scenario.stage = nullptr;
        g_AppContext.presenter = nullptr;
        g_AppContext.backBuffer = nullptr;
        g_AppContext.workSurface = nullptr;
        MessageSurfaceTest::TearDown();
    }
    static uint64_t Hash(DrawingSurface* s) {
        uint64_t h = 1469598103934665603ull;
        for (int32_t y = 0; y < s->GetHeight(); ++y)
            for (int32_t x = 0; x < s->GetWidth(); ++x) {
                h ^= Pixel32(s, x, y) & 0xFFFFFF;
                h *= 1099511628211ull;
            }
        return h;
    }
    DrawingSurface* stage = nullptr;
};

} // namespace

TEST_F(ComposeScreenTest, RestoreCopiesTheBackBufferAndComposeRedrawsTheMessage) {
    DrawingSurface* work = g_AppContext.RestoreScreen();
    ASSERT_EQ(work, g_AppContext.workSurface);
    EXPECT_EQ(Pixel32(work, 150, 520) & 0xFFFFFF, 0x00ff00u);

    host.antiAlias = 1;
    g_MessageWindow.PushMessage(nullptr, "AB", "cd@kwef", nullptr);
    host.calls.clear();
    ASSERT_EQ(g_AppContext.ComposeScreen(), work);
    // The whole message at once, the window area from the stage, the rest untouched.
    EXPECT_EQ(Pixel32(work, 150, 520) & 0xFFFFFF, Pixel32(stage, 150, 520) & 0xFFFFFF);
    EXPECT_EQ(Pixel32(work, 30 + 1, 473 + 4 + 1) & 0xFFFFFF, 0xfefefeu);  // A
    EXPECT_EQ(Pixel32(work, 30 + 31, 473 + 24 + 1) & 0xFFFFFF, 0xfefefeu);  // f, the last glyph
    EXPECT_EQ(Pixel32(work, 5, 100) & 0xFFFFFF, Pixel32(backBuffer, 5, 100) & 0xFFFFFF);
    // Not the game screen's own step: no mode or icon requests.
    for (const std::string& c : host.calls) EXPECT_EQ(c.rfind("wait", 0), 0u) << c;
    EXPECT_EQ(Hash(work), 17544584525036352491ull) << "message branch";
}

TEST_F(ComposeScreenTest, WithTheChoiceWindowOpenItDrawsTheChoices) {
    host.antiAlias = 1;
    DrawingSurface* work = g_AppContext.RestoreScreen();
    const Rect area{60, 100, 700, 500};
    g_SelectWindow.Open(backBuffer, &area, 2, 0);
    g_SelectWindow.SetChoice(0, "left");
    g_SelectWindow.SetChoice(1, "right");
    g_SelectWindow.Draw(backBuffer, 11);
    ASSERT_EQ(g_AppContext.ComposeScreen(), work);
    EXPECT_EQ(g_SelectWindow.lastHover, -1);
    EXPECT_EQ(Pixel32(work, 150, 520) & 0xFFFFFF, 0x00ff00u);  // the snapshot, not the stage
    EXPECT_EQ(Hash(work), 3604394147062586776ull) << "choice branch";
}
