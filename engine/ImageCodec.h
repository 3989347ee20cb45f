#pragma once

#include <cstdint>

#include "engine/EngineError.h"

class MemoryFile;
class Surface;

// Ordered dithering of 8-bit channels to 5 and 6 bits. A channel is raised at (x, y) when
// its remainder e is at least the threshold for that position (9: never).
struct DitherPosition {
    int32_t x; // x mod 2
    int32_t y; // (y + (x AND 2)) mod 4 for 5 bits, y mod 2 for 6 bits
};
// The order in which positions are raised as e grows: the first e - 1 are raised.
inline constexpr DitherPosition kDither5Order[] = {{0, 0}, {0, 2}, {1, 1}, {1, 3}, {0, 1}, {0, 3}, {1, 0}};
inline constexpr DitherPosition kDither6Order[] = {{0, 0}, {1, 1}, {0, 1}};
inline constexpr int32_t kDitherNever = 9;

// Threshold of e at target pixel (x mod 4, y mod 4) for 5 bits.
constexpr int32_t Dither5Threshold(int32_t x, int32_t y) {
    const int32_t px = x & 1, py = (y + (x & 2)) & 3;
    for (int32_t k = 0; k < int32_t(sizeof(kDither5Order) / sizeof(kDither5Order[0])); ++k)
        if (kDither5Order[k].x == px && kDither5Order[k].y == py) return k + 2;
    return kDitherNever;
}
constexpr int32_t Dither6Threshold(int32_t x, int32_t y) {
    const int32_t px = x & 1, py = y & 1;
    for (int32_t k = 0; k < int32_t(sizeof(kDither6Order) / sizeof(kDither6Order[0])); ++k)
        if (kDither6Order[k].x == px && kDither6Order[k].y == py) return k + 2;
    return kDitherNever;
}

// Base of the image codecs, with conversion tables built on first use.
class ImageCodec {
public:
    ImageCodec() = default;
    virtual ~ImageCodec();
    ImageCodec(const ImageCodec&) = delete;
    ImageCodec& operator=(const ImageCodec&) = delete;

    virtual EngineError DecodeToPixels(void* pixels, int32_t format, int32_t pitch, int32_t height,
                                       MemoryFile* file) = 0;
    virtual EngineError DecodeFileToPixels(void* pixels, int32_t format, int32_t pitch, int32_t height,
                                           const char* name) = 0;
    virtual EngineError LoadStream(Surface* surface, MemoryFile* file) = 0;
    virtual EngineError LoadFile(Surface* surface, const char* name) = 0;
    virtual EngineError SaveStream(MemoryFile* file, Surface* surface) = 0;
    virtual EngineError SaveFile(Surface* surface, const char* name) = 0;
    virtual EngineError ReadSizeFromStream(int32_t* width, int32_t* height, MemoryFile* file) = 0;
    virtual EngineError ReadSizeFromFile(int32_t* width, int32_t* height, const char* name) = 0;
    // width x height RGB555 values (low 15 bits used) to 0x00RRGGBB, or 0xFFRRGGBB.
    virtual EngineError Rgb555To32(uint32_t* target, const uint16_t* source, int32_t width, int32_t height);
    virtual EngineError Rgb555ToArgb(uint32_t* target, const uint16_t* source, int32_t width, int32_t height);

    // Null when the table cannot be built.
    const uint32_t* Rgb555Table();
    const uint32_t* Rgb555AlphaTable();
    const uint16_t* Level5Table();
    const uint16_t* Fine5Table();
    const uint16_t* Level6Table();
    const uint16_t* Fine6Table();

private:
    bool Build5BitTables();
    bool Build6BitTables();

    uint32_t* m_rgb555To32 = nullptr;
    uint32_t* m_rgb555ToArgb = nullptr;
    uint16_t* m_level5 = nullptr;
    uint16_t* m_level6 = nullptr;
    uint16_t* m_fine5 = nullptr;
    uint16_t* m_fine6 = nullptr;
};
