// Any bytes as a movie file: the slot refuses it or plays it to its end within a bounded
// stretch of virtual time, so a damaged movie never holds the game in its movie screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "platform/Movie.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

namespace {

platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
    return platform::DefWindowProc(w, m, wp, lp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static platform::WindowHandle window = [] {
        platform::UseBackend(platform::BackendKind::Headless);
        return platform::CreateMainWindow("fuzz", &Proc);
    }();
    static const std::string path = FuzzFolder() + "movie.mpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto slot = platform::CreateMovieSlot(window);
    if (!slot || !slot->open(path.c_str())) {
        std::remove(path.c_str());
        return 0;
    }
    slot->setRect(0, 0, 32, 24);
    slot->setVisible(true);
    slot->run();
    // Ten minutes, and a further 50 ms for each byte: more than any frame rate the
    // file could claim with that many bytes.
    const uint64_t limitMs = 600000 + uint64_t(size) * 50;
    const uint64_t start = platform::headless::Elapsed();
    bool complete = false;
    while (!complete && platform::headless::Elapsed() - start <= limitMs) {
        platform::headless::Advance(250);
        complete = slot->pollEvent() == platform::MovieEvent::Complete;
        int32_t w = 0, h = 0;
        if (const uint32_t* px = slot->frame(&w, &h); px && w * h > 0) (void)px[w * h - 1];
    }
    if (!complete) __builtin_trap();  // the movie never ends
    slot->stop();
    slot.reset();
    std::remove(path.c_str());
    return 0;
}
