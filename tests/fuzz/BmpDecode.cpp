// Feeds arbitrary bytes to the BMP reader, into both pixel families and into a caller's
// pixel buffer.
#include <cstdint>

#include "engine/BmpCodec.h"
#include "ImageFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    MemoryFile file;
    BmpCodec codec;
    DecodeIntoBothFamilies(codec, file, data, size);
    uint32_t pixels[16 * 16];
    const int32_t format = size ? 1 + data[0] % 6 : 5;
    codec.DecodeToPixels(pixels, format, 16, 8, &file);
    int32_t w = 0, h = 0;
    file.Seek(0);
    codec.ReadSizeFromStream(&w, &h, &file);
    return 0;
}
