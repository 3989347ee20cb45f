/*
 * Holds two global switches, both on at start, that enable the raster fast paths and permit AVX2.
 */
#include "engine/raster/FastPaths.h"

namespace raster {

namespace {
bool g_fastPaths = true;
bool g_avx2Allowed = true;
} // namespace

bool FastPaths() { return g_fastPaths; }

void SetFastPaths(bool on) { g_fastPaths = on; }

void SetAvx2(bool allowed) { g_avx2Allowed = allowed; }

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // The permission is read on each call, so SetAvx2 still works after detection.
    return avx2 && g_avx2Allowed;
#else
    return false;
#endif
}

} // namespace raster
