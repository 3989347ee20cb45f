#include "engine/MemoryPixelBuffer.h"

#include <cstdlib>

#include "engine/PixelFormat.h"

MemoryPixelBuffer::~MemoryPixelBuffer() { Free(); }

EngineError MemoryPixelBuffer::Allocate(int32_t format, int32_t width, int32_t height) {
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info) return kEngineErrorMemory;
    Free();
    if (EngineError e = CheckPixelBlockSize(width, height)) return e;
    m_pixels = std::calloc(size_t(width) * size_t(height), size_t(info->bytesPerPixel));
    return m_pixels ? 0 : 4;
}

void MemoryPixelBuffer::Free() {
    std::free(m_pixels);
    m_pixels = nullptr;
}
