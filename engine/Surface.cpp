/*
 * Keeps the size, format and flags common to surfaces and gives default answers for those without
 * a device context.
 */
#include "engine/Surface.h"

Surface::Surface(Presenter* owner, PixelFormat format) : m_owner(owner), m_format(format) {}

Surface::~Surface() = default;

EngineError Surface::Create(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    return 0;
}

EngineError Surface::Destroy() {
    // The owner and its serial are kept, so a registered surface can be created again.
    m_format = kPixelFormatNone;
    m_flags = 0;
    m_width = 0;
    m_pitch = 0;
    m_height = 0;
    m_lastError = 0;
    return 0;
}

EngineError Surface::UnlockPixels() { return 0; }

platform::Dib* Surface::GetDC() { return nullptr; }

EngineError Surface::ReleaseDC() { return 0; }

void Surface::ClearFlagBit24() { m_flags &= ~kFlagBit24; }
