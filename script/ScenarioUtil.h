#pragma once
// Small helpers the scenario's command files share.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Sjis.h"

namespace scenario_util {

// Copies src into a field of `field` bytes, cut before a character that would not
// fit whole, always terminated. src may overlap dst.
inline void CopyField(char* dst, size_t field, const char* src)
{
    size_t n = 0, room = field - 1;
    while (src[n] && n < room) {
        size_t w = platform::IsSjisLeadByte(uint8_t(src[n])) && src[n + 1] ? 2 : 1;
        if (n + w > room)
            break;
        n += w;
    }
    std::memmove(dst, src, n);
    dst[n] = 0;
}

}  // namespace scenario_util
