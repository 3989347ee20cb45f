#include <gtest/gtest.h>

#include <string>

#include "platform/Sjis.h"

TEST(Sjis, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        const bool lead = (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
        EXPECT_EQ(platform::IsSjisLeadByte(uint8_t(c)), lead) << c;
    }
}

TEST(Sjis, CompareFoldsAsciiOnlyOutsidePairs) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},
        {"\x83\x41", "\x83\x61", -1},   // ア and ヂ differ
        {"\x83\x41x", "\x83\x41X", 0},  // letters after a pair still fold
        {"a", "ab", -1},
        {"B", "a", 1},
        {"", "", 0},
        {nullptr, "", 0},
    };
    for (const Case& c : cases) {
        const int r = platform::CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "(null)") << " / " << c.b;
        // The folded key agrees with the compare (archive names are found through it).
        EXPECT_EQ(platform::FoldNoCase(c.a ? c.a : "") == platform::FoldNoCase(c.b), c.sign == 0) << c.b;
    }
}

TEST(Sjis, ConvertsThroughCodePage932) {
    EXPECT_EQ(platform::Utf8ToSjis("メモリ"), "\x83\x81\x83\x82\x83\x8a");
    EXPECT_EQ(platform::SjisToUtf8("\x95\x5c"), "表");
    EXPECT_EQ(platform::SjisToUtf8("a\\b"), "a\\b");  // 0x5C is a backslash, not a yen sign
    EXPECT_EQ(platform::Utf8ToSjis("～"), "\x81\x60");
    EXPECT_EQ(platform::Utf8ToSjis("①"), "\x87\x40");  // NEC row: code page 932 only
    EXPECT_EQ(platform::SjisToUtf8("~"), "~");
    EXPECT_EQ(platform::SjisToUtf8("\x82"), "?");  // a lone lead byte
    EXPECT_STREQ(platform::Sjis("エラー"), "\x83\x47\x83\x89\x81\x5b");
    EXPECT_EQ(platform::Sjis("エラー"), platform::Sjis("エラー"));  // converted once
}
