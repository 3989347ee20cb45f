/*
 * Precomputes blends of 5-bit channel values, 0 to 31, so that drawing code can look a result up
 * by index; the table offsets partition one shared block, and each build refills all of it.
 */
#include "engine/Rgb555BlendTables.h"

unsigned char g_Rgb555BlendTables[kRgb555BlendTablesSize];

namespace {
int32_t g_builds = 0;
}

int32_t Rgb555BlendTableBuilds() { return g_builds; }

// Every division discards its remainder, each quotient before it is used further.
void BuildRgb555BlendTables() {
    ++g_builds;
    unsigned char* const multiplyMasked = g_Rgb555BlendTables + kRgb555BlendMultiplyMasked;
    unsigned char* const alpha = g_Rgb555BlendTables + kRgb555BlendAlpha;
    for (int d = 0; d < 32; ++d)
        for (int s = 0; s < 32; ++s)
            for (int m = 0; m < 32; ++m) {
                const int i = d * 1024 + s * 32 + m;
                // m moves the result from s * d / 31 at 0 to s at 31. For d 20, s 10, m 15: 4 + 6
                // * 16 / 31 = 7.
                multiplyMasked[i] = (unsigned char)(s * m / 31 + (s * d / 31) * (31 - m) / 31);
                // One division over the whole sum, so the same inputs give 470 / 31 = 15.
                alpha[i] = (unsigned char)((d * (31 - m) + s * m) / 31);
            }
    unsigned char* const screen = g_Rgb555BlendTables + kRgb555BlendScreen;
    unsigned char* const multiply = g_Rgb555BlendTables + kRgb555BlendMultiply;
    unsigned char* const add = g_Rgb555BlendTables + kRgb555BlendAdd;
    unsigned char* const subtract = g_Rgb555BlendTables + kRgb555BlendSubtract;
    for (int p = 0; p < 32; ++p)
        for (int c = 0; c < 32; ++c) {
            const int i = p * 32 + c;
            // The added part is at most 31 - p, so no clamp is needed.
            screen[i] = (unsigned char)(p + c * (31 - p) / 31);
            multiply[i] = (unsigned char)(p * c / 31);
            add[i] = (unsigned char)(p + c < 31 ? p + c : 31);
            subtract[i] = (unsigned char)(p > c ? p - c : 0);
        }
}
