#pragma once
// The script sources' tokenizer: "//" and "/*" "*/" comments are skipped wherever a
// token may start or continue, a token that begins with a double quote is a quoted
// string that may hold delimiters, and tokens can be read as numbers.
#include <cstdint>

#include "engine/TextReader.h"

// SkipDelimiters and ReadToken are the text reader's: the comment skipping comes in
// through SkipComments, and ReadToken reads through ReadTokenBounded.
class ScriptTextReader : public TextReader {
public:
    EngineError ReadTokenBounded(const char* set, int32_t count, char* target, int32_t n) override;

    // Each reads the next token into target (n + 1 bytes, bounded as
    // NextTokenBounded) and converts it; 0 when there is no token.
    virtual int32_t ReadInt(char* target, int32_t n);
    virtual uint32_t ReadUInt(char* target, int32_t n);
    virtual uint32_t ReadHex(char* target, int32_t n);
    virtual double ReadFloat(char* target, int32_t n);
    virtual uint32_t ReadHexDword(char* target, int32_t n);

    // The result of the latest token read by a number reader.
    EngineError LastTokenResult() const { return lastTokenResult_; }

    // The conversions of the number readers on a NUL-terminated token.
    static int32_t ConvertInt(const char* token);
    static uint32_t ConvertUInt(const char* token);
    static uint32_t ConvertHex(const char* token);
    static double ConvertFloat(const char* token);
    static uint32_t ConvertHexDword(const char* token);

protected:
    void SkipComments(Cursor& c) override;

private:
    bool ReadNumberToken(char* target, int32_t n);

    EngineError lastTokenResult_ = kEngineOk;
};
