#include "engine/MemoryPixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/PixelFormat.h"

namespace {

// Screen-sized blocks freed lately, kept for the next surface of the same size: a
// transition's work and temporary surfaces come and go every run, and a fresh block
// costs a page fault on every page at its first write, a kept one only its zero fill.
struct SpareBlocks {
    static constexpr size_t kKept = 4;
    static constexpr size_t kSmallest = 256 * 1024;
    std::mutex lock;
    void* blocks[kKept] = {};
    size_t sizes[kKept] = {};

    void* Take(size_t bytes) {
        if (bytes < kSmallest) return nullptr;
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < kKept; ++i)
            if (blocks[i] && sizes[i] == bytes) {
                void* p = blocks[i];
                blocks[i] = nullptr;
                return p;
            }
        return nullptr;
    }
    // false when the block is not kept (the caller frees it).
    bool Keep(void* p, size_t bytes) {
        if (bytes < kSmallest) return false;
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < kKept; ++i)
            if (!blocks[i]) {
                blocks[i] = p;
                sizes[i] = bytes;
                return true;
            }
        return false;
    }
};

SpareBlocks& Spares() {
    static SpareBlocks* spares = new SpareBlocks;  // kept to the end: surfaces of globals free late
    return *spares;
}

} // namespace

MemoryPixelBuffer::~MemoryPixelBuffer() { Free(); }

EngineError MemoryPixelBuffer::Allocate(int32_t format, int32_t width, int32_t height, bool clear) {
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info) return kEngineErrorMemory;
    Free();
    if (EngineError e = CheckPixelBlockSize(width, height)) return e;
    const size_t bytes = size_t(width) * size_t(height) * size_t(info->bytesPerPixel);
    if (void* kept = Spares().Take(bytes)) {
        if (clear) std::memset(kept, 0, bytes);
        m_pixels = kept;
    } else {
        m_pixels = std::calloc(size_t(width) * size_t(height), size_t(info->bytesPerPixel));
    }
    m_bytes = m_pixels ? bytes : 0;
    return m_pixels ? 0 : 4;
}

void MemoryPixelBuffer::Free() {
    if (m_pixels && !Spares().Keep(m_pixels, m_bytes)) std::free(m_pixels);
    m_pixels = nullptr;
    m_bytes = 0;
}
