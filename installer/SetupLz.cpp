/*
 * Expands and writes SZDD data: groups of one flag byte and up to eight items, each a literal byte
 * or a two-byte reference into a 4096-byte ring. LzExpand rebuilds the ring while it writes its
 * output. LzCompress keeps no ring but works out the position each input byte will have in it.
 * Both count from kStart, so a change to the window or match constants affects both directions and
 * the files already written.
 */
#include "installer/SetupLz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
    // Byte 9 is not checked; bytes 10 to 13 hold the expanded length, lowest byte first.
    if (file.size() < kHeader || file[8] != 'A') return false;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const uint32_t length = uint32_t(p[10]) | uint32_t(p[11]) << 8 | uint32_t(p[12]) << 16 | uint32_t(p[13]) << 24;
    // Tested before the resize, so a false length cannot claim more than limit bytes of memory.
    if (length > limit) return false;
    out->resize(length);
    uint8_t* o = reinterpret_cast<uint8_t*>(out->data());
    std::size_t done = 0;
    uint8_t window[kWindow];
    std::memset(window, ' ', sizeof window);
    uint32_t pos = kStart;
    std::size_t i = kHeader;
    const std::size_t n = file.size();
    while (i < n && done < length) {
        const uint8_t flags = p[i++];
        for (int bit = 0; bit < 8 && done < length; ++bit) {
            if (flags & (1u << bit)) {
                if (i >= n) break;
                const uint8_t c = p[i++];
                o[done++] = c;
                window[pos] = c;
                pos = (pos + 1) & (kWindow - 1);
            } else {
                if (i + 1 >= n) {
                    // A cut-off reference ends the outer loop too; the length test after it then
                    // reports failure.
                    i = n;
                    break;
                }
                const uint8_t b0 = p[i++], b1 = p[i++];
                // Bytes F0 F2 give position 0xFF0, which is kStart, and a count of 2 + 3 = 5.
                uint32_t from = uint32_t(b0) | uint32_t(b1 & 0xF0) << 4;
                const std::size_t count = std::min<std::size_t>((b1 & 0x0F) + kMinMatch, length - done);
                // Copied byte by byte because the source may run into the output: after a single
                // "a" at kStart, F0 F2 adds five more.
                for (std::size_t k = 0; k < count; ++k) {
                    const uint8_t c = window[from];
                    from = (from + 1) & (kWindow - 1);
                    o[done++] = c;
                    window[pos] = c;
                    pos = (pos + 1) & (kWindow - 1);
                }
            }
        }
    }
    if (done != length) {
        out->clear();
        return false;
    }
    return true;
}

std::string LzCompress(std::string_view bytes) {
    std::string out(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    out.push_back('A');
    out.push_back(0);
    const uint32_t length = uint32_t(bytes.size());
    for (int s = 0; s < 32; s += 8) out.push_back(char((length >> s) & 0xFF));
    // Greedy matches found through hash chains of three-byte prefixes; a source stays
    // usable while the decoder's window still holds it.
    constexpr uint32_t kHashSize = 1u << 14;
    constexpr int kDepth = 64;
    constexpr std::size_t kReach = kWindow - kMaxMatch;
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    std::vector<int64_t> head(kHashSize, -1);
    std::vector<int64_t> prev(n, -1);
    auto hash = [&](std::size_t i) { return ((uint32_t(in[i]) << 10) ^ (uint32_t(in[i + 1]) << 5) ^ in[i + 2]) & (kHashSize - 1); };
    auto insert = [&](std::size_t i) {
        // The hash reads three bytes, so the last two positions are left out.
        if (i + kMinMatch > n) return;
        const uint32_t h = hash(i);
        prev[i] = head[h];
        head[h] = int64_t(i);
    };
    std::size_t i = 0;
    while (i < n) {
        const std::size_t flagAt = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8 && i < n; ++bit) {
            std::size_t best = 0, bestFrom = 0;
            const std::size_t most = std::min<std::size_t>(kMaxMatch, n - i);
            if (most >= kMinMatch) {
                int64_t j = head[hash(i)];
                // Chains run from newest to oldest, so the first source out of reach ends the
                // search. The depth limit bounds the time spent on repetitive input. Different
                // prefixes can share a hash, hence the byte comparison.
                for (int depth = 0; j >= 0 && depth < kDepth && i - std::size_t(j) <= kReach; ++depth, j = prev[j]) {
                    std::size_t len = 0;
                    while (len < most && in[j + len] == in[i + len]) ++len;
                    if (len > best) {
                        best = len;
                        bestFrom = std::size_t(j);
                        if (len == most) break;
                    }
                }
            }
            std::size_t step = 1;
            if (best >= kMinMatch) {
                // Output byte k sits at (4080 + k) mod 4096 in the decoder's ring, so input offset
                // 16 becomes position 0.
                const uint32_t from = uint32_t(kStart + bestFrom) & (kWindow - 1);
                out.push_back(char(from & 0xFF));
                out.push_back(char(((from >> 4) & 0xF0) | uint32_t(best - kMinMatch)));
                step = best;
            } else {
                flags |= uint8_t(1u << bit);
                out.push_back(char(in[i]));
            }
            // Positions inside a match are entered too, but only after the search, so that none
            // finds itself.
            for (std::size_t k = 0; k < step; ++k) insert(i++);
        }
        out[flagAt] = char(flags);
    }
    return out;
}
