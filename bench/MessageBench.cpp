// Rendering a full three-line message of the message window (layout, font per run, glyphs
// into the text surface) with the installed Japanese font, in both text modes, with the
// text backend's glyph cache warm and cold; the budget is the 16 ms frame.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/Presenter32.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/Sjis.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "bench/BenchSupport.h"

namespace {

struct MessageBench {
    MessageBench() {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        main = platform::CreateMainWindow("message bench", &bench::DefaultProc);
        bench::InitPresenter(presenter, main, 24);
        host.presenter = &presenter;
        host.backBuffer = presenter.GetPrimarySurface();
        window.SetHost(&host);
        window.Init();
        // About 90 glyphs over three lines, with a speaker, a colour and a bold run.
        std::string text = platform::Sjis("今日はとても良い天気ですね。こんな日には外に出かけて、公園を散歩するのが一番です。");
        text += "@cc80C0FF";
        text += platform::Sjis("そう思いませんか？　ＡＢＣ");
        text += "@b";
        text += platform::Sjis("きっと楽しい一日になりますよ。");
        window.PushMessage(nullptr, platform::Sjis("少女"), text.c_str(), nullptr);
    }
    ~MessageBench() {
        window.Release();
        presenter.Term();
        platform::DestroyWindow(main);
    }
    platform::WindowHandle main = 0;
    Presenter32 presenter;
    NullMessageWindowHost host;
    MessageWindow window;
};

MessageBench& Shared() {
    static MessageBench bench;
    return bench;
}

void BM_MessageRender(benchmark::State& state) {
    MessageBench& b = Shared();
    b.host.antiAlias = int32_t(state.range(0));
    const bool cold = state.range(1) != 0;
    b.window.RenderEntry(0);
    for (auto _ : state) {
        if (cold) platform::ClearGlyphCaches();
        benchmark::DoNotOptimize(b.window.RenderEntry(0));
    }
    state.counters["glyphs"] = double(b.window.Glyphs().size());
}
// {anti-aliased, cold}
BENCHMARK(BM_MessageRender)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

} // namespace
