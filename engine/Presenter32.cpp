#include "engine/Presenter32.h"

#include <new>

#include "engine/DibDrawingSurface32.h"
#include "engine/DibSurface32.h"
#include "engine/MemoryDrawingSurface32.h"
#include "engine/MemorySurface32.h"

namespace {

template <class MemoryClass, class DibClass, class Result>
Result* MakeSurface(Presenter* presenter, int32_t kind) {
    Result* surface = nullptr;
    if (kind == kSurfaceKindMemory)
        surface = new (std::nothrow) MemoryClass(presenter);
    else if (kind == kSurfaceKindDib || kind == kSurfaceKindDibAlt)
        surface = new (std::nothrow) DibClass(presenter);
    if (surface && presenter->RegisterSurface(surface) != 0) {
        delete surface;
        surface = nullptr;
    }
    return surface;
}

} // namespace

EngineError Presenter32::Init(const PresenterDesc* desc) {
    if (!desc) return 3;
    if (desc->size != PresenterDesc::kRecordSize) return 20;
    m_desc = *desc;
    m_format = kPixelFormatXrgb8888;
    m_windowDc = m_desc.window;
    m_primary = CreateDrawingSurface(kSurfaceKindDib);
    if (!m_primary) return 19;
    return m_primary->Create(m_desc.width, m_desc.height);
}

EngineError Presenter32::Term() {
    if (m_primary) ReleaseSurface(m_primary);
    m_primary = nullptr;
    ReleaseAllSurfaces();
    m_windowDc = nullptr;
    m_desc = PresenterDesc{0, 0, 0, 0, 0, 0, nullptr};
    FreeWindowPicture();
    return 0;
}

Surface* Presenter32::CreateSurface(int32_t kind) {
    return MakeSurface<MemorySurface32, DibSurface32, Surface>(this, kind);
}

DrawingSurface* Presenter32::CreateDrawingSurface(int32_t kind) {
    return MakeSurface<MemoryDrawingSurface32, DibDrawingSurface32, DrawingSurface>(this, kind);
}

EngineError Presenter32::Present(const Rect* rect) {
    if (!m_windowDc) return 23;
    if (!m_primary) return 19;
    const platform::Dib* source = m_primary->GetDeviceContext();
    if (!source) return 23;
    return BlitRectToWindow(*source, rect);
}
