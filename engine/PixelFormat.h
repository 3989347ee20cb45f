#pragma once

#include <cstdint>

#include "engine/EngineError.h"

// Pixel format codes; surfaces are only created with Rgb555 (16-bit family) or Xrgb8888
// (32-bit family), the other codes are presenter formats and conversion targets.
enum PixelFormat : int32_t {
    kPixelFormatNone = 0,
    kPixelFormat8 = 1,
    kPixelFormatRgb555 = 2,
    kPixelFormatRgb565 = 3,
    kPixelFormatBgr24 = 4,
    kPixelFormatXrgb8888 = 5,
    kPixelFormatXrgb8888Alt = 6, // handled exactly like 5
};

struct PixelFormatInfo {
    int32_t code;
    int32_t bytesPerPixel;
    int32_t dibBitsPerPixel;
};

inline constexpr PixelFormatInfo kPixelFormatTable[] = {
    {kPixelFormat8, 1, 8},
    {kPixelFormatRgb555, 2, 16},
    {kPixelFormatRgb565, 2, 16},
    {kPixelFormatBgr24, 3, 24},
    {kPixelFormatXrgb8888, 4, 32},
    {kPixelFormatXrgb8888Alt, 4, 32},
};

// Null for a code outside 1 to 6.
inline constexpr const PixelFormatInfo* FindPixelFormat(int32_t code) {
    for (const PixelFormatInfo& info : kPixelFormatTable)
        if (info.code == code) return &info;
    return nullptr;
}

// Pixel blocks come from image headers, so sizes are bounded before anything is allocated.
inline constexpr int32_t kMaxSurfaceSide = 16384;
inline constexpr int64_t kMaxSurfacePixels = int64_t(1) << 26;

// 0 when width x height may be allocated; 2 for a side below 1, 4 for a block too large.
inline constexpr EngineError CheckPixelBlockSize(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return kEngineErrorArgument;
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return kEngineErrorMemory;
    if (int64_t(width) * height > kMaxSurfacePixels) return kEngineErrorMemory;
    return kEngineOk;
}
