#include <gtest/gtest.h>

#include <cstdint>

#include "engine/MemoryDrawingSurface16.h"
#include "engine/MemoryDrawingSurface32.h"

namespace {

// Screen-sized pixel blocks are kept for the next surface of their size: that surface
// still starts black, whoever held the block before.
template <class S, class P>
void ReusedBlockStartsBlack() {
    S used(nullptr), next(nullptr);
    used.SetOwnerSerial(0);
    next.SetOwnerSerial(0);
    ASSERT_EQ(used.Create(800, 600), 0);
    ASSERT_EQ(used.FillRect(0xFFFFFF, nullptr), 0);
    ASSERT_EQ(used.Destroy(), 0);
    ASSERT_EQ(next.Create(800, 600), 0);
    const P* p = static_cast<const P*>(next.LockPixels());
    ASSERT_NE(p, nullptr);
    for (int64_t i = 0; i < int64_t(next.GetPitch()) * next.GetHeight(); ++i) ASSERT_EQ(p[i], 0u) << i;
    next.UnlockPixels();
}

TEST(PixelBlockReuse, ReusedBlockStartsBlack) {
    ReusedBlockStartsBlack<MemoryDrawingSurface32, uint32_t>();
    ReusedBlockStartsBlack<MemoryDrawingSurface16, uint16_t>();
}

} // namespace
