/*
 * Gives raster tests a surface whose memory they can inspect pixel by pixel. The template derives
 * from a real drawing surface class, fills in the base geometry itself and overrides the lock, so
 * the inherited operations work on a vector owned by the test. A test paints pixels, runs an
 * operation, then reads the pixels back or asks whether the canaries survived. Two small helpers
 * pack channel values into pixels for expected results.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawingSurface16.h"
#include "engine/DrawingSurface32.h"

// A drawing surface over a block that has canary pixels before the first row, after the
// last and in the row padding (pitch > width), so any write outside the surface shows.
// It also counts locks and unlocks, and can be told to fail its lock.
template <class Family, class P>
class GuardedSurface final : public Family {
public:
    using Pixel = P;
    // Counted in pixels, so 74 bytes on each side of a 16-bit surface.
    static constexpr int32_t kGuard = 37;
    // The cast cuts the pattern to the pixel size: 0xA5A5 for 16-bit pixels.
    static constexpr P kCanary = P(0xA5A5A5A5u);

    // Sets the geometry directly instead of calling Create, so no presenter is needed. Pitch
    // counts pixels: 7 x 6 with padding 3 has pitch 10 and a block of 2 * 37 + 10 * 6 = 134
    // pixels.
    GuardedSurface(int32_t width, int32_t height, int32_t padding = 3)
        : Family(nullptr, sizeof(P) == 2 ? kPixelFormatRgb555 : kPixelFormatXrgb8888) {
        this->m_ownerSerial = 0;
        this->m_flags = Surface::kFlagsMemory;
        this->m_width = width;
        this->m_height = height;
        this->m_pitch = width + padding;
        m_block.assign(size_t(kGuard * 2 + int64_t(this->m_pitch) * height), kCanary);
        // Runs after the block is filled with canaries and clears only visible pixels, which
        // leaves the row padding as canaries.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) At(x, y) = 0;
    }

    void* LockPixels() override {
        if (failLock) return this->FailLock(26);
        ++locks;
        return m_block.data() + kGuard;
    }
    EngineError UnlockPixels() override {
        ++unlocks;
        return 0;
    }
    int32_t GetByteSize() const override { return this->m_pitch * this->m_height * int32_t(sizeof(P)); }
    int32_t GetColourDepth() const override { return sizeof(P) == 2 ? 15 : 24; }

    // Does no range check; GuardsIntact relies on that to read the padding at x >= width.
    P& At(int32_t x, int32_t y) { return m_block[size_t(kGuard + int64_t(y) * this->m_pitch + x)]; }
    const P& At(int32_t x, int32_t y) const { return m_block[size_t(kGuard + int64_t(y) * this->m_pitch + x)]; }

    // Every pixel from f(x, y).
    template <class F>
    void Paint(F f) {
        for (int32_t y = 0; y < this->m_height; ++y)
            for (int32_t x = 0; x < this->m_width; ++x) At(x, y) = P(f(x, y));
    }
    void FillAll(P v) {
        Paint([v](int32_t, int32_t) { return v; });
    }

    // Leaves the padding out, so surfaces of different pitch compare directly.
    std::vector<P> Pixels() const {
        std::vector<P> out;
        for (int32_t y = 0; y < this->m_height; ++y)
            for (int32_t x = 0; x < this->m_width; ++x) out.push_back(At(x, y));
        return out;
    }

    bool GuardsIntact() const {
        for (int32_t i = 0; i < kGuard; ++i)
            if (m_block[size_t(i)] != kCanary || m_block[m_block.size() - 1 - size_t(i)] != kCanary) return false;
        for (int32_t y = 0; y < this->m_height; ++y)
            for (int32_t x = this->m_width; x < this->m_pitch; ++x)
                if (At(x, y) != kCanary) return false;
        return true;
    }

    bool failLock = false;
    int32_t locks = 0;
    int32_t unlocks = 0;

private:
    std::vector<P> m_block;
};

using Guarded16 = GuardedSurface<DrawingSurface16, uint16_t>;
using Guarded32 = GuardedSurface<DrawingSurface32, uint32_t>;

// Channels must be 0 to 31, as nothing is masked: g = 32 would set the lowest red bit.
inline uint16_t Rgb555(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r << 10) | (g << 5) | b); }
inline uint32_t Xrgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
