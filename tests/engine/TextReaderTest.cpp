/*
 * Checks how text is cut into tokens, how tokens become numbers and how log lines reach a file.
 * SetText loads a string into a reader, and Tokens drains it into "token@line" strings that the
 * tables compare, so one expectation covers both the text and the line counter. The script reader
 * drops comments and unwraps quotes, while the plain one leaves both in the tokens. The log tests
 * read the file back after the writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ScriptTextReader.h"
#include "engine/TextLog.h"
#include "engine/TextReader.h"

namespace {

// Replaces the reader's text. Position and line are both rewound because some tests load several
// texts into one reader.
void SetText(TextReader& r, const std::string& s)
{
    r.SetBufferSize(int32_t(s.size()));
    if (!s.empty())
        std::memcpy(r.GetBuffer(), s.data(), s.size());
    r.Seek(0);
    r.SetLine(0);
}

// Every token with the line counter after it, as "token@line".
std::vector<std::string> Tokens(TextReader& r, const std::string& text)
{
    SetText(r, text);
    std::vector<std::string> out;
    char buf[256];
    // The bound ends the loop if a reader stops making progress.
    for (int guard = 0; guard < 100; ++guard) {
        // Overwrites the previous token, so the terminator found below has to come from this read.
        std::memset(buf, 'Z', sizeof buf);
        EngineError e = r.NextTokenBounded(buf, 200);
        // The end code alone does not mean the text is used up: a NUL byte gives it too. Only with
        // the position at the buffer size is it the real end; otherwise the stop is recorded and
        // reading goes on.
        if (e == kEngineErrorEnd && r.GetBufferPosition() >= r.GetBufferSize())
            break;
        if (e == kEngineErrorEnd) {
            out.push_back("<16>");
            continue;
        }
        EXPECT_EQ(e, kEngineOk);
        out.push_back(std::string(buf) + "@" + std::to_string(r.GetLine()));
    }
    return out;
}

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
};

TEST(ScriptTextReaderTest, TokenTable)
{
    const TokenCase cases[] = {
        {"default delimiters", "a, b", {"a@0", "b@0"}},
        {"line comment to the end", "a//b", {"a@0"}},
        {"crlf lines", "a\r\nb\r\nc", {"a@0", "b@1", "c@2"}},
        // A bare line feed is counted once, as in a CR LF pair.
        {"lf lines", "a\nb\nc\n", {"a@0", "b@1", "c@2"}},
        {"block comment over lines", "a /* x\r\ny */ b", {"a@0", "b@1"}},
        {"quoted string keeps delimiters", "\"x, y\r\nz\" w", {"x, y\r\nz@1", "w@1"}},
        {"quote after token characters ends it", "ab\"cd\"", {"ab@0", "cd@0"}},
        {"slash inside a token", "a/b", {"a/b@0"}},
        {"slash as the last byte", "a /", {"a@0", "/@0"}},
        {"glued line comment joins the next token", "ab//x\r\ncd e", {"abcd@1", "e@1"}},
        {"block comment inside a token joins it", "ab/*x*/cd", {"abcd@0"}},
        {"unterminated quote", "\"abc", {"abc@0"}},
        {"unterminated comment", "a /* b", {"a@0"}},
        {"trailing delimiters", "a \r\n\r\n", {"a@0"}},
        {"a NUL is stepped over", std::string("a\0b", 3), {"a@0", "<16>", "b@0"}},
        {"line comment ending at a NUL", std::string("a //x\0b", 7), {"a@0", "b@0"}},
        {"comment counts its line", "a // c\r\nb", {"a@0", "b@1"}},
    };
    for (const TokenCase& c : cases) {
        ScriptTextReader r;
        EXPECT_EQ(Tokens(r, c.text), c.tokens) << c.name;
    }
}

