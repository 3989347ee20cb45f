// One Effect of the script (base copy, 20 masked full-height layers, a colour filter)
// in both pixel families, against a plain copy of the base picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/DrawingSurface.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioServices.h"
#include "bench/BenchSupport.h"

namespace {

// Every image is 800 x 600 (a layer is a 400-wide picture with its mask).
class BenchServices : public ScenarioServices {
public:
    // Not owned. Stage sets it before the scenario is given these services.
    Presenter* presenter = nullptr;
    Presenter* StagePresenter() override { return presenter; }
    int LoadImage(Surface* s, const char* name) override
    {
        auto* d = static_cast<DrawingSurface*>(s);
        // A failed Create is reported as 0, and success as 1 at the end.
        if (d->Create(800, 600) != 0) return 0;
        // The first letter of the name picks the kind: "L" gives a layer, anything else the grey
        // base picture.
        d->FillRect(name[0] == 'L' ? 0x406080 : 0x808080, nullptr);
        // The right half, columns 400 to 799, holds the layer's mask. It is filled with 0xC0 grey,
        // a middle value of 192 out of 255, so the mask is neither empty nor full.
        Rect mask{400, 0, 800, 600};
        if (name[0] == 'L') d->FillRect(0xC0C0C0, &mask);
        return 1;
    }
};

// Sets up a complete stage once, so that the benchmark loop times only Effect. The window comes
// first, then the presenter on it, then the scenario that draws through both.
struct Stage {
    explicit Stage(int bits)
    {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::headless::Reset();
        window = platform::CreateMainWindow("stage bench", &bench::DefaultProc);
        if (bits == 16)
            presenter = std::make_unique<Presenter16>();
        else
            presenter = std::make_unique<Presenter32>();
        bench::InitPresenter(*presenter, window, bits);
        svc.presenter = presenter.get();
        sc = std::make_unique<Scenario>();
        save = std::make_unique<SaveData>();
        // The services and save data are handed over before anything is loaded, since the pictures
        // come from BenchServices::LoadImage.
        sc->SetServices(&svc);
        sc->SetSaveData(save.get());
        sc->CreateStage(presenter.get());
        sc->LoadBackground("bg");
        for (int i = 0; i < kStageLayerCount; ++i)
            sc->LoadMidLayer(i, 400, "L");
        // Read back in Effect for the colour filter. The other two colour parts keep the values
        // SaveData starts with.
        save->Current().colourMode = 1;
        save->Current().colourRgb[0] = 200;
    }
    ~Stage()
    {
        // The scenario goes first because it was given plain pointers to the presenter, services
        // and save data. The presenter follows, while its window still exists. Leaving this to the
        // members' own order would destroy the save data before the scenario.
        sc.reset();
        presenter.reset();
        platform::DestroyWindow(window);
    }
    // Effect 0 (the transition is the services' default, which does nothing).
    void Effect()
    {
        // The order matters: the base covers the previous result, the layers go over it by rising
        // index, and the filter then takes in the whole composed picture before it is copied to
        // the shown surface. Without the fresh base each pass would build on an already filtered
        // picture.
        sc->RedrawStageBase();
        for (int i = 0; i < kStageLayerCount; ++i)
            sc->DrawMidLayer(i, sc->layers[i].x);
        SaveRecord& r = save->Current();
        sc->ApplyColorMode(sc->stage, r.colourMode, r.colourRgb[0], r.colourRgb[1], r.colourRgb[2]);
        sc->shown->Blit(0, 0, sc->stage, nullptr);
    }
    platform::WindowHandle window = 0;
    BenchServices svc;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<Scenario> sc;
    std::unique_ptr<SaveData> save;
};

void BM_StageEffectTwentyLayers(benchmark::State& state)
{
    // 16 selects Presenter16 and any other value Presenter32.
    Stage s(int(state.range(0)));
    for (auto _ : state) {
        s.Effect();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageEffectTwentyLayers)->Arg(24)->Arg(16)->Unit(benchmark::kMillisecond);

// Reference: the base picture's copy alone, as memcpy of 800 x 600 pixels.
void BM_StageBaseCopyMemcpy(benchmark::State& state)
{
    // The 24-bit case counts four bytes a pixel, which makes 1,920,000 bytes against 960,000 for
    // 16 bits.
    size_t bytes = 800 * 600 * size_t(state.range(0) == 16 ? 2 : 4);
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageBaseCopyMemcpy)->Arg(24)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
