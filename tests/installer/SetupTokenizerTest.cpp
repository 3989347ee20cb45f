/*
 * Checks how SetupTokenizer cuts a script held in memory into tokens: separators, quotes,
 * comments, the length limit and the end of the data. The Tokens helper reads until AtEnd and
 * returns the tokens as a list for the table and the limit test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/SetupTokenizer.h"

namespace {

std::vector<std::string> Tokens(const std::string& text, std::size_t limit = SetupTokenizer::kTokenLimit) {
    SetupTokenizer t;
    t.LoadFromMemory(text);
    std::vector<std::string> out;
    for (int guard = 0; guard < 100; ++guard) {
        std::string tok = t.ReadToken(limit);
        // An empty token counts in mid-text, where a pair of quotes can produce one, but at the
        // end it just means that nothing was left.
        if (t.AtEnd() && tok.empty()) break;
        out.push_back(tok);
        if (t.AtEnd()) break;
    }
    return out;
}

using V = std::vector<std::string>;

TEST(SetupTokenizer, CutsTokensAsTheScriptLanguageSays) {
    // An opening quote does not end the token before it but a closing one does, so ab"c d"e gives
    // "abc d" and "e". Within quotes, @" stands for a quote mark and line breaks are dropped.
    struct Case {
        std::string in;
        V out;
    } cases[] = {
        {"a,b;c", {"a", "b", "c"}},
        {" \t\r\na  b\n", {"a", "b"}},
        {"ab\"c d\"e", {"abc d", "e"}},
        {"ab\"\"cd", {"ab", "cd"}},
        {"\"\" x", {"", "x"}},
        {"\"x@\"y\"", {"x\"y"}},
        {"\"li\r\nne\"", {"line"}},
        {"a//c\nb", {"a", "b"}},
        {"a/*x\ny*/b", {"a", "b"}},
        {"a/b", {"a/b"}},
        {"\"open to the end", {"open to the end"}},
        {"a /* never closed", {"a"}},
        // A full-width space (81 40) before the closing quote is read as the escape:
        // the byte-oriented rule keeps the string open.
        {"\"\x81@\" b\"", {"\x81\" b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.in), c.out) << c.in;
}

TEST(SetupTokenizer, NulEndsTheTokenAndTheFile) {
    SetupTokenizer t;
    t.LoadFromMemory(std::string("ab\0cd", 5));
    EXPECT_EQ(t.ReadToken(), "ab");
    EXPECT_TRUE(t.AtEnd());
}

TEST(SetupTokenizer, LongRunsSplitAtTheLimitKeepingRoomForTheTerminator) {
    const std::string run(1005, 'x');
    const V got = Tokens(run);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 999u);
    EXPECT_EQ(got[1].size(), 6u);
    EXPECT_EQ(Tokens(std::string(300, 'p'), 260)[0].size(), 259u);
}

TEST(SetupTokenizer, EmptyBufferIsAtEndAtOnce) {
    SetupTokenizer t;
    t.LoadFromMemory("");
    EXPECT_EQ(t.ReadToken(), "");
    EXPECT_TRUE(t.AtEnd());
}

TEST(SetupTokenizer, CreateAppendNeverWritesPastTheBuffer) {
    SetupTokenizer t;
    ASSERT_EQ(t.Create(4), 1);
    // The second Create is refused and the first buffer stays, as the four bytes kept by Append
    // show.
    EXPECT_EQ(t.Create(8), 0);
    t.Append("abcdef");
    EXPECT_EQ(t.Position(), 4u);
    EXPECT_EQ(t.Contents(), "abcd");
}

}  // namespace
