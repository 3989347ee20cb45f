#pragma once
// A whole text file in memory, cut into tokens at a set of delimiter characters
// while the line breaks are counted.
#include <cstdint>

#include "engine/EngineError.h"
#include "engine/MemoryFile.h"

class TextReader : public MemoryFile {
public:
    TextReader();
    ~TextReader() override;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    virtual void SkipDelimiters(const char* set, int32_t count);
    // Copies at most n bytes; a token of exactly n bytes gets its terminator at
    // target[n], a longer one is cut at n bytes without a terminator and the
    // position stays on its first byte not copied (target holds n + 1 bytes).
    virtual EngineError ReadTokenBounded(const char* set, int32_t count, char* target, int32_t n);
    virtual EngineError ReadToken(const char* set, int32_t count, char* target);
    virtual EngineError Load(const char* name);
    virtual EngineError SetDelimiters(const char* chars);
    virtual EngineError SetDefaultDelimiters();
    virtual EngineError NextTokenBounded(char* target, int32_t n);
    virtual EngineError NextToken(char* target);
    virtual int32_t GetLine() const { return line_; }
    // The bytes of the token the latest read copied (without its terminator), so a
    // caller need not measure it again.
    int32_t LastTokenLength() const { return lastTokenLength_; }
    virtual void SetLine(int32_t value) { line_ = value; }

    // The delimiter set with its terminating NUL, and its length plus one.
    const char* Delimiters() const { return delimiters_; }
    int32_t DelimiterCount() const { return delimiterCount_; }

protected:
    // Tokens are cut on a local copy of the position, put back at the end.
    struct Cursor {
        const uint8_t* text;
        int32_t size;
        int32_t pos;
    };
    Cursor Begin() const;
    void End(const Cursor& c);
    bool InSet(const char* set, int32_t count, uint8_t c) const
    {
        if (set == delimiters_)
            return delimiterTable_[c];
        for (int32_t i = 0; i < count; ++i)
            if (uint8_t(set[i]) == c)
                return true;
        return false;
    }
    EngineError NextTokenWith(char* target, int32_t n, bool bounded);
    // Passes over text that belongs to no token and is no delimiter; SkipDelimiters
    // runs it at every position it examines. Plain text files have none.
    virtual void SkipComments(Cursor& c) {}
    // Copies the byte at the cursor to target[k] and consumes it, counting a line feed;
    // false, with nothing copied, when the token holds its n bytes already.
    bool TakeTokenByte(Cursor& c, char* target, int32_t& k, int32_t n);

    int32_t line_ = 0;
    int32_t lastTokenLength_ = 0;
    int32_t delimiterCount_ = 0;
    char* delimiters_ = nullptr;
    bool delimiterTable_[256] = {};
};
