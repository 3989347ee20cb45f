#pragma once

#include <cstdint>
#include <new>

#include "engine/EngineError.h"
#include "engine/PixelFormat.h"
#include "engine/PresenterDesc.h"
#include "engine/Rect.h"
#include "platform/Dib.h"

class Surface;
class DrawingSurface;

// Storage kinds of the surface factories.
inline constexpr int32_t kSurfaceKindMemory = 0;
inline constexpr int32_t kSurfaceKindDib = 1;
inline constexpr int32_t kSurfaceKindDibAlt = 2;

extern int32_t g_NextPresenterSerial;

// The display: creates and registers every surface, owns the primary surface and copies
// it (or a rectangle of it) to the window.
class Presenter {
public:
    static constexpr int32_t kInitialListCapacity = 30;
    static constexpr int32_t kListGrowStep = 10;

    Presenter();
    virtual ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    virtual EngineError Init(const PresenterDesc* desc) = 0;
    virtual EngineError Term() = 0;
    virtual const PresenterDesc& GetDescriptor() const { return m_desc; }
    virtual PixelFormat GetFormat() const { return m_format; }
    // Constructed and registered, not yet created; null for an unknown kind.
    virtual Surface* CreateSurface(int32_t kind) = 0;
    virtual DrawingSurface* CreateDrawingSurface(int32_t kind) = 0;
    // Deletes the surface. 4 for null, 25 when this presenter does not list it.
    virtual EngineError ReleaseSurface(Surface* surface);
    // Destroys and deletes every listed surface and frees the list; 25 without a list.
    virtual EngineError ReleaseAllSurfaces();
    virtual DrawingSurface* GetPrimarySurface() const { return m_primary; }
    // Copies the rectangle (null: the whole descriptor area) of the primary to the window.
    virtual EngineError Present(const Rect* rect) = 0;
    virtual EngineError PresentAll();
    virtual EngineError OnPaint();

    EngineError GrowSurfaceList();
    EngineError RegisterSurface(Surface* surface);

    int32_t GetSerial() const { return m_serial; }
    int32_t GetSurfaceCount() const { return m_used; }
    int32_t GetSurfaceCapacity() const { return m_capacity; }

    // The reference context for DIB-kind surfaces: the descriptor's window while it
    // exists (0: none).
    platform::WindowHandle AcquireWindowDC() const;
    void ReleaseWindowDC(platform::WindowHandle dc) const {}

protected:
    // BitBlt with SRCCOPY from the block to the window: the rectangle (null: the
    // descriptor area) goes to the same place, unclamped; the window clips it.
    void BlitToWindow(const platform::Dib& source, const Rect* rect);
    void ClearList();
    template <class MemoryClass, class DibClass, class Result>
    Result* MakeSurface(int32_t kind);

    platform::WindowHandle m_windowDc = 0;
    int32_t m_serial = 0;
    DrawingSurface* m_primary = nullptr;
    PixelFormat m_format = kPixelFormatNone;
    int32_t m_used = 0;
    int32_t m_capacity = 0;
    Surface** m_list = nullptr;
    PresenterDesc m_desc{0, 0, 0, 0, 0, 0, 0};
};

// Constructs a surface of the storage kind and registers it; deleted again when that fails.
template <class MemoryClass, class DibClass, class Result>
Result* Presenter::MakeSurface(int32_t kind) {
    Result* surface = nullptr;
    if (kind == kSurfaceKindMemory)
        surface = new (std::nothrow) MemoryClass(this);
    else if (kind == kSurfaceKindDib || kind == kSurfaceKindDibAlt)
        surface = new (std::nothrow) DibClass(this);
    if (surface && RegisterSurface(surface) != 0) {
        delete surface;
        surface = nullptr;
    }
    return surface;
}
