// Unscrambles arbitrary bytes, as the settings, save and compiled-script loaders do.
#include <cstdint>
#include <cstring>

#include "engine/StreamScrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    MemoryFile in;
    in.SetBufferSize(int32_t(size));
    if (size) std::memcpy(in.GetBuffer(), data, size);
    MemoryFile out;
    StreamScrambler scrambler;
    if (scrambler.DecodeFile(&in, &out) == 0) {
        // Encoding the plain bytes again with the block's own key gives the block back.
        if (size < 20) __builtin_trap();
        uint8_t key[16];
        std::memcpy(key, data + 4, 16);
        MemoryFile again;
        again.SetBufferSize(int32_t(size));
        int32_t n = 0;
        if (scrambler.EncodeWithKey(out.GetBuffer(), out.GetBufferSize(), again.GetBuffer(), int32_t(size), &n, key) != 0 ||
            std::memcmp(again.GetBuffer(), data, size) != 0)
            __builtin_trap();
    }
    return 0;
}
