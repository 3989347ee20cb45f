/*
 * Holds a byte string together with its byte length and its number of one- and two-byte
 * characters, and reads decimal numbers from text. Assign refreshes both counts, and the number
 * methods pass the bytes on to the two free functions. Character boundaries are found by walking
 * from the first byte, since a second byte may itself fall in the lead-byte range.
 */
#include "installer/SetupString.h"

#include <climits>

bool SetupIsNumber(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i == 0) continue;
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int32_t SetupToInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX so that a minus sign can still reach INT32_MIN:
        // "-2147483648" stays exact, while "2147483648" ends as 2147483647.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturate, never overflow
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

void SetupString::Assign(const char* text) {
    Release();
    if (!text || !*text) return;
    data_ = text;
    length_ = static_cast<int32_t>(data_.size());
    RecountCharacters();
}

void SetupString::Release() {
    data_.clear();
    length_ = 0;
    chars_ = 0;
}

bool SetupString::IsNumber() const { return !data_.empty() && SetupIsNumber(data_); }

int32_t SetupString::ToInteger() const { return data_.empty() ? 0 : SetupToInteger(data_); }

void SetupString::RecountCharacters() {
    chars_ = 0;
    for (int32_t i = 0; i < length_; ++i) {
        // A lead byte takes whatever byte follows it; as the last byte it counts alone. Bytes 0x82
        // 0xA0 0x41 give 2 characters.
        if (SetupIsLeadByte(static_cast<unsigned char>(data_[i])) && i + 1 < length_) ++i;
        ++chars_;
    }
}

// Pairs bytes exactly as RecountCharacters does: for 0x82 0xA0 0x41, indexes 0 to 3 give 2, 3, 1
// and 0.
int SetupString::CharClassAt(int32_t index) const {
    if (index < 0 || index > length_) return 255;
    if (index == length_) return 0;  // the terminator
    for (int32_t i = 0; i < length_; ++i) {
        const bool lead = SetupIsLeadByte(static_cast<unsigned char>(data_[i])) && i + 1 < length_;
        if (i == index) return lead ? 2 : (data_[i] == '\0' ? 0 : 1);
        if (lead) {
            if (i + 1 == index) return 3;
            ++i;
        }
    }
    return 255;
}
