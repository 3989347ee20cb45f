#pragma once

#include <cstdint>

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

    // The reference context for DIB-kind surfaces: the descriptor's window (null: none).
    platform::Window* AcquireWindowDC() const;
    void ReleaseWindowDC(platform::Window* dc) const {}

    // What the window shows: the client-sized picture the presents are copied into
    // (null pixels before the first present).
    const platform::Dib& GetWindowPicture() const { return m_windowPicture; }

protected:
    // BitBlt with SRCCOPY: copies the source block's rectangle of size (w, h) at (x, y) to
    // the same place of the window picture, clipped against both, then shows the picture.
    EngineError BlitToWindow(const platform::Dib& source, int32_t x, int32_t y, int32_t w, int32_t h);
    EngineError BlitRectToWindow(const platform::Dib& source, const Rect* rect);
    void FreeWindowPicture();
    void ClearList();

    platform::Window* m_windowDc = nullptr;
    int32_t m_serial = 0;
    DrawingSurface* m_primary = nullptr;
    PixelFormat m_format = kPixelFormatNone;
    int32_t m_used = 0;
    int32_t m_capacity = 0;
    Surface** m_list = nullptr;
    PresenterDesc m_desc{0, 0, 0, 0, 0, 0, nullptr};
    platform::Dib m_windowPicture;
};
