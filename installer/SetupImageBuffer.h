#pragma once
// The installer's 16-bit pictures (RGB555, rows top to bottom, bit 15 ignored), their
// files (".cwl", ".cwd", 16-bit ".bmp") and the copies between pictures and the surface.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/FixedText.h"

class SetupSurface;

// 5-bit channel to byte.
extern const std::array<uint8_t, 32> kExpand5To8;
// T[k][l] = k * l / 31.
const std::array<std::array<uint8_t, 32>, 32>& TintTable();

// The ".cwd" picture file: a 56-byte header (width and height stored less the size
// addend and a per-file byte k), then the RGB555 words top row first.
struct CwdImageFormat {
    static constexpr std::size_t kHeaderSize = 56;
    static constexpr int32_t kMaxSide = 4096;
    // Our own size addend.
    static constexpr uint32_t kDefaultAddend = 0x2F5A1C3Bu;
    static std::string Encode(int32_t width, int32_t height, const uint16_t* pixels, uint8_t k, uint32_t addend);
};

class SetupImageBuffer {
public:
    SetupImageBuffer();
    // Before the window exists only BMP files are read; the window's creation turns the
    // other formats on with the size addend.
    static void EnableImageFiles(uint32_t addend);
    static void DisableImageFiles();

    // 0 when a picture is held, else 1. The pixels start black.
    int Create(int32_t width, int32_t height);
    // 0 when empty, else 1.
    int Release();
    // Mode 0 a new buffer; 1 only into an empty picture; 2 into the buffer held (a larger
    // image fails); 3 into the buffer held unless the image is larger. 1 or 0; a failed
    // load leaves the picture as it was.
    int Load(std::string_view name, int mode = 0);

    // Clipped to the picture; 0 when empty.
    int Tint(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    int CopyToSurface(SetupSurface& s, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t px, int32_t py) const;
    int CopyToPicture(SetupImageBuffer& d, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t ox, int32_t oy) const;
    int GrabFromSurface(SetupSurface& s, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t px, int32_t py);

    bool Loaded() const { return loaded_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    std::string_view Name() const { return name_.view(); }
    uint16_t* Row(int32_t y) { return pixels_.data() + std::size_t(y) * width_; }
    const uint16_t* Row(int32_t y) const { return pixels_.data() + std::size_t(y) * width_; }

private:
    int Accept(std::string_view name, int mode, int32_t w, int32_t h, const uint8_t* rows, std::ptrdiff_t stride);

    bool loaded_ = false;
    FixedText<256> name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint16_t> pixels_;
};
