#include <gtest/gtest.h>

#include <utility>

#include "engine/String.h"

TEST(String, CapacityGrowsInSteps) {
    String s;
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(s.GetCapacity(), 16);
    s.Assign("0123456789abcdef");  // 16 bytes
    EXPECT_EQ(s.GetCapacity(), 32);
    s.Assign("0123456789abcdef0123456789abcdef");  // 32 bytes
    EXPECT_EQ(s.GetCapacity(), 48);
    EXPECT_EQ(s.GetLength(), 32);
    String w = String::StringWithCapacity(0);
    EXPECT_EQ(w.GetCapacity(), 16);
    String big = String::StringFromText("abc", 40);
    EXPECT_EQ(big.GetCapacity(), 41);
    EXPECT_STREQ(big.GetText(), "abc");
}

TEST(String, CuttingNeverSplitsADoubleByteCharacter) {
    // byte 0 'a', byte 1 'b', bytes 2-3 one double-byte character, byte 4 'c'
    String t = String::StringFromText("ab\x82\xa0" "c");
    t.Truncate(3);
    EXPECT_EQ(t.GetLength(), 2);
    EXPECT_STREQ(t.GetText(), "ab");

    String k = String::StringFromText("a\x82\xa0xy");  // bytes 1-2 are one character
    k.KeepRight(3);
    EXPECT_EQ(k.GetLength(), 2);
    EXPECT_STREQ(k.GetText(), "xy");

    String m = String::StringFromText("0123456789");
    m.Mid(-2, 5);
    EXPECT_STREQ(m.GetText(), "012");
    String m2 = String::StringFromText("0123456789");
    m2.Mid(3, 4);
    EXPECT_STREQ(m2.GetText(), "3456");
    String m3 = String::StringFromText("0123456789");
    m3.Mid(8, 10);
    EXPECT_STREQ(m3.GetText(), "89");
}

TEST(String, BoundariesAreCountedFromTheStart) {
    // Two lead bytes in a row: the second is the trail of the first.
    String s = String::StringFromText("\x82\x82\x82");
    EXPECT_EQ(s.SplitsDoubleByteChar(1), 1);
    EXPECT_EQ(s.SplitsDoubleByteChar(2), 0);
    EXPECT_EQ(s.SplitsDoubleByteChar(0), 0);
    // 日本 is 93 FA 96 7B: FA is a trail byte in the lead range, 96 starts the next pair.
    String t = String::StringFromText("\x93\xFA\x96\x7B");
    t.Truncate(3);
    EXPECT_STREQ(t.GetText(), "\x93\xFA");
    String k = String::StringFromText("\x93\xFA\x96\x7B");
    k.KeepRight(1);
    EXPECT_EQ(k.GetLength(), 0);
}

TEST(String, SharedCapacitySettings) {
    String probe;
    probe.SetGrowStep(4);
    probe.SetGrowStep(0);   // ignored
    probe.SetDefaultCapacity(-1);  // ignored
    EXPECT_EQ(g_StringGrowStep, 4);
    EXPECT_EQ(g_StringDefaultCapacity, 16);
    String s;
    s.Assign("0123456789abcdef");  // 16 + 1 bytes: 16 + 4 * 1
    EXPECT_EQ(s.GetCapacity(), 20);
    probe.SetGrowStep(16);
    for (auto [n, capacity] : {std::pair{0, 16}, {1, 32}, {31, 32}, {32, 48}, {47, 48}, {48, 64}}) {
        String r = String::StringFromText(nullptr);
        r.Reserve(n);
        EXPECT_EQ(r.GetCapacity(), capacity) << n;
    }
    String negative = String::StringWithCapacity(-5);
    EXPECT_EQ(negative.GetText(), nullptr);
    EXPECT_EQ(negative.GetCapacity(), 0);
}

TEST(String, SearchRules) {
    String s = String::StringFromText("abcabc");
    EXPECT_EQ(s.Find("bc", 0), 1);
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("", 0), -1);
    EXPECT_EQ(s.Find("a", 6), -1);
    EXPECT_EQ(s.Find("a", -1), -1);
    EXPECT_EQ(s.FindChar('c', 3), 5);
    EXPECT_EQ(s.CharAt(6), 0);
    EXPECT_EQ(s.CompareNoCase("ABCABC"), 0);
    EXPECT_LT(s.CompareNoCase("abd"), 0);
}

TEST(String, WithoutABufferEverythingIsHarmless) {
    String s = String::StringFromText(nullptr);
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);
    s.Truncate(0);
    s.KeepRight(0);
    s.Mid(0, 3);
    s.Fill('x');
    EXPECT_EQ(s.Find("a", 0), -1);
    EXPECT_EQ(s.FindChar('a', 0), -1);
    EXPECT_EQ(s.CharAt(0), 0);
    EXPECT_EQ(s.SplitsDoubleByteChar(1), 0);
    s.Append("abc");
    EXPECT_STREQ(s.GetText(), "abc");
}

TEST(String, FillKeepsTheRecordedLength) {
    String s = String::StringFromText("ab");
    s.Fill('z');
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(std::string(s.GetText()).size(), size_t(s.GetCapacity() - 1));
}

// After a fill the byte at the recorded length is the fill character: a copy or a new
// buffer carries the recorded text and ends it inside its own buffer.
TEST(String, CopiesAfterAFillEndInsideTheirBuffer) {
    String s = String::StringFromText("ab");
    s.Fill('z');
    const String copy(s);
    EXPECT_EQ(copy.GetLength(), 2);
    EXPECT_STREQ(copy.GetText(), "zz");
    String assigned;
    assigned = s;
    EXPECT_STREQ(assigned.GetText(), "zz");
    String grown = String::StringFromText("ab");
    grown.Fill('z');
    grown.Reallocate(40);
    EXPECT_EQ(grown.GetCapacity(), 40);
    EXPECT_STREQ(grown.GetText(), "zz");
    grown.Fill('y');
    grown.Reallocate(3);  // as small as the recorded text allows
    EXPECT_EQ(grown.GetCapacity(), 3);
    EXPECT_STREQ(grown.GetText(), "yy");
}
