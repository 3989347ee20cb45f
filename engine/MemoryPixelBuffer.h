#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/EngineError.h"

// Heap pixel storage (zero-filled).
class MemoryPixelBuffer {
public:
    MemoryPixelBuffer() = default;
    virtual ~MemoryPixelBuffer();
    MemoryPixelBuffer(const MemoryPixelBuffer&) = delete;
    MemoryPixelBuffer& operator=(const MemoryPixelBuffer&) = delete;

    // 4 for a format outside 1 to 6 or a failed allocation, 2 for a side below 1.
    // Earlier pixels are freed first. Without `clear` a kept block keeps its old bytes.
    EngineError Allocate(int32_t format, int32_t width, int32_t height, bool clear = true);
    void Free();
    void* GetPixels() const { return m_pixels; }

private:
    void* m_pixels = nullptr;
    size_t m_bytes = 0;
};
