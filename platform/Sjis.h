#pragma once

// Shift-JIS (code page 932) text: the lead-byte rule, the case-insensitive compare the
// game's name look-ups use, and conversion to and from UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A lead byte of a double-byte character: 0x81-0x9F or 0xE0-0xFF.
constexpr bool IsSjisLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// The place of the last "\" of a Shift-JIS path, or npos: a 0x5C trail byte of a
// double-byte character is no separator.
constexpr std::size_t LastSeparator(std::string_view path) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSjisLeadByte(uint8_t(path[i])) && i + 1 < path.size()) {
            ++i;  // its trail byte is part of the character
            continue;
        }
        if (path[i] == '\\') last = i;
    }
    return last;
}

// Negative, 0 or positive, as the system's case-insensitive compare of two Shift-JIS
// strings: ASCII letters are folded only outside double-byte characters, so the
// trail byte of a pair is never folded (ア 83 41 and ヂ 83 61 differ). Null reads as "".
int CompareNoCase(const char* a, const char* b);
int CompareNoCase(std::string_view a, std::string_view b);
// The key under which CompareNoCase finds two texts equal: ASCII letters lowered outside
// double-byte characters. Equal keys exactly when CompareNoCase gives 0.
std::string FoldNoCase(std::string_view text);

// Conversions through code page 932 (0x5C stays a backslash). Bytes that cannot be
// converted become "?".
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

// The Shift-JIS form of a UTF-8 text written in the source, converted once and kept for
// the life of the program: Sjis("メモリ確保に失敗しました") is the system's own message.
const char* Sjis(std::string_view utf8);

} // namespace platform
