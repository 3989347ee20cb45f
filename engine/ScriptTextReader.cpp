/*
 * Reads delimited tokens from script text and turns them into numbers. A typed read fetches a
 * token into the caller's buffer, terminates it there and hands it to the matching converter,
 * which works on the string alone. Reading works on a cursor taken from Begin() and given back
 * through End(), while the line count is advanced directly as comments are skipped. Malformed
 * digits raise no error: conversion stops and returns what it has.
 */
#include "engine/ScriptTextReader.h"

void ScriptTextReader::SkipComments(Cursor& c)
{
    // Loops so that adjacent comments go in one call; white space between them ends the skipping.
    while (c.pos < c.size && c.text[c.pos] == '/') {
        if (c.pos + 1 >= c.size)
            return;  // a "/" as the last byte starts a token
        uint8_t next = c.text[c.pos + 1];
        if (next == '/') {
            c.pos += 2;
            // A NUL ends the comment without being consumed, and the outer loop then stops on it.
            while (c.pos < c.size && c.text[c.pos] != 0) {
                uint8_t ch = c.text[c.pos++];
                if (ch == '\n') {
                    ++line_;
                    break;
                }
            }
        } else if (next == '*') {
            c.pos += 2;
            while (c.pos < c.size && c.text[c.pos] != 0) {
                if (c.text[c.pos] == '*' && c.pos + 1 < c.size && c.text[c.pos + 1] == '/') {
                    c.pos += 2;
                    break;
                }
                if (c.text[c.pos] == '\n')
                    ++line_;
                ++c.pos;
            }
        } else {
            return;
        }
    }
}

EngineError ScriptTextReader::ReadTokenBounded(const char* set, int32_t count, char* target, int32_t n)
{
    if (!target)
        return kEngineErrorNullPointer;
    Cursor c = Begin();
    int32_t k = 0;
    bool first = true;
    for (;;) {
        SkipComments(c);
        if (c.pos >= c.size)
            break;
        uint8_t ch = c.text[c.pos];
        if (ch == '"') {
            // A quote opens a quoted token only at the start. After other bytes it ends the token
            // and stays for the next read: ab"cd" gives ab first.
            if (!first)
                break;
            ++c.pos;
            // Inside quotes, delimiters and comment openers are ordinary bytes.
            while (c.pos < c.size && c.text[c.pos] != 0 && c.text[c.pos] != '"') {
                if (!TakeTokenByte(c, target, k, n)) {
                    lastTokenLength_ = k;
                    End(c);
                    return kEngineOk;  // cut: no terminator
                }
            }
            if (c.pos < c.size && c.text[c.pos] == '"')
                ++c.pos;
            break;
        }
        if (InSet(set, count, ch))
            break;
        if (!TakeTokenByte(c, target, k, n)) {
            lastTokenLength_ = k;
            End(c);
            return kEngineOk;  // cut: no terminator
        }
        first = false;
    }
    target[k] = 0;
    lastTokenLength_ = k;
    End(c);
    return kEngineOk;
}

// The buffer must hold n + 1 bytes, since the terminator goes to target[n] even for a shorter
// token. A null target or negative n returns before any token is read and leaves lastTokenResult_
// as it was.
bool ScriptTextReader::ReadNumberToken(char* target, int32_t n)
{
    if (!target || n < 0)
        return false;
    lastTokenResult_ = NextTokenBounded(target, n);
    if (lastTokenResult_ != kEngineOk)
        return false;
    target[n] = 0;  // a cut token is converted from its first n bytes
    return true;
}

int32_t ScriptTextReader::ReadInt(char* target, int32_t n)
{
    // 0 means either a failed read or a token worth 0.
    return ReadNumberToken(target, n) ? ConvertInt(target) : 0;
}

uint32_t ScriptTextReader::ReadUInt(char* target, int32_t n)
{
    return ReadNumberToken(target, n) ? ConvertUInt(target) : 0;
}

uint32_t ScriptTextReader::ReadHex(char* target, int32_t n)
{
    return ReadNumberToken(target, n) ? ConvertHex(target) : 0;
}

double ScriptTextReader::ReadFloat(char* target, int32_t n)
{
    return ReadNumberToken(target, n) ? ConvertFloat(target) : 0.0;
}

uint32_t ScriptTextReader::ReadHexDword(char* target, int32_t n)
{
    return ReadNumberToken(target, n) ? ConvertHexDword(target) : 0;
}