// The unbounded reads take the script reader's comments and quotes as the bounded ones do.
TEST(ScriptTextReaderTest, UnboundedReadsSkipCommentsAndKeepQuotes)
{
    ScriptTextReader r;
    SetText(r, "/* a */ \"b, c\" // d\r\ne");
    char buf[32];
    ASSERT_EQ(r.NextToken(buf), kEngineOk);
    EXPECT_STREQ(buf, "b, c");
    ASSERT_EQ(r.NextToken(buf), kEngineOk);
    EXPECT_STREQ(buf, "e");
    EXPECT_EQ(r.GetLine(), 1);
    SetText(r, "x/*y*/z w");
    ASSERT_EQ(r.ReadToken(r.Delimiters(), r.DelimiterCount(), buf), kEngineOk);
    EXPECT_STREQ(buf, "xz");
}

TEST(TextReaderTest, PlainReaderKeepsCommentsAndQuotes)
{
    TextReader r;
    EXPECT_EQ(Tokens(r, "a//b \"c d\"\n"), (std::vector<std::string>{"a//b@0", "\"c@0", "d\"@0"}));
    // With the line feed as the only delimiter, spaces and the carriage return stay in the token.
    r.SetDelimiters("\n");
    EXPECT_EQ(Tokens(r, "one two\r\nthree\n"), (std::vector<std::string>{"one two\r@0", "three@1"}));
}

TEST(TextReaderTest, ResultCodes)
{
    TextReader r;
    char buf[8] = "keep";
    EXPECT_EQ(r.NextToken(buf), kEngineErrorNothing);  // no text
    EXPECT_EQ(r.NextToken(nullptr), kEngineErrorNullPointer);
    EXPECT_EQ(r.SetDelimiters(nullptr), kEngineErrorNullPointer);
    // Text made only of delimiters is an end, a different code from having no text, and asking
    // again gives the same answer.
    SetText(r, " \r\n");
    EXPECT_EQ(r.NextToken(buf), kEngineErrorEnd);
    EXPECT_STREQ(buf, "keep");  // untouched at the end
    EXPECT_EQ(r.NextToken(buf), kEngineErrorEnd);
    EXPECT_EQ(r.DelimiterCount(), 6);  // five characters and the NUL
}

TEST(ScriptTextReaderTest, BoundedReadsAtTheLimit)
{
    for (size_t len : {999u, 1000u, 1001u, 1200u}) {
        for (bool quoted : {false, true}) {
            ScriptTextReader r;
            std::string body(len, 'q');
            SetText(r, (quoted ? "\"" + body + "\"" : body) + " next");
            // One byte more than the bound: a token of exactly 1000 characters still gets its
            // terminator, at index 1000.
            std::vector<char> buf(1001, 'Z');
            buf[999] = 0;
            ASSERT_EQ(r.NextTokenBounded(buf.data(), 1000), kEngineOk);
            if (len <= 1000) {
                EXPECT_EQ(std::strlen(buf.data()), len);
            } else {
                EXPECT_EQ(buf[999], 'q');
                EXPECT_EQ(buf[1000], 'Z') << "no terminator past the bound";
                // An over-long token is consumed only up to the bound, plus the opening quote if
                // there is one: 1000 or 1001 bytes. The rest stays unread.
                EXPECT_EQ(r.GetBufferPosition(), int32_t(1000 + (quoted ? 1 : 0)));
            }
            // A caller can zero the last byte within the bound and test it afterwards. It is
            // already nonzero at 1000 characters, although that token is still whole.
            EXPECT_EQ(buf[999] != 0, len >= 1000);  // the compiler's sentinel
        }
    }
}

