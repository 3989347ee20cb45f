// Damaged or edited save records: the stage rebuild must stay within its tables and
// surfaces whatever the layer kinds, names, positions and colour mode say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzFolder.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter32.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "script/SaveData.h"
#include "script/Scenario.h"
#include "script/ScenarioServices.h"

namespace {

// Leaves the messages to the platform's default handling; the stage draws through the presenter,
// so the window needs no behaviour of its own.
platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp)
{
    return platform::DefWindowProc(w, m, wp, lp);
}

// Any name loads; its first two bytes choose the picture's size (up to 1000 x 1000).
class FuzzServices : public ScenarioServices {
public:
    // Borrowed pointers, null until World's constructor sets them; World owns the presenter.
    Presenter* presenter = nullptr;
    DrawingSurface* back = nullptr;
    int32_t frameStyle = 0;
    Presenter* StagePresenter() override { return presenter; }
    DrawingSurface* BackBuffer() override { return back; }
    ScenarioSettings Settings() override
    {
        ScenarioSettings s;
        // Settings carry the address of the member, not a copy, so the bytes the fuzz entry writes
        // into frameStyle are what the rebuild reads.
        s.frameStyle = &frameStyle;
        return s;
    }
    int LoadImage(Surface* s, const char* name) override
    {
        auto* d = static_cast<DrawingSurface*>(s);
        // A first byte of 65 gives a width of 261; 249 gives 997, the largest, and 250 wraps round
        // to 1. An empty name gets height 1 without a look at name[1], which would lie past its
        // terminator.
        int w = 1 + uint8_t(name[0]) * 4 % 1000, h = 1 + (name[0] ? uint8_t(name[1]) * 4 % 1000 : 0);
        if (d->Create(w, h) != 0) return 0;
        d->FillRect(0x10203040u * uint32_t(w), nullptr);
        return 1;
    }
    int FindMepachiSourceY(const char* name, int32_t* y) override
    {
        // An empty name or an odd first byte means "not found" and leaves *y alone. Otherwise the
        // second byte gives -300 to 975, so positions above the stage and below its 600 lines both
        // occur.
        if (!name[0] || (uint8_t(name[0]) & 1)) return 0;
        *y = int32_t(uint8_t(name[1])) * 5 - 300;
        return 1;
    }
};

struct World {
    // The order matters: the presenter needs the window, the back buffer needs an initialised
    // presenter, and the services must hold both before CreateStage runs.
    World()
    {
        platform::UseBackend(platform::BackendKind::Headless);
        window = platform::CreateMainWindow("fuzz", &Proc);
        presenter = std::make_unique<Presenter32>();
        PresenterDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.bitsPerPixel = 24;
        desc.window = window;
        presenter->Init(&desc);
        svc.presenter = presenter.get();
        svc.back = presenter->CreateDrawingSurface(kSurfaceKindMemory);
        svc.back->Create(800, 600);
        sc.SetServices(&svc);
        sc.SetSaveData(&save);
        KeepScenarioFilesInFuzzFolder(sc, &save);
        sc.CreateStage(presenter.get());
    }
    platform::WindowHandle window = 0;
    std::unique_ptr<Presenter32> presenter;
    FuzzServices svc;
    Scenario sc;
    SaveData save;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept for later inputs, so stage state carries over from one input to the
    // next.
    static World* w = new World;
    SaveRecord& r = w->save.Current();
    // Zeroed first so that a short input is followed by zeros and not by the tail of the previous
    // record.
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, data, std::min(size, sizeof r));
    // Bytes beyond the record go to the frame style, four at most.
    if (size > sizeof r)
        std::memcpy(&w->svc.frameStyle, data + sizeof r, std::min(size - sizeof r, sizeof w->svc.frameStyle));
    w->sc.RebuildStageFromSave();
    return 0;
}
