#pragma once
// The speakers the voice filter of the settings knows (UTF-8 here; compared as their
// Shift-JIS form). The configuration screen's two speaker options act on this list.
#include <array>

inline constexpr std::array<const char*, 14> kFilteredSpeakerNames = {
    "美咲", "遥", "千尋", "奏", "楓", "雫", "澪",
    "結衣", "真琴", "葵", "渚", "梢", "透", "紗希",
};
