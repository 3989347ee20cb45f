#pragma once

#include <cstdint>

#include "engine/ImageCodec.h"

// Uncompressed 16-bit (RGB555) and 24-bit BMPs with bottom-up rows of exactly width x 2 or
// width x 3 bytes (no fill to 4-byte multiples). Writes 24-bit BMPs in the same layout.
class BmpCodec : public ImageCodec {
public:
    static constexpr int32_t kHeaderSize = 54;

    EngineError DecodeToPixels(void* pixels, int32_t format, int32_t pitch, int32_t height,
                               MemoryFile* file) override;
    EngineError DecodeFileToPixels(void* pixels, int32_t format, int32_t pitch, int32_t height,
                                   const char* name) override;
    EngineError LoadStream(Surface* surface, MemoryFile* file) override;
    EngineError LoadFile(Surface* surface, const char* name) override;
    EngineError SaveStream(MemoryFile* file, Surface* surface) override;
    EngineError SaveFile(Surface* surface, const char* name) override;
    EngineError ReadSizeFromStream(int32_t* width, int32_t* height, MemoryFile* file) override;
    EngineError ReadSizeFromFile(int32_t* width, int32_t* height, const char* name) override;

    // Source rows are bottom-up, sourceWidth pixels each; target rows top-down, targetPitch
    // pixels apart. Copies min(targetPitch, sourceWidth) x min(targetHeight, sourceHeight).
    EngineError ConvertRows(int32_t format, void* target, int32_t targetPitch, int32_t targetHeight,
                            int32_t sourceBits, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight);
    EngineError Copy555(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                        int32_t sourceWidth, int32_t sourceHeight);
    EngineError Convert555To565(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                                int32_t sourceWidth, int32_t sourceHeight);
    EngineError Convert555To32(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                               int32_t sourceWidth, int32_t sourceHeight);
    EngineError Convert24To555(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                               int32_t sourceWidth, int32_t sourceHeight);
    EngineError Convert24To565(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                               int32_t sourceWidth, int32_t sourceHeight);
    EngineError Convert24To32(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                              int32_t sourceWidth, int32_t sourceHeight);

protected:
    // Ordered dithering of blue, green, red source bytes to RGB555 or RGB565.
    EngineError DitherRows(bool to565, void* target, int32_t targetPitch, int32_t targetHeight,
                           const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t sourceBytesPerPixel, bool bottomUp);

private:
    // Reads the 54 header bytes at offset; checks the data fits. Fills width, height, bits
    // and the pixel data pointer.
    EngineError ParseHeader(MemoryFile* file, bool checkData, int32_t* width, int32_t* height, int32_t* bits,
                            const uint8_t** data);
};
