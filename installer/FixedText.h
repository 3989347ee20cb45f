#pragma once
// A text field of a fixed byte size, as the installer's records keep them. It holds
// at most N - 1 bytes so the terminator always fits; an assignment or append that
// would not fit is refused and leaves the field unchanged.
#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t kCapacity = N - 1;

    bool Assign(std::string_view text) {
        if (text.size() > kCapacity) return false;
        std::memcpy(data_, text.data(), text.size());
        size_ = text.size();
        data_[size_] = '\0';
        return true;
    }
    bool Append(std::string_view text) {
        if (size_ + text.size() > kCapacity) return false;
        std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
        data_[size_] = '\0';
        return true;
    }
    void Clear() { size_ = 0; data_[0] = '\0'; }
    const char* c_str() const { return data_; }
    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    char data_[N] = {};
    std::size_t size_ = 0;
};
