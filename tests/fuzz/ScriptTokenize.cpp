// Cuts arbitrary bytes into script tokens and numbers: every call ends, the position
// only moves forward, and no read leaves the buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ScriptTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ScriptTextReader r;
    r.SetBufferSize(int32_t(size));
    if (size)
        std::memcpy(r.GetBuffer(), data, size);
    r.Seek(0);
    std::vector<char> token(1001);
    int turn = 0;
    while (r.GetBuffer() && r.GetBufferPosition() < r.GetBufferSize()) {
        int32_t before = r.GetBufferPosition();
        switch (turn++ % 4) {
        case 0: r.NextTokenBounded(token.data(), 1000); break;
        case 1: r.ReadInt(token.data(), 51); break;
        case 2: r.ReadFloat(token.data(), 51); break;
        default: r.ReadHexDword(token.data(), 51); break;
        }
        if (r.GetBufferPosition() <= before)
            __builtin_trap();  // every read moves on, so no caller loops for ever
    }
    return 0;
}
