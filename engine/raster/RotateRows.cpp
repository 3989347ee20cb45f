#include "engine/raster/RotateRows.h"

#include <algorithm>
#include <cstring>

namespace raster {

namespace {


// The first j in [0, n) where a monotone false-then-true pred holds, else n.
template <class Pred>
int64_t FirstTrue(int64_t n, Pred pred) {
    int64_t lo = 0, hi = n;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The columns where -1 < f(j) < limit. f is monotone in j (a rounded linear term plus a
// constant), so they form one run, found by bisection with the very values f gives.
template <class F>
void InsideRun(int64_t n, double limit, F f, int64_t* first, int64_t* end) {
    if (n == 0 || f(0) <= f(n - 1)) {
        *first = FirstTrue(n, [&](int64_t j) { return f(j) > -1.0; });
        *end = FirstTrue(n, [&](int64_t j) { return !(f(j) < limit); });
    } else {
        *first = FirstTrue(n, [&](int64_t j) { return f(j) < limit; });
        *end = FirstTrue(n, [&](int64_t j) { return !(f(j) > -1.0); });
    }
}

template <class P>
inline void Row(const double* colX, const double* colY, int64_t n, double rowX, double rowY, double w, double h,
                const P* src, int64_t pitch, P* out) {
    auto fx = [&](int64_t j) { return colX[j] - rowX; };
    auto fy = [&](int64_t j) { return colY[j] + rowY; };
    int64_t x0, x1, y0, y1;
    InsideRun(n, w, fx, &x0, &x1);
    InsideRun(n, h, fy, &y0, &y1);
    const int64_t first = std::max(x0, y0), end = std::min(x1, y1);
    // Inside the run both lie in (-1, size), so the truncations are in range.
    for (int64_t j = first; j < end; ++j) {
        const int32_t ix = int32_t(colX[j] - rowX), iy = int32_t(colY[j] + rowY);
        out[j] = src[int64_t(iy) * pitch + ix];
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
