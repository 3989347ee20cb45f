#include "engine/Presenter.h"

#include <cstdlib>
#include <cstring>

#include "engine/DrawingSurface.h"
#include "engine/PresenterWindow.h"
#include "engine/Surface.h"

int32_t g_NextPresenterSerial = 1;

Presenter::Presenter() : m_serial(g_NextPresenterSerial++) {}

Presenter::~Presenter() {
    ReleaseAllSurfaces();
    FreeWindowPicture();
}

EngineError Presenter::GrowSurfaceList() {
    const int32_t capacity = m_list ? m_capacity + kListGrowStep : kInitialListCapacity;
    Surface** list = static_cast<Surface**>(std::calloc(size_t(capacity), sizeof(Surface*)));
    if (!list) return 4;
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
    if (!surface) return 4;
    if (!m_list || m_used >= m_capacity) GrowSurfaceList();
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (!m_list[i]) {
            m_list[i] = surface;
            ++m_used;
            surface->SetOwnerSerial(m_serial);
            return 0;
        }
    }
    return 1;
}

EngineError Presenter::ReleaseSurface(Surface* surface) {
    if (!m_list) return 25;
    if (!surface) return 4;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_list[i] == surface) {
            m_list[i] = nullptr;
            --m_used;
            if (surface == static_cast<Surface*>(m_primary)) m_primary = nullptr;
            delete surface;
            return 0;
        }
    }
    return 25;
}

EngineError Presenter::ReleaseAllSurfaces() {
    if (!m_list) return 25;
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
    // The window backends repaint the whole client area.
    return Present(nullptr);
}

platform::Window* Presenter::AcquireWindowDC() const { return m_desc.window; }

void Presenter::FreeWindowPicture() {
    std::free(m_windowPicture.pixels);
    m_windowPicture = platform::Dib{};
}

EngineError Presenter::BlitRectToWindow(const platform::Dib& source, const Rect* rect) {
    if (rect) return BlitToWindow(source, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return BlitToWindow(source, 0, 0, m_desc.width, m_desc.height);
}

EngineError Presenter::BlitToWindow(const platform::Dib& source, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t clientW = m_desc.width;
    const int32_t clientH = m_desc.height;
    if (CheckPixelBlockSize(clientW, clientH) != 0) return 23;
    const int32_t bytes = source.family == platform::DibFamily::Rgb555 ? 2 : 4;
    if (!m_windowPicture.pixels || m_windowPicture.family != source.family) {
        FreeWindowPicture();
        void* pixels = std::calloc(size_t(clientW) * size_t(clientH), size_t(bytes));
        if (!pixels) return 4;
        m_windowPicture.pixels = pixels;
        m_windowPicture.width = clientW;
        m_windowPicture.height = clientH;
        m_windowPicture.pitch = clientW * bytes;
        m_windowPicture.family = source.family;
    }
    // The rectangle comes unclamped: clip it against the source block and the client area.
    int64_t left = x, top = y;
    int64_t right = int64_t(x) + w, bottom = int64_t(y) + h;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    const int64_t maxW = source.width < clientW ? source.width : clientW;
    const int64_t maxH = source.height < clientH ? source.height : clientH;
    if (right > maxW) right = maxW;
    if (bottom > maxH) bottom = maxH;
    if (right > left && bottom > top && source.pixels) {
        const size_t rowBytes = size_t(right - left) * size_t(bytes);
        for (int64_t row = top; row < bottom; ++row) {
            const uint8_t* from = static_cast<const uint8_t*>(source.pixels) + row * source.pitch + left * bytes;
            uint8_t* to = static_cast<uint8_t*>(m_windowPicture.pixels) + row * m_windowPicture.pitch + left * bytes;
            std::memcpy(to, from, rowBytes);
        }
    }
    ShowWindowPicture(m_windowDc, m_windowPicture);
    return 0;
}
