/*
 * Cuts a loaded buffer into tokens at a replaceable set of delimiters. Each step works on a
 * Cursor, taken from the stored position by Begin and written back by End. NextTokenWith skips
 * delimiters, then reads up to the next one. Derived classes join in through SkipComments and
 * ReadTokenBounded, which ReadToken also uses.
 */
#include "engine/TextReader.h"

#include <climits>
#include <cstring>
#include <new>

// Line breaks are counted when a line feed is consumed, so a line feed that ends a
// token is counted once, as one in the middle of a CR LF pair is.

TextReader::TextReader()
{
    SetDefaultDelimiters();
}

TextReader::~TextReader()
{
    delete[] delimiters_;
}

EngineError TextReader::SetDelimiters(const char* chars)
{
    if (!chars)
        return kEngineErrorNullPointer;
    size_t n = std::strlen(chars);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy)
        return kEngineErrorMemory;
    std::memcpy(copy, chars, n + 1);
    // The old set is dropped only once the new copy exists, so a failure keeps it in use.
    delete[] delimiters_;
    delimiters_ = copy;
    // The count includes the terminator, which makes NUL a delimiter in any set.
    delimiterCount_ = int32_t(n + 1);
    for (bool& b : delimiterTable_)
        b = false;
    for (size_t i = 0; i <= n; ++i)
        delimiterTable_[uint8_t(copy[i])] = true;
    return kEngineOk;
}

EngineError TextReader::SetDefaultDelimiters()
{
    return SetDelimiters("\r\n\t ,");
}

EngineError TextReader::Load(const char* name)
{
    line_ = 0;
    EngineError r = LoadFromFile(name, 0);
    if (GetBuffer())
        Seek(0);
    return r;
}

TextReader::Cursor TextReader::Begin() const
{
    Cursor c;
    c.text = reinterpret_cast<const uint8_t*>(buffer_);
    c.size = buffer_ ? bufferSize_ : 0;
    // Clamped into the buffer; without one the size is 0 and the reading loops end at once.
    c.pos = bufferPosition_ < 0 ? 0 : bufferPosition_ > c.size ? c.size : bufferPosition_;
    return c;
}

void TextReader::End(const Cursor& c)
{
    if (buffer_)
        bufferPosition_ = c.pos;
}

bool TextReader::TakeTokenByte(Cursor& c, char* target, int32_t& k, int32_t n)
{
    // Tested before the byte is consumed, so a cut leaves it, and any line feed it is, for the
    // next read.
    if (k >= n)
        return false;
    const uint8_t ch = c.text[c.pos++];
    if (ch == '\n')
        ++line_;
    target[k++] = char(ch);
    return true;
}

void TextReader::SkipDelimiters(const char* set, int32_t count)
{
    Cursor c = Begin();
    for (;;) {
        // Repeated before each byte is tested, so comments between delimiters are passed as well.
        SkipComments(c);
        if (c.pos >= c.size || !InSet(set, count, c.text[c.pos]))
            break;
        if (c.text[c.pos] == '\n')
            ++line_;
        ++c.pos;
    }
    End(c);
}

// The target needs n + 1 bytes: with n = 3, "abc," stores its terminator at index 3. "abcd," is
// cut to "abc" without one, and the position stays on the "d".
EngineError TextReader::ReadTokenBounded(const char* set, int32_t count, char* target, int32_t n)
{
    if (!target)
        return kEngineErrorNullPointer;
    Cursor c = Begin();
    int32_t k = 0;
    while (c.pos < c.size && !InSet(set, count, c.text[c.pos])) {
        if (!TakeTokenByte(c, target, k, n)) {
            lastTokenLength_ = k;
            End(c);
            return kEngineOk;  // cut: no terminator
        }
    }
    target[k] = 0;
    lastTokenLength_ = k;
    End(c);
    return kEngineOk;
}

EngineError TextReader::ReadToken(const char* set, int32_t count, char* target)
{
    // In effect no limit: the caller's target must be large enough for the token.
    return ReadTokenBounded(set, count, target, INT32_MAX - 1);
}

EngineError TextReader::NextTokenWith(char* target, int32_t n, bool bounded)
{
    if (!target)
        return kEngineErrorNullPointer;
    if (!buffer_ || !delimiters_)
        return kEngineErrorNothing;
    lastTokenLength_ = 0;
    Cursor c = Begin();
    if (c.pos >= c.size)
        return kEngineErrorEnd;
    if (c.text[c.pos] == 0) {
        // A NUL is a delimiter: step over it so that a caller looping on the
        // position always gets on.
        ++c.pos;
        End(c);
        return kEngineErrorEnd;
    }
    SkipDelimiters(delimiters_, delimiterCount_);
    // SkipDelimiters moved the stored position, so the earlier cursor is out of date.
    c = Begin();
    if (c.pos >= c.size || c.text[c.pos] == 0)
        return kEngineErrorEnd;
    if (bounded)
        ReadTokenBounded(delimiters_, delimiterCount_, target, n);
    else
        ReadToken(delimiters_, delimiterCount_, target);
    return kEngineOk;
}

EngineError TextReader::NextToken(char* target)
{
    return NextTokenWith(target, 0, false);
}

EngineError TextReader::NextTokenBounded(char* target, int32_t n)
{
    return NextTokenWith(target, n < 0 ? 0 : n, true);
}
