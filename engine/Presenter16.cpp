/*
 * Presents an RGB555 primary surface in a window, either straight from the surface or through a
 * 32-bit copy when the desktop is deeper than 16 bits. Init stores the descriptor and window DC,
 * lets SyncDesktopDepth choose the mode, then creates the primary. The mode, the conversion
 * picture and a 32768-entry lookup table are shared state: SyncDesktopDepth builds them when
 * needed, Present reads them, and OnPaint checks the depth again before the base class paints.
 * Term has to free the conversion buffer while the window DC is still set.
 */
#include "engine/Presenter16.h"

#include <cstdlib>
#include <new>

#include "engine/DibDrawingSurface16.h"
#include "engine/DibSurface16.h"
#include "engine/MemoryDrawingSurface16.h"
#include "engine/MemorySurface16.h"

namespace {

// E(v) = 8v + v/4 widens a 5-bit channel so that 0 -> 0 and 31 -> 255.
constexpr uint32_t Expand5(uint32_t v) { return 8 * v + v / 4; }

} // namespace

// FreeConversionBuffer returns early once the window DC is zero, so the three blocks are freed
// here directly. If Term has already freed them the pointers are null, and free and delete do
// nothing.
Presenter16::~Presenter16() {
    // The conversion buffer needs no window to be freed.
    std::free(m_table);
    std::free(m_conversionBits);
    delete m_conversionDc;
}

EngineError Presenter16::Init(const PresenterDesc* desc) {
    if (!desc) return kEngineErrorNullPointer;
    if (desc->size != PresenterDesc::kRecordSize) return kEngineErrorNotInitialised;
    m_desc = *desc;
    // Whatever depth the descriptor names, the surfaces made here are RGB555.
    m_format = kPixelFormatRgb555;
    m_windowDc = AcquireWindowDC();
    m_mode = kMode16;
    // Comes after the descriptor and window DC are stored, because CreateConversionBuffer reads
    // both.
    SyncDesktopDepth();
    m_primary = CreateDrawingSurface(kSurfaceKindDib);
    if (!m_primary) return kEngineErrorNoSurface;
    return m_primary->Create(m_desc.width, m_desc.height);
}

EngineError Presenter16::Term() {
    ReleaseAllSurfaces();
    // Must run before m_windowDc is cleared, or it returns early and the buffer and table stay
    // allocated.
    FreeConversionBuffer();
    m_primary = nullptr;
    m_windowDc = 0;
    m_desc = PresenterDesc{0, 0, 0, 0, 0, 0, 0};
    return 0;
}

Surface* Presenter16::CreateSurface(int32_t kind) {
    return MakeSurface<MemorySurface16, DibSurface16, Surface>(kind);
}

DrawingSurface* Presenter16::CreateDrawingSurface(int32_t kind) {
    return MakeSurface<MemoryDrawingSurface16, DibDrawingSurface16, DrawingSurface>(kind);
}

EngineError Presenter16::CreateConversionBuffer() {
    if (!m_windowDc) return kEngineErrorNotInitialised;
    if (m_conversionDc) return 0;
    const int32_t w = m_desc.width, h = m_desc.height;
    if (CheckPixelBlockSize(w, h) != 0) return kEngineErrorDibSection;
    platform::Dib* dc = new (std::nothrow) platform::Dib;
    if (!dc) return kEngineErrorNoDc;
    // calloc leaves areas that no Present has converted yet at 0, which is black.
    uint32_t* bits = static_cast<uint32_t*>(std::calloc(size_t(w) * size_t(h), 4));
    if (!bits) {
        delete dc;
        return kEngineErrorDibSection;
    }
    uint32_t* table = static_cast<uint32_t*>(std::malloc(32768 * sizeof(uint32_t)));
    if (!table) {
        std::free(bits);
        delete dc;
        return kEngineErrorMemory;
    }
    // The index is the RGB555 pixel itself: 0x4210 has 16 in each channel, Expand5(16) is 132, so
    // its entry is 0x848484.
    for (uint32_t i = 0; i < 32768; ++i)
        table[i] = Expand5(i >> 10) << 16 | Expand5((i >> 5) & 31) << 8 | Expand5(i & 31);
    dc->pixels = bits;
    dc->width = w;
    dc->height = h;
    dc->pitch = w * 4;
    dc->family = platform::DibFamily::Xrgb8888;
    // The members are set after all three allocations have succeeded, so a failure leaves them
    // null.
    m_conversionDc = dc;
    m_conversionBits = bits;
    m_table = table;
    return 0;
}

EngineError Presenter16::FreeConversionBuffer() {
    if (!m_windowDc) return kEngineErrorNotInitialised;
    std::free(m_table);
    std::free(m_conversionBits);
    delete m_conversionDc;
    m_table = nullptr;
    m_conversionBits = nullptr;
    m_conversionDc = nullptr;
    return 0;
}

// Going back to mode 16 keeps the buffer, so a later return to mode 32 reuses it. If the buffer
// cannot be made, the mode stays 16 and the next call tries again. Depths below 15 change nothing.
EngineError Presenter16::SyncDesktopDepth() {
    const int32_t bits = platform::DesktopBitsPerPixel();
    if (bits > 16 && m_mode == kMode16) {
        CreateConversionBuffer();
        if (m_conversionDc) m_mode = kMode32;
    } else if ((bits == 15 || bits == 16) && m_mode == kMode32) {
        m_mode = kMode16;
    }
    return 0;
}

EngineError Presenter16::OnPaint() {
    SyncDesktopDepth();
    return Presenter::OnPaint();
}

EngineError Presenter16::Present(const Rect* rect) {
    if (!m_windowDc) return kEngineErrorNoDc;
    if (!m_primary) return kEngineErrorNoSurface;
    const platform::Dib* source = nullptr;
    if (m_mode == kMode16) {
        source = m_primary->GetDeviceContext();
        if (!source) return kEngineErrorNoDc;
    } else {
        // Clamped so that the read from the primary and the write to the conversion buffer stay in
        // range; an inverted result leaves the loops empty.
        int32_t left = 0, top = 0, right = m_desc.width, bottom = m_desc.height;
        if (rect) {
            left = rect->left > 0 ? rect->left : 0;
            top = rect->top > 0 ? rect->top : 0;
            right = rect->right < m_desc.width ? rect->right : m_desc.width;
            bottom = rect->bottom < m_desc.height ? rect->bottom : m_desc.height;
        }
        const uint16_t* pixels = static_cast<const uint16_t*>(m_primary->LockPixels());
        if (!pixels) return m_primary->GetLastError();
        // Source rows are the primary's pitch apart (the DIB pads them to 8 pixels);
        // the primary may be smaller than the descriptor if it failed to be made whole.
        const int32_t pitch = m_primary->GetPitch();
        if (right > m_primary->GetWidth()) right = m_primary->GetWidth();
        if (bottom > m_primary->GetHeight()) bottom = m_primary->GetHeight();
        // The mask on the pixel drops bit 15, which would otherwise index past the 32768 table
        // entries. The conversion buffer has no row padding, so its rows are the descriptor width
        // apart.
        for (int32_t y = top; y < bottom; ++y) {
            const uint16_t* from = pixels + size_t(y) * pitch;
            uint32_t* to = m_conversionBits + size_t(y) * m_desc.width;
            for (int32_t x = left; x < right; ++x) to[x] = m_table[from[x] & 0x7FFF];
        }
        if (EngineError e = m_primary->UnlockPixels()) return e;
        source = m_conversionDc;
    }
    BlitToWindow(*source, rect);
    return 0;
}