TEST(ScriptTextReaderTest, NumberConversions)
{
    struct {
        const char* token;
        int32_t value;
    } ints[] = {
        {"0x1F", 31}, {"0b101", 5}, {"XOO", 3}, {"OXO", 5}, {"-12", -12}, {"12a", 120}, {"12", 12},
        {"0x7FFFFFFF", 0x7FFFFFFF}, {"-2147483648", INT32_MIN}, {"4294967297", 1}, {"", 0},
        {"0b*-O", 5},
    };
    // X and - stand for binary 0, O and * for binary 1, so OXO is 101, or 5. A stray letter counts
    // as a decimal digit 0: 12a is 12 x 10 + 0 = 120. Values past 32 bits wrap, so 4294967297
    // becomes 1.
    for (auto& c : ints)
        EXPECT_EQ(ScriptTextReader::ConvertInt(c.token), c.value) << c.token;
    EXPECT_EQ(ScriptTextReader::ConvertUInt("-5"), 0u);
    EXPECT_EQ(ScriptTextReader::ConvertUInt("*-*"), 5u);
    EXPECT_EQ(ScriptTextReader::ConvertUInt(""), 0u);
    EXPECT_EQ(ScriptTextReader::ConvertUInt("42"), 42u);
    EXPECT_EQ(ScriptTextReader::ConvertHex("0xff"), 255u);
    EXPECT_EQ(ScriptTextReader::ConvertHex("Ab"), 171u);
    // Only the first eight hex digits count; the ninth is ignored.
    EXPECT_EQ(ScriptTextReader::ConvertHexDword("123456789"), 0x12345678u);
    EXPECT_EQ(ScriptTextReader::ConvertHexDword("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(ScriptTextReader::ConvertFloat("1.25"), 1.25);
    EXPECT_DOUBLE_EQ(ScriptTextReader::ConvertFloat("-0.5"), -0.5);
    // The stray x multiplies by ten here as well, turning 1.5 into 15.
    EXPECT_DOUBLE_EQ(ScriptTextReader::ConvertFloat("1.5x"), 15.0);
    EXPECT_DOUBLE_EQ(ScriptTextReader::ConvertFloat("1.2.3"), 120.0 * 0.1);
}

TEST(ScriptTextReaderTest, NumberReadersTakeTheNextToken)
{
    ScriptTextReader r;
    SetText(r, "0x10, -3 1.5\r\n");
    char buf[53];
    EXPECT_EQ(r.ReadInt(buf, 52), 16);
    EXPECT_EQ(r.ReadInt(buf, 52), -3);
    EXPECT_DOUBLE_EQ(r.ReadFloat(buf, 52), 1.5);
    // No token left also reads as 0, so only LastTokenResult tells it from a real zero.
    EXPECT_EQ(r.ReadInt(buf, 52), 0);
    EXPECT_EQ(r.LastTokenResult(), kEngineErrorEnd);
    // A long token is cut at the bound, never written past it.
    SetText(r, std::string(100, '7'));
    char small[5];
    r.ReadInt(small, 4);
    // Unlike the bounded token read, a number reader must terminate a cut token, so the buffer
    // needs one byte more than the bound.
    EXPECT_STREQ(small, "7777");
}

class TextLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("textlog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Lines are appended, so a file left by an earlier run would spoil the comparison.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "log.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Read() const
    {
        // Binary mode keeps each CR LF as written on every platform.
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(TextLogTest, LinesAndBlankLines)
{
    TextLog log;
    EXPECT_EQ(log.WriteLine("x", 1), kEngineErrorOpen);  // no name
    ASSERT_EQ(log.SetName(path.c_str()), kEngineOk);
    EXPECT_EQ(log.WriteLine("ab", 0), kEngineOk);
    EXPECT_EQ(log.WriteLine("cd", 3), kEngineOk);
    EXPECT_EQ(log.WriteLine("", 2), kEngineErrorArgument);
    EXPECT_EQ(log.WriteBlankLines(0), kEngineOk);
    // The count is the number of line ends, and 0 still writes one: one after ab, three after cd
    // and one from the blank-line call. The rejected empty line adds nothing.
    EXPECT_EQ(Read(), "ab\r\ncd\r\n\r\n\r\n\r\n");
    std::filesystem::remove(path);  // no handle is kept between lines
    EXPECT_EQ(log.WriteLine("ef", 1), kEngineOk);
    EXPECT_EQ(Read(), "ef\r\n");
    log.SetFlag();
    EXPECT_EQ(log.GetFlag(), 1);
    log.ClearFlag();
    EXPECT_EQ(log.GetFlag(), 0);
}

}  // namespace