namespace {

int HexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int DecDigit(uint8_t c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// Bits of a pattern after "0b": 1 * O o are set, 0 - X x clear.
int PrefixedBit(uint8_t c)
{
    if (c == '1' || c == '*' || c == 'O' || c == 'o')
        return 1;
    if (c == '0' || c == '-' || c == 'X' || c == 'x')
        return 0;
    return -1;
}

// Bits of a pattern that begins with a pattern letter: * O o set, - X x clear.
int LetterBit(uint8_t c)
{
    if (c == '*' || c == 'O' || c == 'o')
        return 1;
    if (c == '-' || c == 'X' || c == 'x')
        return 0;
    return -1;
}

// For each character: a NUL stops; the value is multiplied by the base; a
// character that is no digit stops (so a trailing foreign character leaves the
// digits' value times the base). Unsigned arithmetic wraps.
uint32_t Convert(const char* s, uint32_t base, int (*digit)(uint8_t), int maxDigits = -1)
{
    uint32_t v = 0;
    for (int i = 0; s[i] && (maxDigits < 0 || i < maxDigits); ++i) {
        // Multiplying before the digit test makes "12a" in base 10 give 120, while "12" gives 12.
        v *= base;
        int d = digit(uint8_t(s[i]));
        if (d < 0)
            break;
        v += uint32_t(d);
    }
    return v;
}

bool IsPatternLetter(char c)
{
    return c == 'O' || c == 'o' || c == 'X' || c == 'x';
}

}  // namespace

int32_t ScriptTextReader::ConvertInt(const char* t)
{
    if (!t)
        return 0;
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        return int32_t(Convert(t + 2, 16, HexDigit));
    if (t[0] == '0' && (t[1] == 'b' || t[1] == 'B'))
        return int32_t(Convert(t + 2, 2, PrefixedBit));
    // Only letters select a pattern here, because a leading "-" is a sign; a leading "*" falls
    // through to decimal and gives 0.
    if (IsPatternLetter(t[0]))
        return int32_t(Convert(t, 2, LetterBit));
    if (t[0] == '-')
        return int32_t(0u - Convert(t + 1, 10, DecDigit));
    return int32_t(Convert(t, 10, DecDigit));
}

uint32_t ScriptTextReader::ConvertUInt(const char* t)
{
    if (!t)
        return 0;
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        return Convert(t + 2, 16, HexDigit);
    if (t[0] == '0' && (t[1] == 'b' || t[1] == 'B'))
        return Convert(t + 2, 2, PrefixedBit);
    // With no sign to parse, "-" is a clear bit here: "-**" gives binary 011, which is 3.
    if (IsPatternLetter(t[0]) || t[0] == '*' || t[0] == '-')
        return Convert(t, 2, LetterBit);
    return Convert(t, 10, DecDigit);
}

uint32_t ScriptTextReader::ConvertHex(const char* t)
{
    if (!t)
        return 0;
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        t += 2;
    // More than eight digits keep the low 32 bits: "123456789" gives 0x23456789.
    return Convert(t, 16, HexDigit);
}

uint32_t ScriptTextReader::ConvertHexDword(const char* t)
{
    // Stops after eight digits without looking at the ninth, so "123456789" gives 0x12345678. No
    // prefix is skipped: "0x10" stops at the x and gives 0.
    return t ? Convert(t, 16, HexDigit, 8) : 0;
}

double ScriptTextReader::ConvertFloat(const char* t)
{
    if (!t)
        return 0.0;
    bool negative = t[0] == '-';
    if (negative)
        ++t;
    double v = 0.0;
    bool point = false;
    int fraction = 0;
    for (; *t; ++t) {
        uint8_t c = uint8_t(*t);
        if (c == '.' && !point) {
            // The first point is passed before the multiplication; a second one counts as a
            // foreign character and ends the number.
            point = true;
            continue;
        }
        v *= 10.0;
        int d = DecDigit(c);
        if (d < 0)
            break;
        v += d;
        if (point)
            ++fraction;
    }
    // The digits were gathered as a whole number and are scaled down here: "12.5" is 125 with one
    // fraction digit. A foreign character has already cost a factor of ten, so "1.5f" gives about
    // 15.
    for (int i = 0; i < fraction; ++i)
        v *= 0.1;
    return negative ? -v : v;
}
