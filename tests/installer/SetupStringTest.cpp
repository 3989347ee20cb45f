/*
 * Pins how SetupString classifies and converts numeric text, and how it tells bytes from
 * characters when two-byte characters are present.
 */
#include <gtest/gtest.h>

#include "installer/SetupString.h"

TEST(SetupString, NumberRuleAndConversion) {
    // The two methods are judged apart: "1-2" is no number yet converts to 1, because conversion
    // stops at the first unfit character. Values beyond int32_t are clamped to its limits.
    struct Case {
        const char* text;
        bool number;
        int32_t value;
    } cases[] = {
        {"123", true, 123},   {"-5", true, -5},      {"-", true, 0},
        {"", false, 0},       {"1-2", false, 1},     {"12a", false, 12},
        {"abc", false, 0},    {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SetupString s(c.text);
        EXPECT_EQ(s.IsNumber(), c.number) << c.text;
        EXPECT_EQ(s.ToInteger(), c.value) << c.text;
    }
}

TEST(SetupString, CountsDoubleByteCharactersAsOne) {
    SetupString s("ab\x82\xa0");  // "ab" and one two-byte character
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetCharCount(), 3);
    EXPECT_EQ(s.CharClassAt(0), 1);
    EXPECT_EQ(s.CharClassAt(2), 2);
    EXPECT_EQ(s.CharClassAt(3), 3);
    EXPECT_EQ(s.CharClassAt(4), 0);
    EXPECT_EQ(s.CharClassAt(5), 255);
    EXPECT_EQ(s.CharClassAt(-1), 255);
    SetupString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNumber());
}
