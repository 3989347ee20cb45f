// Feeds arbitrary bytes to the .cwp reader (the BMP reader without the magic) into
// both pixel families; inputs starting with "CWDP" reach libpng through the rebuilt PNG.
#include <cstdint>

#include "engine/CwpCodec.h"
#include "ImageFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    MemoryFile file;
    CwpCodec codec;
    DecodeIntoBothFamilies(codec, file, data, size);
    return 0;
}
