// ClearAndPrint of six 30-character lines (a page of choice texts) with the installed
// Japanese font, the glyph cache warm and cold; the budget is well under a 16 ms frame.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/Presenter32.h"
#include "engine/TextTypesetter.h"
#include "platform/Sjis.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "bench/BenchSupport.h"

namespace {

// Times single ClearAndPrint calls on a headless window with a 24-bit presenter. Both benchmarks
// take the same Page, so they print the same text in the same style. Its set-up runs before the
// timed loops. They differ only in the state of the glyph caches: one print ahead of the loop
// fills them, or each iteration empties them first.
struct Page {
    Page() {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::UseTextBackend(platform::TextBackendKind::FreeType);
        window = platform::CreateMainWindow("text bench", &bench::DefaultProc);
        bench::InitPresenter(presenter, window, 24);
        typesetter.Attach(&presenter, 640, 200);
        TextStyle s;
        typesetter.GetDefaultStyle(&s);
        s.font.font.height = 20;
        s.font.font.width = 10;
        s.font.shadow = 1;
        typesetter.SetStyle(&s);
        const char* line = platform::Sjis("選択肢の文章はこのくらいの長さで表示されます。ＡＢＣ");
        for (int i = 0; i < 6; ++i) text += std::string(line) + "@N";
    }
    ~Page() {
        // Goes against the order of set-up: the typesetter is attached to the presenter, which was
        // set up on the window.
        typesetter.Release();
        presenter.Term();
        platform::DestroyWindow(window);
    }
    platform::WindowHandle window = 0;
    Presenter32 presenter;
    TextTypesetter typesetter;
    std::string text;
};

Page& SharedPage() {
    // Built by whichever benchmark asks first and kept until the program exits.
    static Page page;
    return page;
}

void BM_ClearAndPrintWarm(benchmark::State& state) {
    Page& page = SharedPage();
    page.typesetter.ClearAndPrint(page.text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(page.typesetter.ClearAndPrint(page.text.c_str()));
}
BENCHMARK(BM_ClearAndPrintWarm)->Unit(benchmark::kMicrosecond);

void BM_ClearAndPrintCold(benchmark::State& state) {
    Page& page = SharedPage();
    for (auto _ : state) {
        // Inside the timed loop, so the cold figure includes the cost of clearing.
        platform::ClearGlyphCaches();
        benchmark::DoNotOptimize(page.typesetter.ClearAndPrint(page.text.c_str()));
    }
}
BENCHMARK(BM_ClearAndPrintCold)->Unit(benchmark::kMicrosecond);

} // namespace
