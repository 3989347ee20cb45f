/*
 * Makes a zeroed pixel block and a platform::Dib that describes it. Create works on local
 * variables and sets both members only when everything has succeeded, so the two are either both
 * set or both null.
 */
#include "engine/DibPixelBuffer.h"

#include <cstdlib>
#include <new>

#include "engine/PixelFormat.h"
#include "platform/Dib.h"

DibPixelBuffer::~DibPixelBuffer() { Destroy(); }

EngineError DibPixelBuffer::Create(platform::WindowHandle reference, int32_t format, int32_t width,
                                   int32_t height) {
    // Re-creating without Destroy would leak the old block and context.
    Destroy();
    if (!reference) return kEngineErrorNoDc;
    const PixelFormatInfo* info = FindPixelFormat(format);
    if (!info) return kEngineErrorMemory;
    // An argument error is passed on; other size failures are reported as a DIB section failure.
    if (EngineError e = CheckPixelBlockSize(width, height)) return e == kEngineErrorArgument ? e : kEngineErrorDibSection;
    // Rows of the 1-, 2- and 3-byte formats are padded to 4 bytes as DIB rows are.
    const int64_t rowBytes = (int64_t(width) * info->dibBitsPerPixel + 31) / 32 * 4;
    void* bits = std::calloc(size_t(rowBytes) * size_t(height), 1);
    if (!bits) return kEngineErrorDibSection;
    platform::Dib* dc = new (std::nothrow) platform::Dib;
    if (!dc) {
        std::free(bits);
        return kEngineErrorNoDc;
    }
    dc->pixels = bits;
    dc->width = width;
    dc->height = height;
    dc->pitch = int32_t(rowBytes);
    // Only two families exist here: 2-byte formats count as Rgb555, all others as Xrgb8888.
    dc->family = info->bytesPerPixel == 2 ? platform::DibFamily::Rgb555 : platform::DibFamily::Xrgb8888;
    m_dc = dc;
    m_bits = bits;
    return 0;
}

EngineError DibPixelBuffer::Destroy() {
    // Testing m_dc covers both members, and clearing them makes a repeated call harmless.
    if (m_dc) {
        delete m_dc;
        std::free(m_bits);
        m_dc = nullptr;
        m_bits = nullptr;
    }
    return 0;
}
