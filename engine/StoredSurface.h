/*
 * Joins a surface base, which records geometry and flags, with a pixel store, either a heap block
 * or a DIB. Creation runs in a fixed order: check that the surface is registered, obtain storage,
 * then record size, flags, format and pitch, so geometry is set only once pixels exist. Destroy
 * releases the storage before it clears the record. Locking hands out the store's pointer, or
 * records an error when there is none.
 */
#pragma once

#include "engine/DibPixelBuffer.h"
#include "engine/MemoryPixelBuffer.h"
#include "engine/Presenter.h"
#include "engine/Surface.h"

// The storage half of the concrete surface classes: Base is Surface or a drawing family,
// kFormat the family's pixel format (2 or 5).

inline constexpr int32_t FamilyColourDepth(PixelFormat format) { return format == kPixelFormatRgb555 ? 15 : 24; }
// Depth and storage differ: a format other than RGB555 reports 24 colour bits but takes 4 bytes a
// pixel, so sizes must come from here and not from the depth.
inline constexpr int32_t FamilyBytesPerPixel(PixelFormat format) { return format == kPixelFormatRgb555 ? 2 : 4; }

// Rows are packed without padding: the pitch equals the width.
template <class Base, PixelFormat kFormat>
class HeapStoredSurface : public Base, public MemoryPixelBuffer {
public:
    explicit HeapStoredSurface(Presenter* owner) : Base(owner, kFormat) {}
    ~HeapStoredSurface() override = default;

    EngineError Create(int32_t width, int32_t height) override { return CreatePixels(width, height, true); }
    EngineError CreateForOverwrite(int32_t width, int32_t height) override { return CreatePixels(width, height, false); }
    EngineError Destroy() override {
        Free();
        return Surface::Destroy();
    }
    void* LockPixels() override {
        void* p = GetPixels();
        return p ? p : this->FailLock(kEngineErrorNoPixels);
    }
    // The pitch counts pixels, not bytes: 100 by 50 in RGB555 gives 100 * 50 * 2 = 10000.
    int32_t GetByteSize() const override { return this->m_pitch * this->m_height * FamilyBytesPerPixel(kFormat); }
    int32_t GetColourDepth() const override { return FamilyColourDepth(kFormat); }

private:
    EngineError CreatePixels(int32_t width, int32_t height, bool clear) {
        // The serial stays -1 until the surface is registered, and no storage is given before
        // that.
        if (this->m_ownerSerial == -1) return kEngineErrorNotInitialised;
        EngineError e = Allocate(kFormat, width, height, clear);
        if (e) {
            // No stale geometry is left around a surface without storage.
            Surface::Destroy();
            return e;
        }
        // The qualified name matters: a plain Create would dispatch to the override above and come
        // back here without end.
        Surface::Create(width, height);
        this->m_flags = Surface::kFlagsMemory;
        this->m_format = kFormat;
        this->m_pitch = width;
        return 0;
    }
};

template <class Base, PixelFormat kFormat>
class DibStoredSurface : public Base, public DibPixelBuffer {
public:
    explicit DibStoredSurface(Presenter* owner) : Base(owner, kFormat) {}
    ~DibStoredSurface() override = default;

    EngineError Create(int32_t width, int32_t height) override {
        if (this->m_ownerSerial == -1) return kEngineErrorNotInitialised;
        // Any earlier block goes first, so re-creating never leaks.
        Destroy();
        platform::WindowHandle reference = this->m_owner ? this->m_owner->AcquireWindowDC() : 0;
        if (!reference) return kEngineErrorWindowDc;
        // Rows padded to 8 pixels start on 16- or 32-byte boundaries.
        const int32_t pitch = width > 0 && width <= kMaxSurfaceSide ? (width + 7) & ~7 : width;
        // The block is made pitch pixels wide while the surface keeps its own width: 101 gives
        // (101 + 7) & ~7 = 104. A width out of range is passed on unrounded, so the addition
        // cannot overflow.
        EngineError e = DibPixelBuffer::Create(reference, kFormat, pitch, height);
        // The window DC serves only as a reference for the creation, and is given back before the
        // result is tested so that a failure releases it too.
        this->m_owner->ReleaseWindowDC(reference);
        if (e) return e;
        Surface::Create(width, height);
        this->m_flags = Surface::kFlagsDib;
        this->m_format = kFormat;
        this->m_pitch = pitch;
        return 0;
    }
    EngineError Destroy() override {
        DibPixelBuffer::Destroy();
        return Surface::Destroy();
    }
    void* LockPixels() override {
        void* p = GetBitsPointer();
        return p ? p : this->FailLock(kEngineErrorNoPixels);
    }
    platform::Dib* GetDC() override { return GetContext(); }
    int32_t GetByteSize() const override { return this->m_pitch * this->m_height * FamilyBytesPerPixel(kFormat); }
    int32_t GetColourDepth() const override { return FamilyColourDepth(kFormat); }
};
