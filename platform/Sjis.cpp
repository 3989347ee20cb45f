#include "platform/Sjis.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

uint8_t FoldAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

// One converter per direction and thread; iconv state is not shared.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    std::string Run(std::string_view in, std::size_t badUnit) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, sizeof buf - dstLeft);
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // Invalid or incomplete input: one "?" for the unit, then go on after it.
            out.push_back('?');
            std::size_t skip = 1;
            if (badUnit == 0) {  // UTF-8: skip the whole sequence
                const uint8_t lead = static_cast<uint8_t>(*src);
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            } else if (IsSjisLeadByte(static_cast<uint8_t>(*src))) {
                skip = 2;
            }
            if (skip > srcLeft) skip = srcLeft;
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, sizeof buf - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    bool trail = false;  // the byte at i is the second byte of a pair
    for (;; ++i) {
        const bool endA = i >= a.size(), endB = i >= b.size();
        if (endA || endB) return endA && endB ? 0 : (endA ? -1 : 1);
        uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (!trail) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y) return x < y ? -1 : 1;
        // Equal bytes so far, so both strings agree on where the pairs are.
        trail = !trail && IsSjisLeadByte(static_cast<uint8_t>(a[i]));
    }
}

std::string FoldNoCase(std::string_view text) {
    std::string out(text);
    bool trail = false;
    for (char& c : out) {
        const uint8_t u = static_cast<uint8_t>(c);
        if (!trail) c = static_cast<char>(FoldAscii(u));
        trail = !trail && IsSjisLeadByte(u);
    }
    return out;
}

int CompareNoCase(const char* a, const char* b) {
    return CompareNoCase(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}

std::string SjisToUtf8(std::string_view sjis) {
    thread_local Converter c("UTF-8", "CP932");
    return c.Run(sjis, 1);
}

std::string Utf8ToSjis(std::string_view utf8) {
    thread_local Converter c("CP932", "UTF-8");
    return c.Run(utf8, 0);
}

const char* Sjis(std::string_view utf8) {
    static std::mutex lock;
    // Never destroyed: the texts it hands out are kept by callers to the end.
    static auto& cache = *new std::map<std::string, std::unique_ptr<std::string>, std::less<>>;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.emplace(std::string(utf8), std::make_unique<std::string>(Utf8ToSjis(utf8))).first;
    return it->second->c_str();
}

} // namespace platform
