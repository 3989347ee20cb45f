#include "installer/SetupLz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::size_t kHeader = 14;
constexpr uint32_t kWindow = 4096;
constexpr uint32_t kStart = kWindow - 16;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 18;

}  // namespace

bool LzExpand(std::string_view file, std::string* out, std::size_t limit) {
    out->clear();
    if (file.size() < sizeof kMagic || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        if (file.size() > limit) return false;
        out->assign(file);
        return true;
    }
    if (file.size() < kHeader || file[8] != 'A') return false;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const uint32_t length = uint32_t(p[10]) | uint32_t(p[11]) << 8 | uint32_t(p[12]) << 16 | uint32_t(p[13]) << 24;
    if (length > limit) return false;
    out->reserve(length);
    uint8_t window[kWindow];
    std::memset(window, ' ', sizeof window);
    uint32_t pos = kStart;
    std::size_t i = kHeader;
    const std::size_t n = file.size();
    while (i < n && out->size() < length) {
        const uint8_t flags = p[i++];
        for (int bit = 0; bit < 8 && out->size() < length; ++bit) {
            if (flags & (1u << bit)) {
                if (i >= n) return false;
                const uint8_t c = p[i++];
                out->push_back(char(c));
                window[pos] = c;
                pos = (pos + 1) & (kWindow - 1);
            } else {
                if (i + 1 >= n) return false;
                const uint8_t b0 = p[i++], b1 = p[i++];
                uint32_t from = uint32_t(b0) | uint32_t(b1 & 0xF0) << 4;
                const uint32_t count = uint32_t(b1 & 0x0F) + kMinMatch;
                for (uint32_t k = 0; k < count && out->size() < length; ++k) {
                    const uint8_t c = window[from];
                    from = (from + 1) & (kWindow - 1);
                    out->push_back(char(c));
                    window[pos] = c;
                    pos = (pos + 1) & (kWindow - 1);
                }
            }
        }
    }
    return out->size() == length;
}

std::string LzCompress(std::string_view bytes) {
    std::string out(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    out.push_back('A');
    out.push_back(0);
    const uint32_t length = uint32_t(bytes.size());
    for (int s = 0; s < 32; s += 8) out.push_back(char((length >> s) & 0xFF));
    // The encoder keeps the decoder's window so that matches may reach into the blanks
    // the window starts with.
    uint8_t window[kWindow];
    std::memset(window, ' ', sizeof window);
    uint32_t pos = kStart;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t flagAt = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8 && i < bytes.size(); ++bit) {
            uint32_t best = 0, bestFrom = 0;
            const uint32_t most = uint32_t(std::min<std::size_t>(kMaxMatch, bytes.size() - i));
            if (most >= kMinMatch) {
                for (uint32_t back = 1; back < kWindow - kMaxMatch; ++back) {
                    const uint32_t from = (pos - back) & (kWindow - 1);
                    uint32_t len = 0;
                    // Copies may overlap the bytes being written, as in the decoder.
                    while (len < most) {
                        const uint32_t at = (from + len) & (kWindow - 1);
                        const uint8_t c = len < back ? window[at] : uint8_t(bytes[i + len - back]);
                        if (c != uint8_t(bytes[i + len])) break;
                        ++len;
                    }
                    if (len > best) {
                        best = len;
                        bestFrom = from;
                        if (len == most) break;
                    }
                }
            }
            uint32_t step = 1;
            if (best >= kMinMatch) {
                out.push_back(char(bestFrom & 0xFF));
                out.push_back(char(((bestFrom >> 4) & 0xF0) | (best - kMinMatch)));
                step = best;
            } else {
                flags |= uint8_t(1u << bit);
                out.push_back(bytes[i]);
            }
            for (uint32_t k = 0; k < step; ++k) {
                window[pos] = uint8_t(bytes[i++]);
                pos = (pos + 1) & (kWindow - 1);
            }
        }
        out[flagAt] = char(flags);
    }
    return out;
}
