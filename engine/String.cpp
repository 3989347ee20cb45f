/*
 * Owns a heap buffer with a recorded length and capacity, where a buffer's capacity stays above
 * the length to leave room for the terminator. Assigning and appending go through AssignBytes and
 * AppendBytes, which grow by way of Reserve, which rounds the size, and Reallocate, which replaces
 * the buffer. A failed allocation throws nothing: it leaves no buffer and zero length, so code
 * that grows must test text_ afterwards. Cuts ask SplitsDoubleByteChar where a character begins.
 */
#include "engine/String.h"

#include <cstring>
#include <new>

#include "platform/Sjis.h"

// Reserve reads both settings at each call, so a change leaves existing buffers as they are until
// they are next resized.
int32_t g_StringDefaultCapacity = 16;
int32_t g_StringGrowStep = 16;

namespace {
int32_t Length(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

// The recorded text and a terminator: after Fill the byte at the length is not one.
void CopyText(char* to, const char* from, int32_t length) {
    std::memcpy(to, from, size_t(length));
    to[length] = '\0';
}
}  // namespace

String::String() {
    const int32_t n = g_StringDefaultCapacity;
    text_ = new (std::nothrow) char[n];
    if (text_) {
        text_[0] = '\0';
        capacity_ = n;
    }
}

String String::StringWithCapacity(int32_t n) {
    String s{NoBuffer{}};
    // A nonzero n is taken as the exact capacity; with the initial settings, 0 gives 16 through
    // Reserve.
    if (n != 0) s.Reallocate(n);
    else s.Reserve(0);
    if (s.text_) s.text_[0] = '\0';
    s.length_ = 0;
    return s;
}

String String::StringFromText(const char* text, int32_t minimum) {
    String s{NoBuffer{}};
    // A null text gives a string without a buffer, while an empty text gets one.
    if (!text) return s;
    const int32_t a = Length(text);
    // A minimum gives an exact size: "abc" with 10 gets 11 bytes. Without one, Reserve(4) rounds
    // up to 32 under the initial settings.
    if (minimum != 0) s.Reallocate((minimum > a ? minimum : a) + 1);
    else s.Reserve(a + 1);
    if (s.text_ && a < s.capacity_) {
        std::memcpy(s.text_, text, size_t(a) + 1);
        s.length_ = a;
    }
    return s;
}

String::String(const String& other) : String(NoBuffer{}) {
    if (!other.text_) return;
    // The copy takes over the source's capacity as well as its text.
    Reallocate(other.capacity_);
    if (text_) CopyText(text_, other.text_, other.length_);
    length_ = text_ ? other.length_ : 0;
}

String& String::operator=(const String& other) {
    if (this != &other) {
        // AssignString ignores a source without a buffer, so that case is handled here to make
        // this string match it.
        if (!other.text_) {
            delete[] text_;
            text_ = nullptr;
            length_ = capacity_ = 0;
        } else {
            AssignString(other);
        }
    }
    return *this;
}

String::String(String&& other) noexcept : text_(other.text_), length_(other.length_), capacity_(other.capacity_) {
    // The source must give up the pointer, or both destructors would delete the same buffer.
    other.text_ = nullptr;
    other.length_ = other.capacity_ = 0;
}

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        delete[] text_;
        text_ = other.text_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.text_ = nullptr;
        other.length_ = other.capacity_ = 0;
    }
    return *this;
}

String::~String() { delete[] text_; }

void String::Reallocate(int32_t n) {
    // With 5 bytes of text, a request for 3 becomes 6: the text and its terminator.
    if (text_ && n <= length_) n = length_ + 1;  // the text is never cut
    if (n == capacity_) return;
    if (n <= 0) {
        if (n < 0) {  // an impossible size, as a failed allocation
            delete[] text_;
            text_ = nullptr;
            capacity_ = length_ = 0;
        }
        return;
    }
    // The old buffer must outlive this allocation because the text is copied from it. On failure
    // the old text is given up as well.
    char* fresh = new (std::nothrow) char[n];
    if (!fresh) {
        delete[] text_;
        text_ = nullptr;
        capacity_ = length_ = 0;
        return;
    }
    if (text_) CopyText(fresh, text_, length_);
    else fresh[0] = '\0';
    delete[] text_;
    text_ = fresh;
    capacity_ = n;
}

// Rounds up from the default capacity in whole grow steps. With 16 and 16, n = 40 gives q = 1 and
// 48, and n = 16 gives q = 0 and 32. The result may also be below the present capacity, in which
// case the buffer shrinks, though never below the text.
void String::Reserve(int32_t n) {
    const int32_t d = g_StringDefaultCapacity, s = g_StringGrowStep;
    const int64_t q = (int64_t(n) - d) / s;  // truncation toward zero
    const int64_t want = d + s * (q + 1);
    // A size no buffer can have fails like an allocation: the string is left empty.
    Reallocate(want > INT32_MAX ? -1 : int32_t(want));
}

void String::SetDefaultCapacity(int32_t n) {
    if (n > 0) g_StringDefaultCapacity = n;
}

void String::SetGrowStep(int32_t n) {
    // Zero is refused because Reserve divides by the step.
    if (n > 0) g_StringGrowStep = n;
}

// The text must not lie in this string's own buffer, since Reserve may free that before the copy;
// Assign sees to this.
void String::AssignBytes(const char* text, int32_t a) {
    if (a >= capacity_) Reserve(a + 1);
    // Tested again because Reserve may have failed and left no buffer.
    if (!text_ || a >= capacity_) return;
    std::memmove(text_, text, size_t(a));
    text_[a] = '\0';
    length_ = a;
}

