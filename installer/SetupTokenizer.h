#pragma once
// Reads "install.ist" and the install record token by token, and writes the record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SetupTokenizer {
public:
    // Token limit of the parser; the launcher reads the install path with 260.
    static constexpr std::size_t kTokenLimit = 1000;

    // Whole file into a buffer one byte longer, NUL at the end. 0 when it cannot be read.
    int Load(const char* fileName);
    // Same from memory (tests, the install record).
    void LoadFromMemory(std::string_view bytes);
    // An empty buffer of that size; 0 when a buffer is already owned.
    int Create(std::size_t size);
    // Copies the text at the position and advances it; text past the buffer is dropped.
    void Append(std::string_view text);
    // Writes the first min(size, position) bytes; 0 when the file cannot be created.
    int Save(const char* fileName) const;
    // The next token, at most limit - 1 bytes (the field keeps its terminator); the
    // rest of a longer run starts the next token.
    std::string ReadToken(std::size_t limit = kTokenLimit);
    bool AtEnd() const { return atEnd_; }
    void Release();

    std::size_t Position() const { return pos_; }
    std::string_view Contents() const { return {reinterpret_cast<const char*>(buffer_.data()), buffer_.size()}; }

private:
    std::vector<uint8_t> buffer_;  // for a loaded file: its bytes and a NUL
    std::size_t size_ = 0;         // bytes before the added NUL
    bool owned_ = false;
    bool atEnd_ = false;
    std::size_t pos_ = 0;
};
