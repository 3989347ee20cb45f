/*
 * Presents a 32-bit primary surface in a window with no pixel conversion. Init stores the
 * descriptor and window DC and creates the primary at the descriptor's size. Present copies from
 * the primary's device context, and Term releases the surfaces and clears the state, after which
 * Present returns an error.
 */
#include "engine/Presenter32.h"

#include <new>

#include "engine/DibDrawingSurface32.h"
#include "engine/DibSurface32.h"
#include "engine/MemoryDrawingSurface32.h"
#include "engine/MemorySurface32.h"


EngineError Presenter32::Init(const PresenterDesc* desc) {
    if (!desc) return kEngineErrorNullPointer;
    if (desc->size != PresenterDesc::kRecordSize) return kEngineErrorNotInitialised;
    m_desc = *desc;
    m_format = kPixelFormatXrgb8888;
    m_windowDc = AcquireWindowDC();
    m_primary = CreateDrawingSurface(kSurfaceKindDib);
    if (!m_primary) return kEngineErrorNoSurface;
    // If Create fails its error is returned, but m_primary stays set and is released by Term.
    return m_primary->Create(m_desc.width, m_desc.height);
}

EngineError Presenter32::Term() {
    if (m_primary) ReleaseSurface(m_primary);
    m_primary = nullptr;
    ReleaseAllSurfaces();
    m_windowDc = 0;
    m_desc = PresenterDesc{0, 0, 0, 0, 0, 0, 0};
    return 0;
}

Surface* Presenter32::CreateSurface(int32_t kind) {
    return MakeSurface<MemorySurface32, DibSurface32, Surface>(kind);
}

DrawingSurface* Presenter32::CreateDrawingSurface(int32_t kind) {
    return MakeSurface<MemoryDrawingSurface32, DibDrawingSurface32, DrawingSurface>(kind);
}

EngineError Presenter32::Present(const Rect* rect) {
    if (!m_windowDc) return kEngineErrorNoDc;
    if (!m_primary) return kEngineErrorNoSurface;
    const platform::Dib* source = m_primary->GetDeviceContext();
    if (!source) return kEngineErrorNoDc;
    BlitToWindow(*source, rect);
    return 0;
}
