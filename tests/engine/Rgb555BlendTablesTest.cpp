/*
 * Checks the precomputed blend tables for 5-bit colour channels: where each table starts in the
 * shared block, selected results, and a hash per table that exposes a changed byte. The fixture
 * builds the tables once before its first test, and the tests only read them. Two lookup helpers
 * turn channel values into offsets, for tables with three inputs and with two.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Rgb555BlendTables.h"

namespace {

// 32-bit FNV-1a: XOR first, then multiply, with unsigned wraparound. The result depends on byte
// order, so swapped entries change it too.
uint32_t Fnv1a(const unsigned char* p, int32_t n) {
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Each index must be 0 to 31. For (16, 16, 15) the offset is 16384 + 512 + 15 = 16911, inside the
// table's 32768 entries.
int Entry3(int32_t table, int d, int s, int m) { return g_Rgb555BlendTables[table + d * 1024 + s * 32 + m]; }
int Entry2(int32_t table, int p, int c) { return g_Rgb555BlendTables[table + p * 32 + c]; }

class Rgb555BlendTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildRgb555BlendTables(); }
};

// Each offset is the previous one plus that table's size, 32^3 or 32^2: 32768 + 1024 = 33792, then
// + 32768 = 66560.
TEST_F(Rgb555BlendTablesTest, LayoutIsSixTablesInOneBlock) {
    EXPECT_EQ(kRgb555BlendMultiplyMasked, 0);
    EXPECT_EQ(kRgb555BlendScreen, 32768);
    EXPECT_EQ(kRgb555BlendAlpha, 33792);
    EXPECT_EQ(kRgb555BlendMultiply, 66560);
    EXPECT_EQ(kRgb555BlendAdd, 67584);
    EXPECT_EQ(kRgb555BlendSubtract, 68608);
    EXPECT_EQ(kRgb555BlendTablesSize, 69632);
}

struct Spot {
    int32_t table;
    int a, b, c; // c unused for the 32 x 32 tables
    int expected;
};

TEST_F(Rgb555BlendTablesTest, SpotValues) {
    // Rows near a rounding edge matter most. For multiply-masked (31, 1, 30) the parts 30/31 and
    // 1/31 each truncate to 0, while dividing their sum 31 would give 1.
    const Spot spots[] = {
        // multiply-masked (d, s, m): the quotients are truncated one by one.
        {kRgb555BlendMultiplyMasked, 16, 16, 15, 11},
        {kRgb555BlendMultiplyMasked, 31, 31, 0, 31},
        {kRgb555BlendMultiplyMasked, 20, 10, 0, 6},
        {kRgb555BlendMultiplyMasked, 0, 17, 31, 17},
        {kRgb555BlendMultiplyMasked, 31, 1, 30, 0},
        // alpha (d, s, a)
        {kRgb555BlendAlpha, 0, 31, 15, 15},
        {kRgb555BlendAlpha, 31, 0, 15, 16},
        {kRgb555BlendAlpha, 7, 29, 31, 29},
        {kRgb555BlendAlpha, 7, 29, 0, 7},
        {kRgb555BlendAlpha, 10, 20, 3, 10},
        // screen, multiply, add, subtract (p, c)
        {kRgb555BlendScreen, 16, 16, 0, 23},
        {kRgb555BlendScreen, 0, 31, 0, 31},
        {kRgb555BlendScreen, 31, 5, 0, 31},
        {kRgb555BlendMultiply, 31, 17, 0, 17},
        {kRgb555BlendMultiply, 30, 30, 0, 29},
        {kRgb555BlendAdd, 20, 20, 0, 31},
        {kRgb555BlendAdd, 3, 4, 0, 7},
        {kRgb555BlendSubtract, 3, 4, 0, 0},
        {kRgb555BlendSubtract, 30, 4, 0, 26},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(testing::Message() << "table " << s.table << " (" << s.a << "," << s.b << "," << s.c << ")");
        // Only these two tables take a third input; for the others c is not read.
        const bool three = s.table == kRgb555BlendMultiplyMasked || s.table == kRgb555BlendAlpha;
        EXPECT_EQ(three ? Entry3(s.table, s.a, s.b, s.c) : Entry2(s.table, s.a, s.b), s.expected);
    }
}

TEST_F(Rgb555BlendTablesTest, ChecksumsPinEveryEntry) {
    struct Sum {
        int32_t offset;
        int32_t size;
        uint32_t fnv;
    };
    // The sizes add up to 2 * 32768 + 4 * 1024 = 69632, the whole block, so no entry escapes the
    // hashes.
    const Sum sums[] = {
        {kRgb555BlendMultiplyMasked, 32768, 0xA13650CCu},
        {kRgb555BlendScreen, 1024, 0x52093AB1u},
        {kRgb555BlendAlpha, 32768, 0xBEAD35E7u},
        {kRgb555BlendMultiply, 1024, 0x68C780CBu},
        {kRgb555BlendAdd, 1024, 0x58B698F5u},
        {kRgb555BlendSubtract, 1024, 0xAE9526F5u},
    };
    for (const Sum& s : sums) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(Fnv1a(g_Rgb555BlendTables + s.offset, s.size), s.fnv);
    }
}

// A value above 31 would spill into the neighbouring channel when a pixel is packed.
TEST_F(Rgb555BlendTablesTest, EveryEntryIsAChannelValue) {
    for (int32_t i = 0; i < kRgb555BlendTablesSize; ++i) ASSERT_LE(g_Rgb555BlendTables[i], 31) << i;
}

} // namespace
