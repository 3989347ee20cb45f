#pragma once

#include <cstdint>

#include "engine/BmpCodec.h"

// ".cwp" pictures: an 8-bit RGBA PNG with its fixed framing cut away behind "CWDP".
// The PNG's R, G, B, A samples are a 32-bit pixel's memory bytes (blue, green, red, top).
// Data that does not start with "CWDP" is read as a BMP.
class CwpCodec : public BmpCodec {
public:
    static constexpr int32_t kMinimumSize = 26;
    static constexpr int32_t kFramingBytes = 27; // PNG size minus ".cwp" size

    EngineError LoadStream(Surface* surface, MemoryFile* file) override;
    EngineError SaveStream(MemoryFile* file, Surface* surface) override { return SavePngStream(file, surface); }
    EngineError SaveFile(Surface* surface, const char* name) override;
    // A PNG of the surface (32-bit surfaces only); its length is the file's position after.
    EngineError SavePngStream(MemoryFile* file, Surface* surface);

    // Top-down 4-byte sources (blue, green, red, ignored), ordered dithering.
    EngineError Convert32To555(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                               int32_t sourceWidth, int32_t sourceHeight);
    EngineError Convert32To565(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                               int32_t sourceWidth, int32_t sourceHeight);

    // The container: a ".cwp" of n bytes to its PNG of n + 27 bytes and back.
    // The outputs are allocated with malloc; null on failure (4 for cwp too short, 32 for
    // a PNG whose chunks are not IHDR, IDAT..., IEND).
    static EngineError CwpToPng(const uint8_t* cwp, int64_t size, uint8_t** png, int64_t* pngSize);
    static EngineError PngToCwp(const uint8_t* png, int64_t size, uint8_t** cwp, int64_t* cwpSize);
};
