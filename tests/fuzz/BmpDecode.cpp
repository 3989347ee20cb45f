// Feeds arbitrary bytes to the BMP reader, into both pixel families and into a caller's
// pixel buffer.
#include <cstdint>
#include <cstring>

#include "engine/BmpCodec.h"
#include "engine/MemoryFile.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "engine/Surface.h"
#include "platform/Window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    static const bool headless = platform::UseBackend(platform::BackendKind::Headless);
    (void)headless;
    static Presenter16* p16 = [] {
        auto* p = new Presenter16;
        PresenterDesc desc;
        desc.width = 8;
        desc.height = 8;
        p->Init(&desc);
        return p;
    }();
    static Presenter32* p32 = [] {
        auto* p = new Presenter32;
        PresenterDesc desc;
        desc.width = 8;
        desc.height = 8;
        p->Init(&desc);
        return p;
    }();
    MemoryFile file;
    file.SetBufferSize(int32_t(size));
    if (size) std::memcpy(static_cast<void*>(file.GetBuffer()), data, size);
    BmpCodec codec;
    for (Presenter* p : {static_cast<Presenter*>(p16), static_cast<Presenter*>(p32)}) {
        Surface* s = p->CreateSurface(0);
        codec.LoadStream(s, &file);
        p->ReleaseSurface(s);
    }
    uint32_t pixels[16 * 16];
    const int32_t format = size ? 1 + data[0] % 6 : 5;
    codec.DecodeToPixels(pixels, format, 16, 8, &file);
    int32_t w = 0, h = 0;
    file.Seek(0);
    codec.ReadSizeFromStream(&w, &h, &file);
    return 0;
}
