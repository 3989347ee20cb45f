#pragma once

#include <cstdint>

#include "engine/EngineError.h"
#include "engine/PixelFormat.h"

namespace platform {
struct Dib;
}
class Presenter;

// A rectangle of pixels owned by a presenter. Constructed only by a presenter's factory;
// it must be registered (serial set) before Create gives it storage.
class Surface {
public:
    static constexpr uint32_t kFlagHeap = 0x0001;
    static constexpr uint32_t kFlagDeviceContext = 0x0002;
    static constexpr uint32_t kFlagDib = 0x1000;
    static constexpr uint32_t kFlagsMemory = kFlagHeap;
    static constexpr uint32_t kFlagsDib = kFlagDib | kFlagDeviceContext;
    static constexpr uint32_t kFlagBit24 = 0x01000000;

    Surface(Presenter* owner, PixelFormat format);
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Records the size; the storage classes allocate first.
    virtual EngineError Create(int32_t width, int32_t height);
    // Create for a surface the caller overwrites whole before reading it: heap pixels
    // may keep what an earlier surface left. Others clear as Create does.
    virtual EngineError CreateForOverwrite(int32_t width, int32_t height) { return Create(width, height); }
    // Clears format, flags, size, pitch and last error. Always 0.
    virtual EngineError Destroy();
    // The first pixel, or null with the last error set.
    virtual void* LockPixels() = 0;
    virtual EngineError UnlockPixels();
    virtual platform::Dib* GetDC();
    virtual EngineError ReleaseDC();
    virtual int32_t GetByteSize() const = 0;
    virtual int32_t GetColourDepth() const = 0;
    virtual void ClearFlagBit24();

    int32_t GetOwnerSerial() const { return m_ownerSerial; }
    void SetOwnerSerial(int32_t serial) { m_ownerSerial = serial; }
    Presenter* GetOwner() const { return m_owner; }
    PixelFormat GetFormat() const { return m_format; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetPitch() const { return m_pitch; }
    int32_t GetHeight() const { return m_height; }
    EngineError GetLastError() const { return m_lastError; }

protected:
    void* FailLock(EngineError code) {
        m_lastError = code;
        return nullptr;
    }

    int32_t m_ownerSerial = -1;
    Presenter* m_owner = nullptr;
    PixelFormat m_format = kPixelFormatNone;
    uint32_t m_flags = 0;
    int32_t m_width = 0;
    int32_t m_pitch = 0;
    int32_t m_height = 0;
    EngineError m_lastError = 0;
};
