#pragma once

#include <cstdint>

namespace platform {

enum class DibFamily : int32_t {
    Rgb555 = 0,   // 16-bit words, bit 15 ignored
    Xrgb8888 = 1, // 32-bit words 0x00RRGGBB, top byte ignored
};

// The drawing context of a DIB-kind surface: it stays bound to the surface's pixels for
// the surface's storage lifetime. Text drawing and presenting read and write through it.
struct Dib {
    void* pixels = nullptr;
    int32_t width = 0;  // pixels per row that the block holds (the surface's pitch)
    int32_t height = 0;
    int32_t pitch = 0;  // bytes from one row to the next
    DibFamily family = DibFamily::Xrgb8888;
};

} // namespace platform