void String::AppendBytes(const char* text, int32_t a) {
    const int32_t total = length_ + a;
    // Equality counts as full because the terminator needs a byte: 13 + 3 = 16 does not fit a
    // capacity of 16, and Reserve(17) gives 32.
    if (total >= capacity_) Reserve(total + 1);
    if (!text_ || total >= capacity_) return;
    std::memmove(text_ + length_, text, size_t(a));
    text_[total] = '\0';
    length_ = total;
}

String& String::Assign(const char* text) {
    if (text) {
        // The text may live inside this string's own buffer: copy it first.
        if (text_ && text >= text_ && text < text_ + capacity_) {
            String copy = StringFromText(text);
            AssignBytes(copy.c_str(), copy.length_);
        } else {
            AssignBytes(text, Length(text));
        }
    }
    return *this;
}

String& String::AssignString(const String& other) {
    if (other.text_ && &other != this) AssignBytes(other.text_, other.length_);
    return *this;
}

String& String::Append(const char* text) {
    if (text) {
        // As in Assign, a pointer into the own buffer would dangle once growing replaces it.
        if (text_ && text >= text_ && text < text_ + capacity_) {
            String copy = StringFromText(text);
            AppendBytes(copy.c_str(), copy.length_);
        } else {
            AppendBytes(text, Length(text));
        }
    }
    return *this;
}

String& String::AppendString(const String& other) {
    if (!other.text_) return *this;
    if (&other == this) {
        // Appending to itself needs a copy, as growing would free the source before it is read.
        String copy(other);
        AppendBytes(copy.text_, copy.length_);
    } else {
        AppendBytes(other.text_, other.length_);
    }
    return *this;
}

char String::CharAt(int32_t pos) const { return (text_ && pos >= 0 && pos < length_) ? text_[pos] : '\0'; }

int32_t String::Find(const char* text, int32_t pos) const {
    // Null text, a missing buffer and a position outside the text all count as not found, as does
    // an empty search text below.
    if (!text || pos < 0 || pos >= capacity_ || !text_ || pos >= length_) return -1;
    const int32_t n = Length(text);
    if (n == 0) return -1;
    // The recorded length is the bound, not a terminator: "ab" in "abcab" from 1 is found at 3.
    for (int32_t i = pos; i + n <= length_; ++i)
        if (std::memcmp(text_ + i, text, size_t(n)) == 0) return i;
    return -1;
}

int32_t String::FindString(const String& other, int32_t pos) const { return Find(other.text_, pos); }

int32_t String::FindChar(char ch, int32_t pos) const {
    if (pos < 0 || pos >= capacity_ || !text_) return -1;
    for (int32_t i = pos; i < length_; ++i)
        if (text_[i] == ch) return i;
    return -1;
}

int String::CompareNoCase(const char* text) const { return platform::CompareNoCase(text_, text); }

int String::CompareNoCaseString(const String& other) const { return platform::CompareNoCase(text_, other.text_); }

// Walks whole characters until pos is reached or passed; passing it means pos is on a trail byte.
// In 93 FA 96 7B, pos 1 stops at 2 and gives 1, while pos 2 stops at 2 and gives 0.
int String::SplitsDoubleByteChar(int32_t pos) const {
    if (pos <= 0 || pos >= capacity_ || !text_) return 0;
    // Character boundaries are found from the start of the text: looking back from pos
    // cannot tell a trail byte in the lead range (日本 is 93 FA 96 7B) from a lead byte.
    int32_t i = 0;
    while (i < pos) i += platform::IsSjisLeadByte(static_cast<uint8_t>(text_[i])) ? 2 : 1;
    return i > pos ? 1 : 0;
}

void String::Truncate(int32_t pos) {
    if (!text_ || pos < 0 || pos >= length_) return;
    // Steps back so that the halved character is dropped whole: cutting 93 FA 96 7B at 3 leaves 2
    // bytes.
    if (SplitsDoubleByteChar(pos)) --pos;
    text_[pos] = '\0';
    length_ = pos;
}

void String::KeepRight(int32_t n) {
    if (!text_ || n < 0 || n >= length_) return;
    int32_t start = length_ - n;
    // Here the cut moves forward, so the result may be one byte shorter than n.
    if (SplitsDoubleByteChar(start)) ++start;
    const int32_t kept = length_ - start;
    // The ranges may overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(text_, text_ + start, size_t(kept) + 1);
    length_ = kept;
}

void String::Mid(int32_t pos, int32_t n) {
    if (n <= 0) return;
    if (pos < 0) {
        // The part before the text uses up some of the count: pos -2 with n 5 becomes pos 0 with n
        // 3.
        n += pos;
        if (n <= 0) return;
        pos = 0;
    }
    if (pos + n < length_) {
        // The tail goes first, so that the wanted bytes are the rightmost: "abcdef" with pos 1 and
        // n 3 becomes "abcd", then "bcd".
        Truncate(pos + n);
        KeepRight(n);
    } else {
        KeepRight(length_ - pos);
    }
}

void String::Fill(char ch) {
    if (!text_ || capacity_ <= 0) return;
    // Fills the capacity, not the length, and leaves length_ alone: with capacity 16, 15 bytes are
    // set and the terminator goes to index 15.
    std::memset(text_, ch, size_t(capacity_) - 1);
    text_[capacity_ - 1] = '\0';
}
