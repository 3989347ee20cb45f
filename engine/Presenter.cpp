/*
 * Keeps the list of surfaces a presenter owns and carries finished frames to its window. Surfaces
 * enter through RegisterSurface and stay until ReleaseSurface or ReleaseAllSurfaces deletes them;
 * a null slot in the list is free, and m_used counts the filled ones. PresentAll and OnPaint both
 * go through the derived class's Present, for which BlitToWindow does the actual copy.
 */
#include "engine/Presenter.h"

#include <cstdlib>
#include <cstring>

#include "engine/DrawingSurface.h"
#include "engine/Surface.h"

int32_t g_NextPresenterSerial = 1;

Presenter::Presenter() : m_serial(g_NextPresenterSerial++) {}

// Derived parts are already gone here, so this runs the base version of ReleaseAllSurfaces.
Presenter::~Presenter() {
    ReleaseAllSurfaces();
}

// Capacity goes 30, 40, 50 and so on. If the allocation fails, the old list stays in place.
EngineError Presenter::GrowSurfaceList() {
    const int32_t capacity = m_list ? m_capacity + kListGrowStep : kInitialListCapacity;
    // calloc's zeroed memory makes every new slot a free one.
    Surface** list = static_cast<Surface**>(std::calloc(size_t(capacity), sizeof(Surface*)));
    if (!list) return kEngineErrorMemory;
    if (m_list) {
        std::memcpy(list, m_list, size_t(m_capacity) * sizeof(Surface*));
        std::free(m_list);
    } else {
        m_used = 0;
    }
    m_list = list;
    m_capacity = capacity;
    return 0;
}

EngineError Presenter::RegisterSurface(Surface* surface) {
    if (!surface) return kEngineErrorMemory;
    // The result is not needed: after a failed growth the loop finds no free slot and the call
    // gives kEngineErrorPosition.
    if (!m_list || m_used >= m_capacity) GrowSurfaceList();
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (!m_list[i]) {
            m_list[i] = surface;
            ++m_used;
            surface->SetOwnerSerial(m_serial);
            return 0;
        }
    }
    return kEngineErrorPosition;
}

// Only pointers are compared until a match is found, so an unlisted surface is not touched. The
// emptied slot is reused by a later registration.
EngineError Presenter::ReleaseSurface(Surface* surface) {
    if (!m_list) return kEngineErrorNotListed;
    if (!surface) return kEngineErrorMemory;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_list[i] == surface) {
            m_list[i] = nullptr;
            --m_used;
            if (surface == static_cast<Surface*>(m_primary)) m_primary = nullptr;
            delete surface;
            return 0;
        }
    }
    return kEngineErrorNotListed;
}

EngineError Presenter::ReleaseAllSurfaces() {
    if (!m_list) return kEngineErrorNotListed;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (Surface* s = m_list[i]) {
            m_list[i] = nullptr;
            s->Destroy();
            delete s;
        }
    }
    ClearList();
    // The primary was listed too; never leave it dangling.
    m_primary = nullptr;
    return 0;
}

void Presenter::ClearList() {
    std::free(m_list);
    m_list = nullptr;
    m_used = 0;
    m_capacity = 0;
}

EngineError Presenter::PresentAll() { return Present(nullptr); }

EngineError Presenter::OnPaint() {
    // Starts as the whole descriptor area. Present runs even if BeginPaint fails, but EndPaint is
    // called only to match a successful BeginPaint.
    platform::Rect paint{0, 0, m_desc.width, m_desc.height};
    const bool painting = platform::BeginPaint(m_desc.window, &paint);
    const Rect area{paint.left, paint.top, paint.right, paint.bottom};
    const EngineError e = Present(&area);
    if (painting) platform::EndPaint(m_desc.window);
    return e;
}

platform::WindowHandle Presenter::AcquireWindowDC() const {
    return m_desc.window && platform::IsWindow(m_desc.window) ? m_desc.window : 0;
}

void Presenter::BlitToWindow(const platform::Dib& source, const Rect* rect) {
    platform::Picture picture;
    picture.pixels = source.pixels;
    picture.width = source.width;
    picture.height = source.height;
    picture.pitch = source.pitch;
    picture.family = source.family;
    platform::Rect area{0, 0, m_desc.width, m_desc.height};
    // The rectangle's corner is also its place in the window: one starting at (10, 20) is drawn at
    // (10, 20).
    if (rect) area = platform::Rect{rect->left, rect->top, rect->right, rect->bottom};
    // BitBlt's result is not looked at: a window that cannot show the frame drops it.
    platform::Present(m_windowDc, picture, &area, area.left, area.top);
}
