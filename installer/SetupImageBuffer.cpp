/*
 * Holds RGB555 pictures in memory, reads them from disk, tints them and copies rectangles between
 * pictures and the surface. Load finds the file and checks its header and size, then hands a row
 * pointer and a stride to Accept, which replaces or reuses the pixel buffer. The copies pass
 * through Clip first and then work row by row. The switch for the .cwl and .cwd formats and their
 * size addend are shared by all pictures, so EnableImageFiles has to run before a Load that needs
 * them.
 */
#include "installer/SetupImageBuffer.h"

#include <algorithm>
#include <cstring>

#include "installer/SetupLz.h"
#include "installer/SetupSurface.h"
#include "platform/FileSystem.h"

// Each entry shifted right by 3 gives back its index (index 4 is 33, and 33 >> 3 is 4), so a
// picture copied to a 32-bit surface and grabbed again keeps its colours.
const std::array<uint8_t, 32> kExpand5To8 = {0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,
                                             90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                             181, 189, 198, 206, 214, 222, 231, 238, 246, 255};

const std::array<std::array<uint8_t, 32>, 32>& TintTable() {
    // Built on the first call and shared from then on; the constructor makes that call, so no Tint
    // has to wait for it.
    static const auto table = [] {
        std::array<std::array<uint8_t, 32>, 32> t{};
        for (int k = 0; k < 32; ++k)
            for (int l = 0; l < 32; ++l) t[k][l] = uint8_t(k * l / 31);
        return t;
    }();
    return table;
}

namespace {

bool g_filesEnabled = false;
uint32_t g_addend = 0;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Both rectangles' clipping: negative origins move both origins and shorten the
// rectangle; overhangs beyond either picture shorten it.
bool Clip(int32_t& dx, int32_t& dy, int32_t& w, int32_t& h, int32_t& sx, int32_t& sy, int32_t dw, int32_t dh, int32_t sw,
          int32_t sh) {
    // Moving one origin moves the other by the same amount, so the pixels still correspond: dx =
    // -3, sx = 0, w = 10 becomes dx = 0, sx = 3, w = 7.
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx >= dw || dy >= dh || sx >= sw || sy >= sh) return false;
    w = std::min({w, dw - dx, sw - sx});
    h = std::min({h, dh - dy, sh - sy});
    // The steps above can leave w or h at zero or below; that is caught here.
    return w > 0 && h > 0;
}

