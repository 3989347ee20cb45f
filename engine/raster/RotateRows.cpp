#include "engine/raster/RotateRows.h"

#include <algorithm>
#include <cstring>

#include "engine/raster/FastPaths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// Source indexes of eight pixels of the inside run: truncated, then row times pitch plus
// column in 32 bits (the source has fewer than 2^31 pixels).
__attribute__((target("avx2"))) inline __m256i RunIndexes(const double* colX, const double* colY, int64_t j,
                                                          __m256d rx, __m256d ry, __m256i pitch) {
    const __m128i x0 = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_loadu_pd(colX + j), rx));
    const __m128i x1 = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_loadu_pd(colX + j + 4), rx));
    const __m128i y0 = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(colY + j), ry));
    const __m128i y1 = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(colY + j + 4), ry));
    const __m256i ix = _mm256_inserti128_si256(_mm256_castsi128_si256(x0), x1, 1);
    const __m256i iy = _mm256_inserti128_si256(_mm256_castsi128_si256(y0), y1, 1);
    return _mm256_add_epi32(_mm256_mullo_epi32(iy, pitch), ix);
}

__attribute__((target("avx2"))) int64_t GatherRun(const double* colX, const double* colY, int64_t first, int64_t end,
                                                  double rowX, double rowY, const uint32_t* src, int64_t pitch,
                                                  uint32_t* out, int64_t) {
    const __m256d rx = _mm256_set1_pd(rowX), ry = _mm256_set1_pd(rowY);
    const __m256i p = _mm256_set1_epi32(int32_t(pitch));
    int64_t j = first;
    for (; j + 8 <= end; j += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), RunIndexes(colX, colY, j, rx, ry, p), 4));
    return j;
}

// 16-bit pixels gathered as the 32-bit words they begin, low halves kept. The last pixel
// of the source has no word after it, so a group that reads it stops the run here.
__attribute__((target("avx2"))) int64_t GatherRun(const double* colX, const double* colY, int64_t first, int64_t end,
                                                  double rowX, double rowY, const uint16_t* src, int64_t pitch,
                                                  uint16_t* out, int64_t pixels) {
    const __m256d rx = _mm256_set1_pd(rowX), ry = _mm256_set1_pd(rowY);
    const __m256i p = _mm256_set1_epi32(int32_t(pitch)), last = _mm256_set1_epi32(int32_t(pixels - 1));
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    int64_t j = first;
    for (; j + 8 <= end; j += 8) {
        const __m256i at = RunIndexes(colX, colY, j, rx, ry, p);
        if (!_mm256_testz_si256(_mm256_cmpeq_epi32(at, last), _mm256_cmpeq_epi32(at, last))) break;
        const __m256i words = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(src), at, 2), low);
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), packed);
    }
    return j;
}
#endif

template <class P>
inline int64_t FastRun(const double* colX, const double* colY, int64_t first, int64_t end, double rowX, double rowY,
                       const P* src, int64_t pitch, P* out, int64_t pixels) {
#if defined(__x86_64__)
    if (pixels < (int64_t(1) << 31) && HasAvx2())
        return GatherRun(colX, colY, first, end, rowX, rowY, src, pitch, out, pixels);
#endif
    return first;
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
    for (int64_t j = end > first ? FastRun(colX, colY, first, end, rowX, rowY, src, pitch, out, int64_t(h) * pitch)
                                 : end;
         j < end; ++j) {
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
