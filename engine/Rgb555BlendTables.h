#pragma once

#include <cstdint>

// The six byte tables of the 16-bit family's per-channel arithmetic, in one block.
// 32x32x32 tables are indexed d*1024 + s*32 + m (or a); 32x32 tables p*32 + c.
inline constexpr int32_t kRgb555BlendMultiplyMasked = 0;
inline constexpr int32_t kRgb555BlendScreen = kRgb555BlendMultiplyMasked + 32768;
inline constexpr int32_t kRgb555BlendAlpha = kRgb555BlendScreen + 1024;
inline constexpr int32_t kRgb555BlendMultiply = kRgb555BlendAlpha + 32768;
inline constexpr int32_t kRgb555BlendAdd = kRgb555BlendMultiply + 1024;
inline constexpr int32_t kRgb555BlendSubtract = kRgb555BlendAdd + 1024;
inline constexpr int32_t kRgb555BlendTablesSize = kRgb555BlendSubtract + 1024;

extern unsigned char g_Rgb555BlendTables[kRgb555BlendTablesSize];

// Fills the tables; the first 16-bit drawing surface calls it once.
void BuildRgb555BlendTables();
// How many times the tables were filled since the program started.
int32_t Rgb555BlendTableBuilds();
