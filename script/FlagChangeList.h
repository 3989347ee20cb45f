#pragma once
#include <cstdint>

// Local flag indexes of 100 or more set by FlagSet; never more than 800 entries.
inline constexpr int kFlagChangeListSize = 800;
struct FlagChangeList {
    int32_t indexes[kFlagChangeListSize];
    int32_t count;
};
static_assert(sizeof(FlagChangeList) == 3204);
