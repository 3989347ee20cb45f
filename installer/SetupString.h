#pragma once
// The installer's small string class, used for numeric tokens and character counts.
#include <cstdint>
#include <string>
#include <string_view>

class SetupString {
public:
    SetupString() = default;
    explicit SetupString(const char* text) { Assign(text); }
    virtual ~SetupString() = default;

    void Assign(const char* text);
    void Release();
    bool IsEmpty() const { return length_ <= 0; }
    // Every byte a decimal digit, "-" allowed at the first byte; no data is no number.
    bool IsNumber() const;
    // Standard decimal conversion (sign and leading digits), saturated to 32 bits.
    int32_t ToInteger() const;
    void RecountCharacters();
    // 255 outside the string, 2 on a lead byte, 3 on its second byte, 0 on a NUL,
    // 1 on any other single byte.
    int CharClassAt(int32_t index) const;

    int32_t GetLength() const { return length_; }
    int32_t GetCharCount() const { return chars_; }
    const char* GetText() const { return data_.empty() ? "" : data_.c_str(); }

private:
    std::string data_;  // empty stands for "no data"
    int32_t length_ = 0;
    int32_t chars_ = 0;
};

// The installer's rule for numbers, shared by the parser and the string class.
bool SetupIsNumber(std::string_view text);
int32_t SetupToInteger(std::string_view text);
// Lead byte of a two-byte character as the installer counts them (0x81-0x9F, 0xE0-0xFC).
inline bool SetupIsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
