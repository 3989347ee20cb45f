#pragma once

#include <cstdint>

#include "engine/EngineError.h"

#include "platform/Window.h"

// A top-down pixel block with a permanent drawing context bound to it, as a DIB section
// selected into a memory device context. Blocks start zero-filled.
class DibPixelBuffer {
public:
    DibPixelBuffer() = default;
    virtual ~DibPixelBuffer();
    DibPixelBuffer(const DibPixelBuffer&) = delete;
    DibPixelBuffer& operator=(const DibPixelBuffer&) = delete;

    // reference: the window the context is made compatible with (null: 23).
    // 4 for a format outside 1 to 6; 24 when the block cannot be made (2 for a side below 1).
    // Any earlier block is released first.
    EngineError Create(platform::WindowHandle reference, int32_t format, int32_t width, int32_t height);
    EngineError Destroy();
    void* GetBitsPointer() const { return m_bits; }
    platform::Dib* GetContext() const { return m_dc; }

private:
    platform::Dib* m_dc = nullptr;
    void* m_bits = nullptr;
};
