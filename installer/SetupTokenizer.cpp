/*
 * Splits a byte buffer into tokens, and with the same buffer and position builds a file to be
 * written. Reading goes through Load or LoadFromMemory and then ReadToken; writing goes through
 * Create, Append and Save. Since a quoted token may be empty, a reader has to ask AtEnd, not test
 * for an empty string, to know that the input is used up.
 */
#include "installer/SetupTokenizer.h"

#include <algorithm>

#include "installer/SetupFiles.h"

namespace {
bool IsDelimiter(uint8_t c) { return c == '\t' || c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ';'; }
}  // namespace

int SetupTokenizer::Load(const char* fileName) {
    // Released first, so a failed load leaves the object empty.
    Release();
    std::string bytes;
    if (!fileName || !SetupReadWholeFile(fileName, bytes)) return 0;
    LoadFromMemory(bytes);
    return 1;
}

void SetupTokenizer::LoadFromMemory(std::string_view bytes) {
    Release();
    buffer_.assign(bytes.begin(), bytes.end());
    buffer_.push_back(0);
    size_ = bytes.size();
    owned_ = true;
    atEnd_ = false;
    pos_ = 0;
}

int SetupTokenizer::Create(std::size_t size) {
    if (owned_) return 0;
    buffer_.assign(size, 0);
    size_ = size;
    owned_ = true;
    atEnd_ = false;
    pos_ = 0;
    return 1;
}

void SetupTokenizer::Append(std::string_view text) {
    for (char c : text) {
        if (pos_ >= size_) return;  // the record is sized by its writer; never write past it
        buffer_[pos_++] = static_cast<uint8_t>(c);
    }
}

int SetupTokenizer::Save(const char* fileName) const {
    if (!fileName) return 0;
    // pos_ is the write position after Append, so a record shorter than its buffer is saved
    // without the unused zeros.
    const std::size_t n = std::min(size_, pos_);
    return SetupWriteWholeFile(fileName, std::string_view(reinterpret_cast<const char*>(buffer_.data()), n)) ? 1 : 0;
}

void SetupTokenizer::Release() {
    buffer_.clear();
    size_ = 0;
    owned_ = false;
    atEnd_ = false;
    pos_ = 0;
}

std::string SetupTokenizer::ReadToken(std::size_t limit) {
    std::string token;
    const std::size_t room = limit > 0 ? limit - 1 : 0;
    if (pos_ >= size_) {
        atEnd_ = true;
        return token;
    }
    auto at = [&](std::size_t i) -> uint8_t { return i < size_ ? buffer_[i] : 0; };
    while (pos_ < size_) {
        const uint8_t c = buffer_[pos_];
        // The position stays on the NUL, so further calls end here again.
        if (c == 0) {
            atEnd_ = true;
            return token;
        }
        if (IsDelimiter(c)) {
            ++pos_;
            if (!token.empty()) return token;
            continue;
        }
        if (c == '/' && (at(pos_ + 1) == '/' || at(pos_ + 1) == '*')) {
            if (at(pos_ + 1) == '/') {
                while (pos_ < size_ && buffer_[pos_] != '\n') ++pos_;
                if (pos_ < size_) ++pos_;
            } else {
                pos_ += 2;
                while (pos_ < size_ && !(buffer_[pos_] == '*' && at(pos_ + 1) == '/')) ++pos_;
                pos_ = std::min(pos_ + 2, size_);
            }
            // A comment also ends the token before it, as a blank would.
            if (!token.empty()) return token;
            continue;
        }
        if (c == '"') {
            // Quotes do not start a new token: ab"c d" gives abc d. Inside them delimiters and
            // comment marks are plain text.
            ++pos_;
            while (pos_ < size_) {
                const uint8_t q = buffer_[pos_];
                if (q == 0) {
                    atEnd_ = true;
                    return token;
                }
                if (q == '"') {
                    ++pos_;
                    return token;  // a closing quote ends the token, even an empty one
                }
                if (token.size() >= room) return token;
                // An @ before a quote keeps the quote as text: "a@"b" gives a"b.
                if (q == '@' && at(pos_ + 1) == '"') {
                    token.push_back('"');
                    pos_ += 2;
                    continue;
                }
                if (q != '\r' && q != '\n') token.push_back(static_cast<char>(q));
                ++pos_;
            }
            return token;  // unclosed: runs to the end of the buffer
        }
        if (token.size() >= room) return token;
        token.push_back(static_cast<char>(c));
        ++pos_;
    }
    // A token that runs to the end leaves atEnd_ false; the following call sets it.
    if (token.empty()) atEnd_ = true;  // only delimiters or a comment were left
    return token;
}