// Words in pairs where the row starts and the width allow 32-bit moves.
void CopyWords(uint16_t* to, const uint16_t* from, int32_t n, bool pairs) {
    if (pairs) {
        // An odd last word would be skipped here, which is why callers set pairs only for an even
        // width.
        for (int32_t i = 0; i + 1 < n; i += 2) {
            uint32_t v;
            std::memcpy(&v, from + i, 4);
            std::memcpy(to + i, &v, 4);
        }
    } else {
        for (int32_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// Takes 64-bit values so that sizes read from a file are tested before they are narrowed. The
// limit also keeps w * h * 2 to at most 33554432 bytes.
bool ValidSize(int64_t w, int64_t h) { return w >= 1 && h >= 1 && w <= CwdImageFormat::kMaxSide && h <= CwdImageFormat::kMaxSide; }

}  // namespace

std::string CwdImageFormat::Encode(int32_t width, int32_t height, const uint16_t* pixels, uint8_t k, uint32_t addend) {
    std::string s(kHeaderSize, '\0');
    // The subtraction wraps modulo 2^32 and the addition in Load wraps back: width 640 with addend
    // 16 and k 5 is stored as 619.
    Put32(s, 44, uint32_t(width) - addend - k);
    Put32(s, 48, uint32_t(height) - addend - k);
    s[52] = char(k);
    for (int64_t i = 0; i < int64_t(width) * height; ++i) {
        const uint16_t v = pixels[i] & 0x7FFF;
        s.push_back(char(v & 0xFF));
        s.push_back(char(v >> 8));
    }
    return s;
}

void SetupImageBuffer::EnableImageFiles(uint32_t addend) {
    g_filesEnabled = true;
    g_addend = addend;
}

void SetupImageBuffer::DisableImageFiles() { g_filesEnabled = false; }

SetupImageBuffer::SetupImageBuffer() { TintTable(); }

int SetupImageBuffer::Create(int32_t width, int32_t height) {
    if (loaded_) return 0;
    if (!ValidSize(width, height)) return 0;
    // Black, so that a missing background shows nothing left over.
    pixels_.assign(std::size_t(width) * std::size_t(height), 0);
    width_ = width;
    height_ = height;
    name_.Clear();
    loaded_ = true;
    return 1;
}

int SetupImageBuffer::Release() {
    if (!loaded_) return 0;
    pixels_.clear();
    // clear alone keeps the capacity; this asks for the memory back as well.
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    name_.Clear();
    loaded_ = false;
    return 1;
}

// The mode rules, then the rows (stride bytes apart, negative for bottom-up files).
int SetupImageBuffer::Accept(std::string_view name, int mode, int32_t w, int32_t h, const uint8_t* rows,
                             std::ptrdiff_t stride) {
    // Chooses between a new buffer and writing over the held one. Refusals come before the first
    // change to the picture, which is what leaves it intact when a load fails.
    bool fresh;
    switch (mode) {
    case 0: fresh = true; break;
    // Same as mode 0 at this point, because Load has already refused mode 1 for a held picture.
    case 1: fresh = true; break;
    case 2:
        if (!loaded_ || w > width_ || h > height_) return 0;
        fresh = false;
        break;
    case 3: fresh = !loaded_ || w > width_ || h > height_; break;
    default: return 0;
    }
    if (fresh) {
        if (name.size() > decltype(name_)::kCapacity) return 0;
        std::vector<uint16_t> px(std::size_t(w) * std::size_t(h), 0);
        pixels_.swap(px);
        width_ = w;
        height_ = h;
        name_.Assign(name);
    }
    // A reused buffer keeps its own width, height and name: a 100 x 50 image in a 640 x 480
    // picture replaces only the top left corner, and Row(y) still steps by 640.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = rows + stride * y;
        uint16_t* to = Row(y);
        for (int32_t x = 0; x < w; ++x) to[x] = Le16(row + 2 * x);
    }
    loaded_ = true;
    return 1;
}

int SetupImageBuffer::Load(std::string_view name, int mode) {
    // A picture already held under this name counts as loaded whatever the mode, and no file is
    // read.
    if (loaded_ && name_ == name) return 1;
    if (loaded_ && mode == 1) return 0;
    const std::string base(name);
    std::string file;
    if (g_filesEnabled) {
        std::string bytes;
        bool found = false;
        if (platform::ReadWholeFile(base + ".cwl", &bytes)) {
            found = true;
            const std::size_t limit = CwdImageFormat::kHeaderSize + std::size_t(CwdImageFormat::kMaxSide) * CwdImageFormat::kMaxSide * 2;
            if (!LzExpand(bytes, &file, limit)) return 0;
        } else if (platform::ReadWholeFile(base + ".cwd", &file)) {
            found = true;
        }
        // A .cwl or .cwd that exists but fails a check ends the load; the .bmp is not tried in its
        // place.
        if (found) {
            if (file.size() < CwdImageFormat::kHeaderSize) return 0;
            const auto* p = reinterpret_cast<const uint8_t*>(file.data());
            const uint32_t k = p[52];
            const int64_t w = int64_t(int32_t(Le32(p + 44) + g_addend + k));
            const int64_t h = int64_t(int32_t(Le32(p + 48) + g_addend + k));
            if (!ValidSize(w, h) || file.size() - CwdImageFormat::kHeaderSize < uint64_t(w * h * 2)) return 0;
            return Accept(name, mode, int32_t(w), int32_t(h), p + CwdImageFormat::kHeaderSize, std::ptrdiff_t(w * 2));
        }
    }
    if (!platform::ReadWholeFile(base + ".bmp", &file)) return 0;
    if (file.size() < 54) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    const uint8_t* info = p + 14;
    if (Le16(info + 14) != 16) return 0;
    const uint32_t compression = Le32(info + 16);
    // Bit fields only when they are the 555 layout.
    if (compression == 3) {
        if (file.size() < 66 || Le32(p + 54) != 0x7C00 || Le32(p + 58) != 0x03E0 || Le32(p + 62) != 0x001F) return 0;
    } else if (compression != 0) {
        return 0;
    }
    const int64_t w = int32_t(Le32(info + 4));
    // Widened to 64 bits so that negating the lowest 32-bit height cannot overflow.
    const int64_t rawH = int32_t(Le32(info + 8));
    const bool topDown = rawH < 0;
    const int64_t h = topDown ? -rawH : rawH;
    if (!ValidSize(w, h)) return 0;
    // The pixel offset from the file header when it points inside the file, else right
    // after the headers; rows padded to 4 bytes when the file holds them so.
    uint64_t offset = Le32(p + 10);
    const uint64_t packed = uint64_t(w) * 2, padded = (packed + 3) & ~uint64_t(3);
    if (offset < 54 || offset + packed * h > file.size()) offset = compression == 3 ? 66 : 54;
    // Width 3 packs to 6 bytes and pads to 8. With height 2 and offset 54, a file of 70 bytes or
    // more is read with stride 8, one of 66 to 69 bytes with stride 6.
    uint64_t stride = offset + padded * h <= file.size() ? padded : packed;
    if (offset + stride * h > file.size()) return 0;
    const uint8_t* first = p + offset;
    if (topDown) return Accept(name, mode, int32_t(w), int32_t(h), first, std::ptrdiff_t(stride));
    // Bottom-up files store the lowest row first, so reading begins at the last stored row and
    // steps backwards.
    return Accept(name, mode, int32_t(w), int32_t(h), first + stride * (h - 1), -std::ptrdiff_t(stride));
}

int SetupImageBuffer::Tint(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (!loaded_) return 0;
    if (x < 0) { w += x; x = 0; }
    if (y < 0) { h += y; y = 0; }
    w = std::min(w, width_ - x);
    h = std::min(h, height_ - y);
    // A rectangle wholly outside the picture still counts as success here, unlike in the copies,
    // which return 0.
    if (w <= 0 || h <= 0) return 1;
    const auto& t = TintTable();
    // Red is the low byte of colour. Each channel drops to 5 bits and scales the pixel: a channel
    // of 20 under 0x80 (16) becomes 20 * 16 / 31 = 10, and 0xFF leaves it unchanged.
    const uint32_t tr = (colour & 0xFF) >> 3, tg = ((colour >> 8) & 0xFF) >> 3, tb = ((colour >> 16) & 0xFF) >> 3;
    for (int32_t j = y; j < y + h; ++j) {
        uint16_t* row = Row(j);
        for (int32_t i = x; i < x + w; ++i) {
            const uint16_t v = row[i];
            row[i] = uint16_t(t[(v >> 10) & 31][tr] << 10 | t[(v >> 5) & 31][tg] << 5 | t[v & 31][tb]);
        }
    }
    return 1;
}

int SetupImageBuffer::CopyToSurface(SetupSurface& s, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t px,
                                    int32_t py) const {
    if (!loaded_ || !s.Ready()) return 0;
    if (!Clip(sx, sy, w, h, px, py, s.Width(), s.Height(), width_, height_)) return 0;
    if (s.BytesPerPixel() == 2) {
        const bool pairs = s.Width() % 2 == 0 && width_ % 2 == 0 && w % 2 == 0 && sx % 2 == 0 && px % 2 == 0;
        for (int32_t j = 0; j < h; ++j) CopyWords(s.Row16(sy + j) + sx, Row(py + j) + px, w, pairs);
    } else {
        for (int32_t j = 0; j < h; ++j) {
            uint32_t* to = s.Row32(sy + j) + sx;
            const uint16_t* from = Row(py + j) + px;
            for (int32_t i = 0; i < w; ++i) {
                const uint16_t v = from[i];
                to[i] = uint32_t(kExpand5To8[(v >> 10) & 31]) << 16 | uint32_t(kExpand5To8[(v >> 5) & 31]) << 8 |
                        kExpand5To8[v & 31];
            }
        }
    }
    return 1;
}

int SetupImageBuffer::CopyToPicture(SetupImageBuffer& d, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t ox,
                                    int32_t oy) const {
    if (!loaded_ || !d.loaded_) return 0;
    if (!Clip(dx, dy, w, h, ox, oy, d.width_, d.height_, width_, height_)) return 0;
    const bool pairs = d.width_ % 2 == 0 && width_ % 2 == 0 && w % 2 == 0 && dx % 2 == 0 && ox % 2 == 0;
    // memmove semantics when a picture copies onto itself.
    if (&d == this && dy > oy) {
        // Moving down, the lowest row goes first, or rows would be overwritten before they are
        // read: with oy = 0, dy = 1, h = 3 the order is 2 to 3, 1 to 2, 0 to 1.
        for (int32_t j = h - 1; j >= 0; --j) std::memmove(d.Row(dy + j) + dx, Row(oy + j) + ox, std::size_t(w) * 2);
        return 1;
    }
    if (&d == this) {
        for (int32_t j = 0; j < h; ++j) std::memmove(d.Row(dy + j) + dx, Row(oy + j) + ox, std::size_t(w) * 2);
        return 1;
    }
    for (int32_t j = 0; j < h; ++j) CopyWords(d.Row(dy + j) + dx, Row(oy + j) + ox, w, pairs);
    return 1;
}

int SetupImageBuffer::GrabFromSurface(SetupSurface& s, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t px,
                                      int32_t py) {
    if (!loaded_ || !s.Ready()) return 0;
    // The picture is the target here, so its origin and size take the first places in Clip and the
    // surface's take the second.
    if (!Clip(px, py, w, h, sx, sy, width_, height_, s.Width(), s.Height())) return 0;
    for (int32_t j = 0; j < h; ++j) {
        uint16_t* to = Row(py + j) + px;
        if (s.BytesPerPixel() == 2) {
            std::memcpy(to, s.Row16(sy + j) + sx, std::size_t(w) * 2);
        } else {
            const uint32_t* from = s.Row32(sy + j) + sx;
            for (int32_t i = 0; i < w; ++i) {
                const uint32_t v = from[i];
                to[i] = uint16_t((((v >> 16) & 0xFF) >> 3) << 10 | (((v >> 8) & 0xFF) >> 3) << 5 | ((v & 0xFF) >> 3));
            }
        }
    }
    return 1;
}
