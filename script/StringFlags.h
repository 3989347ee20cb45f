#pragma once
#include <cstdint>

// The 121 string flags of a game: at most 100 bytes of text and a NUL each.
inline constexpr int kStringFlagCount = 121;
inline constexpr int kStringFlagSize = 101;
using StringFlags = char[kStringFlagCount][kStringFlagSize];
