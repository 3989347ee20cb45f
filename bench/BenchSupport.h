#pragma once
// What the drawing benchmarks share: a headless main window and an 800 × 600 presenter
// over it.
#include <cstdint>

#include "engine/Presenter.h"
#include "platform/Window.h"

namespace bench {

inline platform::LResult DefaultProc(platform::WindowHandle w, uint32_t m, platform::WParam wp,
                                     platform::LParam lp) {
    return platform::DefWindowProc(w, m, wp, lp);
}

// The presenter over the window at the given depth; its result (0 when it started).
inline EngineError InitPresenter(Presenter& presenter, platform::WindowHandle window, int32_t bitsPerPixel) {
    PresenterDesc desc;
    desc.width = 800;
    desc.height = 600;
    desc.bitsPerPixel = bitsPerPixel;
    desc.window = window;
    return presenter.Init(&desc);
}

}  // namespace bench
