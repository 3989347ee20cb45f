#pragma once
// Small helpers the compiler's routines share.
#include <cstdint>
#include <string>

#include "platform/Sjis.h"

namespace compiler_util {

// The decimal number at the start of s: leading blanks and a sign allowed, digits up
// to the first other character; wraps as 32-bit.
inline int32_t DecimalValue(const char* s)
{
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n' || *s == '\v' || *s == '\f')
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    uint32_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        v = v * 10 + uint32_t(*s - '0');
    return int32_t(negative ? 0u - v : v);
}

// ASCII letters folded outside double-byte characters.
inline std::string FoldName(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t c = uint8_t(out[i]);
        if (platform::IsSjisLeadByte(c)) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            out[i] = char(c + 32);
    }
    return out;
}

// At most n bytes of s, never ending inside a double-byte character.
inline std::string CutAtCharacter(const std::string& s, size_t n)
{
    size_t i = 0;
    while (i < s.size()) {
        size_t w = platform::IsSjisLeadByte(uint8_t(s[i])) && i + 1 < s.size() ? 2 : 1;
        if (i + w > n)
            break;
        i += w;
    }
    return s.substr(0, i);
}

inline bool EqualNoCase(const std::string& a, const char* b)
{
    return platform::CompareNoCase(a.c_str(), b) == 0;
}

}  // namespace compiler_util
