#pragma once
#include <cstdint>

// The 800 local flags of a game, kept in each SaveRecord.
inline constexpr int kLocalFlagCount = 800;
using LocalFlags = int32_t[kLocalFlagCount];
