// The configuration page's hover redraw (the page blit, about twenty masked blits and
// the face box and three font rows, each in its own face), with the real text path and
// with the glyph routine left out, against a plain copy of the back buffer's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DrawingSurface.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "screens/ConfigScreen.h"
#include "screens/ScreenCalls.h"
#include "bench/BenchSupport.h"

namespace {

// Stand-in sheets of the right sizes; the glyphs go through the game's own text path.
struct PageCalls : GameScreenCalls {
    Presenter* presenter = nullptr;
    bool text = true;
    DrawingSurface* BackBuffer() override { return presenter->GetPrimarySurface(); }
    DrawingSurface* CreateSurface(int32_t kind, int32_t w, int32_t h) override {
        DrawingSurface* s = presenter->CreateDrawingSurface(kind);
        if (s && w > 0 && h > 0) s->Create(w, h);
        return s;
    }
    void ReleaseSurface(DrawingSurface* s) override {
        if (s) presenter->ReleaseSurface(s);
    }
    int32_t LoadImage(DrawingSurface* s, const char* name) override {
        s->Create(800, 950);
        s->FillRect(0x00808080, nullptr);
        return 1;
    }
    void Present(const Rect*) override {}
    void StartTransition(DrawingSurface*, int32_t) override {}
    void DrawGlyphString(DrawingSurface* target, const ScreenFont& f, int32_t x, int32_t y,
                         const std::string& t) override {
        if (text) GameScreenCalls::DrawGlyphString(target, f, x, y, t);
    }
};

struct Faces : ConfigCalls {
    std::vector<std::string> names{"Sans", "Serif", "Monospace"};
    int32_t FontCount() override { return int32_t(names.size()); }
    std::string FontName(int32_t i) override { return names[size_t(i)]; }
};

void HoverRedraw(benchmark::State& state, bool text) {
    platform::UseBackend(platform::BackendKind::Headless);
    platform::headless::Reset();
    const platform::WindowHandle window = platform::CreateMainWindow("config bench", &bench::DefaultProc);
    Presenter32 presenter;
    if (bench::InitPresenter(presenter, window, 32) != 0) {
        state.SkipWithError("no presenter");
        platform::DestroyWindow(window);
        return;
    }
    PageCalls calls;
    calls.presenter = &presenter;
    calls.text = text;
    Faces faces;
    SetScreenCalls(&calls);
    SetConfigCalls(&faces);
    {
        ConfigScreen page;
        page.SetMode(2);
        page.Run();  // set-up and layout
        page.items.hover = ConfigScreen::kFirstFontRow;
        for (auto _ : state) page.DrawHover();
        page.Release();
    }
    SetConfigCalls(nullptr);
    SetScreenCalls(nullptr);
    presenter.Term();
    platform::DestroyWindow(window);
    platform::headless::Reset();
}

void BM_ConfigHoverRedraw(benchmark::State& state) { HoverRedraw(state, true); }
void BM_ConfigHoverRedrawNoText(benchmark::State& state) { HoverRedraw(state, false); }

void BM_ConfigReferenceCopy(benchmark::State& state) {
    std::vector<uint8_t> a(800 * 600 * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
}

}  // namespace

BENCHMARK(BM_ConfigHoverRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigHoverRedrawNoText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigReferenceCopy)->Unit(benchmark::kMicrosecond);
