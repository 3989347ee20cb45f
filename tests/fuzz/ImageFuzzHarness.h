#pragma once
// Shared by the image-reader fuzz targets: the input as a memory file, decoded into a
// surface of each pixel family.
#include <cstdint>
#include <cstring>

#include "engine/MemoryFile.h"
#include "engine/Presenter16.h"
#include "engine/Presenter32.h"
#include "engine/Surface.h"
#include "platform/Window.h"

inline Presenter* FuzzPresenter(Presenter* p) {
    PresenterDesc desc;
    desc.width = 8;
    desc.height = 8;
    p->Init(&desc);
    return p;
}

// Loads the bytes into file and decodes them with codec into both families.
template <typename Codec>
void DecodeIntoBothFamilies(Codec& codec, MemoryFile& file, const uint8_t* data, size_t size) {
    static const bool headless = platform::UseBackend(platform::BackendKind::Headless);
    (void)headless;
    static Presenter* presenters[] = {FuzzPresenter(new Presenter16), FuzzPresenter(new Presenter32)};
    file.SetBufferSize(int32_t(size));
    if (size) std::memcpy(static_cast<void*>(file.GetBuffer()), data, size);
    for (Presenter* p : presenters) {
        Surface* s = p->CreateSurface(0);
        codec.LoadStream(s, &file);
        p->ReleaseSurface(s);
    }
}
