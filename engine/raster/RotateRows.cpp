#include "engine/raster/RotateRows.h"

#include <cstring>

namespace raster {

namespace {

typedef double V4d __attribute__((vector_size(32)));
typedef int32_t V4i __attribute__((vector_size(16)));
typedef int64_t V4l __attribute__((vector_size(32)));

template <class P>
inline void Row(const double* colX, const double* colY, int64_t n, double rowX, double rowY, double w, double h,
                const P* src, int64_t pitch, P* out) {
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) {
        V4d cx, cy;
        std::memcpy(&cx, colX + j, sizeof cx);
        std::memcpy(&cy, colY + j, sizeof cy);
        const V4d fx = cx - rowX, fy = cy + rowY;
        const V4l inside = (fx > -1.0) & (fx < w) & (fy > -1.0) & (fy < h);
        if (!(inside[0] | inside[1] | inside[2] | inside[3])) continue;
        // Lanes outside may hold any value; they are not read.
        const V4d cxSafe = inside ? fx : V4d{} , cySafe = inside ? fy : V4d{};
        const V4i ix = __builtin_convertvector(cxSafe, V4i), iy = __builtin_convertvector(cySafe, V4i);
        for (int k = 0; k < 4; ++k)
            if (inside[k]) out[j + k] = src[int64_t(iy[k]) * pitch + ix[k]];
    }
    for (; j < n; ++j) {
        const double fx = colX[j] - rowX, fy = colY[j] + rowY;
        if (fx > -1.0 && fx < w && fy > -1.0 && fy < h) out[j] = src[int64_t(fy) * pitch + int64_t(fx)];
    }
}

} // namespace

__attribute__((target_clones("avx2", "default"))) void RotateRow(const double* colX, const double* colY, int64_t n,
                                                                   double rowX, double rowY, double w, double h,
                                                                   const uint32_t* src, int64_t pitch, uint32_t* out) {
    Row(colX, colY, n, rowX, rowY, w, h, src, pitch, out);
}

__attribute__((target_clones("avx2", "default"))) void RotateRow(const double* colX, const double* colY, int64_t n,
                                                                   double rowX, double rowY, double w, double h,
                                                                   const uint16_t* src, int64_t pitch, uint16_t* out) {
    Row(colX, colY, n, rowX, rowY, w, h, src, pitch, out);
}

} // namespace raster
