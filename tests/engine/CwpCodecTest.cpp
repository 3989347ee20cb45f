/*
 * Tests the ".cwp" container, which is a PNG with some of its fixed parts cut away, and the pixels
 * that pass through it. Most tests follow one chain: Make32 fills a surface, SavePng encodes it,
 * ToCwp shortens it, and Load decodes the result into a 32-bit or 16-bit surface for comparison.
 * Damage is done to the bytes between these steps. Data without the container's tag goes to the
 * BMP reader, so some of the error codes expected here are that reader's.
 */
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "ImageCodecTestSupport.h"
#include "SurfaceTestSupport.h"
#include "engine/CwpCodec.h"
#include "engine/DrawingSurface.h"
#include "engine/Surface.h"

namespace {

struct Presenters {
    Presenters() {
        PresenterDesc desc;
        desc.width = 8;
        desc.height = 8;
        p16.Init(&desc);
        p32.Init(&desc);
    }
    Presenter16 p16;
    Presenter32 p32;
};

// pixels holds w * h values, top row first and without gaps; the surface may have a wider pitch,
// so each row is placed separately.
Surface* Make32(Presenter& p, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    Surface* s = p.CreateSurface(0);
    EXPECT_EQ(s->Create(w, h), 0);
    uint32_t* px = static_cast<uint32_t*>(s->LockPixels());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[y * s->GetPitch() + x] = pixels[size_t(y) * w + x];
    s->UnlockPixels();
    return s;
}

// The standard fixes the output of mt19937 for a given seed, so the same pixels appear on each
// platform. The top byte is random too, which lets a round trip show whether it is kept.
std::vector<uint32_t> Noise(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(size_t(w) * h);
    for (uint32_t& p : v) p = uint32_t(rng());
    return v;
}

template <class T>
std::vector<T> Pixels(Surface* s) {
    std::vector<T> out;
    const T* p = static_cast<const T*>(s->LockPixels());
    for (int32_t y = 0; p && y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(p[y * s->GetPitch() + x]);
    s->UnlockPixels();
    return out;
}

std::vector<uint8_t> SavePng(Surface* s) {
    CwpCodec codec;
    MemoryFile file;
    EXPECT_EQ(codec.SavePngStream(&file, s), 0);
    // The position after saving marks the end of the PNG.
    return FileBytes(file, file.GetBufferPosition());
}

std::vector<uint8_t> ToCwp(const std::vector<uint8_t>& png) {
    uint8_t* out = nullptr;
    int64_t n = 0;
    EXPECT_EQ(CwpCodec::PngToCwp(png.data(), int64_t(png.size()), &out, &n), 0);
    std::vector<uint8_t> v(out, out + n);
    // The converter hands over a buffer that the caller must release with std::free, so the bytes
    // are copied into a vector first. ToPng does the same.
    std::free(out);
    return v;
}

std::vector<uint8_t> ToPng(const std::vector<uint8_t>& cwp) {
    uint8_t* out = nullptr;
    int64_t n = 0;
    EXPECT_EQ(CwpCodec::CwpToPng(cwp.data(), int64_t(cwp.size()), &out, &n), 0);
    std::vector<uint8_t> v(out, out + n);
    std::free(out);
    return v;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit. This is the CRC that PNG chunks carry, computed here
        // without help from the codec under test.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PutBe(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Edits the IHDR data inside a ".cwp" (bytes 4..16) and stores a matching CRC.
std::vector<uint8_t> WithIhdr(std::vector<uint8_t> cwp, size_t offset, uint8_t value) {
    // The IHDR data follows the 4-byte tag: width at offset 0, height at 4, bit depth at 8, colour
    // type at 9 and interlacing at 12.
    cwp[4 + offset] = value;
    // A PNG chunk's CRC covers the type name as well as the data. The container does not store the
    // name, so it is put back in front of the 13 data bytes before summing.
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    chunk.insert(chunk.end(), cwp.begin() + 4, cwp.begin() + 17);
    PutBe(cwp, 17, Crc32(chunk.data(), chunk.size()));
    return cwp;
}

// The memory file is gone when this returns, so the pixels compared afterwards have to be the
// surface's own.
EngineError Load(Surface* s, const std::vector<uint8_t>& bytes) {
    MemoryFile file;
    FillFile(file, bytes);
    CwpCodec codec;
    return codec.LoadStream(s, &file);
}

TEST(CwpCodecTest, ContainerCutsAndRebuildsTheSamePng) {
    Presenters ps;
    // Noise does not compress, so the PNG carries several IDAT chunks.
    Surface* s = Make32(ps.p32, 120, 90, Noise(120, 90, 7));
    const std::vector<uint8_t> png = SavePng(s);
    ASSERT_GT(png.size(), 40000u);
    const std::vector<uint8_t> cwp = ToCwp(png);
    // The first 16 bytes (signature, IHDR length and name) shrink to a 4-byte tag, saving 12. Of
    // the 12 bytes of IEND only one is kept, saving 11. The remaining 4 are saved in between.
    EXPECT_EQ(cwp.size(), png.size() - 27);
    EXPECT_EQ(std::vector<uint8_t>(cwp.begin(), cwp.begin() + 4), (std::vector<uint8_t>{'C', 'W', 'D', 'P'}));
    // IHDR data: width and height big-endian, 8-bit RGBA, no interlace.
    EXPECT_EQ(std::vector<uint8_t>(cwp.begin() + 4, cwp.begin() + 17),
              (std::vector<uint8_t>{0, 0, 0, 120, 0, 0, 0, 90, 8, 6, 0, 0, 0}));
    EXPECT_EQ(cwp.back(), 0); // first byte of IEND's length
    EXPECT_EQ(ToPng(cwp), png);

    uint8_t* out = nullptr;
    int64_t n = 0;
    // Tag, IHDR data and CRC take 21 bytes, so 25 leaves only four for everything else, which is
    // refused as too short.
    EXPECT_EQ(CwpCodec::CwpToPng(cwp.data(), 25, &out, &n), 4);
    std::vector<uint8_t> notPng = png;
    // 8 bytes of signature, 25 of the IHDR chunk and 4 of the next length put the next chunk's
    // name at 37.
    notPng[37] = 'X'; // the chunk after IHDR is not IDAT
    EXPECT_EQ(CwpCodec::PngToCwp(notPng.data(), int64_t(notPng.size()), &out, &n), 32);
    // Both failed calls leave the pointer null, so there is no buffer to free.
    EXPECT_EQ(out, nullptr);
}

TEST(CwpCodecTest, SamplesAreThePixelsMemoryBytes) {
    Presenters ps;
    // In little-endian memory 0x80112233 is 33 22 11 80, and these four bytes are stored as they
    // lie in the red, green, blue and alpha samples.
    Surface* s = Make32(ps.p32, 2, 1, {0x80112233, 0x00FF0000});
    const std::vector<uint8_t> png = SavePng(s);
    // A plain PNG reader sees "red" = the pixel's blue byte, "alpha" = its top byte.
    png_image image{};
    // libpng checks the version before it reads the header; the output format is chosen after
    // that. Two RGBA pixels need the 8 bytes provided.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, 2u);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(8);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x80, 0x00, 0x00, 0xFF, 0x00}));

    Surface* back = ps.p32.CreateSurface(0);
    ASSERT_EQ(Load(back, ToCwp(png)), 0);
    EXPECT_EQ(Pixels<uint32_t>(back), (std::vector<uint32_t>{0x80112233, 0x00FF0000}));
}

TEST(CwpCodecTest, IncompressibleImagesRoundTripThroughFiles) {
    Presenters ps;
    const std::vector<uint32_t> noise = Noise(64, 64, 99);
    Surface* s = Make32(ps.p32, 64, 64, noise);
    const std::filesystem::path dir = std::filesystem::path(VELM_BINARY_DIR) / "cwp_save_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    CwpCodec codec;
    EXPECT_EQ(codec.SaveFile(s, "noise"), 0);
    Surface* back = ps.p32.CreateDrawingSurface(0);
    // Saving was given just "noise", so finding "noise.cwp" shows that the extension was added.
    EXPECT_EQ(codec.LoadFile(back, "noise.cwp"), 0);
    std::filesystem::current_path(old);
    EXPECT_EQ(Pixels<uint32_t>(back), noise);
    std::filesystem::remove_all(dir);
}

TEST(CwpCodecTest, SixteenBitTargetsAreDitheredLikeBmps) {
    Presenters ps;
    // The same colours as a 24-bit BMP and as a .cwp give the same RGB555 pixels.
    const int32_t w = 9, h = 5;
    std::vector<uint32_t> px = Noise(w, h, 3);
    // A 24-bit BMP cannot carry the top byte, so it is cleared to give both files the same
    // colours.
    for (uint32_t& p : px) p &= 0x00FFFFFF;
    std::vector<uint8_t> rows;
    // Rows go in bottom first, each pixel blue, green, red, as the BMP reader expects them.
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = px[size_t(y) * w + x];
            rows.insert(rows.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
    Surface* fromBmp = ps.p16.CreateSurface(0);
    ASSERT_EQ(Load(fromBmp, MakeBmp(24, w, h, rows)), 0); // falls back to the BMP reader
    Surface* fromCwp = ps.p16.CreateSurface(0);
    ASSERT_EQ(Load(fromCwp, ToCwp(SavePng(Make32(ps.p32, w, h, px)))), 0);
    EXPECT_EQ(fromCwp->GetWidth(), w);
    EXPECT_EQ(Pixels<uint16_t>(fromCwp), Pixels<uint16_t>(fromBmp));
}

TEST(CwpCodecTest, OtherDataIsReadAsBmpOrRefused) {
    Presenters ps;
    Surface* s = ps.p32.CreateSurface(0);
    EXPECT_EQ(Load(s, MakeBmp(24, 1, 1, {1, 2, 3})), 0);
    EXPECT_EQ(Pixels<uint32_t>(s), (std::vector<uint32_t>{0x030201}));
    // A foreign tag and a tag cut to three letters both end in the BMP reader's 30. Once all four
    // letters match there is no falling back, and the three bytes after them are too few, hence 4.
    EXPECT_EQ(Load(s, {'X', 'Y', 'Z', 'W', 0, 0, 0, 0}), 30);
    EXPECT_EQ(Load(s, {'C', 'W', 'D'}), 30);
    EXPECT_EQ(Load(s, std::vector<uint8_t>{'C', 'W', 'D', 'P', 1, 2, 3}), 4);
}

TEST(CwpCodecTest, DamagedPicturesFailAndLeaveTheSurfaceEmpty) {
    Presenters ps;
    const std::vector<uint8_t> good = ToCwp(SavePng(Make32(ps.p32, 40, 30, Noise(40, 30, 5))));
    std::vector<uint8_t> badCrc = good;
    // The IHDR CRC occupies bytes 17 to 20, so this leaves the header fields intact and spoils
    // only their checksum.
    badCrc[18] ^= 0x01;
    std::vector<uint8_t> badData = good;
    // These bytes lie behind the 21-byte header, inside the first chunk of compressed data, and
    // its CRC is left as it was.
    for (size_t i = 40; i < 80; ++i) badData[i] ^= 0x5A;
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> huge = good;
    PutBe(huge, 4, 100000);
    PutBe(huge, 8, 100000);
    // The top byte of the width is already 0, as 100000 is 0x000186A0, so this call changes no
    // size and only brings the CRC up to date. At 4 bytes a pixel the picture would need 4e10
    // bytes, more than 32 bits can count.
    huge = WithIhdr(huge, 0, 0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        EngineError code;
    } cases[] = {
        {"IHDR CRC", badCrc, 32},
        {"IDAT bytes", badData, 32},
        {"IDAT cut", cut, 32},
        {"colour type 2", WithIhdr(good, 9, 2), 32},
        {"bit depth 16", WithIhdr(good, 8, 16), 32},
        {"interlaced", WithIhdr(good, 12, 1), 32},
        {"width 0", WithIhdr(good, 3, 0), 32},
        {"100000 x 100000", huge, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pixel sizes are tried because 16-bit targets are dithered and 32-bit ones are not.
        // Each surface starts with pixels, so the null lock proves that the failure removed them.
        for (Presenter* p : {static_cast<Presenter*>(&ps.p32), static_cast<Presenter*>(&ps.p16)}) {
            Surface* s = p->CreateSurface(0);
            ASSERT_EQ(s->Create(4, 4), 0);
            EXPECT_EQ(Load(s, c.bytes), c.code);
            EXPECT_EQ(s->LockPixels(), nullptr);
        }
    }
}

TEST(CwpCodecTest, MagentaKeysOutInBothFamilies) {
    Presenters ps;
    // What the encoder stores for opaque magenta: top byte 0.
    const std::vector<uint8_t> cwp = ToCwp(SavePng(Make32(ps.p32, 2, 1, {0x00FF00FF, 0x00ABCDEF})));
    for (Presenter* p : {static_cast<Presenter*>(&ps.p32), static_cast<Presenter*>(&ps.p16)}) {
        const bool sixteen = p == &ps.p16;
        DrawingSurface* src = p->CreateDrawingSurface(0);
        // Magenta survives the reduction to 16 bits: channels of 255 and 0 leave no remainder, so
        // dithering does not move them and the pixel is exactly 0x7C1F, which the key can match.
        ASSERT_EQ(Load(src, cwp), 0);
        DrawingSurface* dst = p->CreateDrawingSurface(0);
        ASSERT_EQ(dst->Create(2, 1), 0);
        ASSERT_EQ(dst->FillRect(0x563412, nullptr), 0); // COLORREF of 0x123456
        ASSERT_EQ(dst->BlitKeyed(0, 0, src, nullptr, 0xFF00FF), 0);
        if (sixteen) {
            const std::vector<uint16_t> px = Pixels<uint16_t>(dst);
            // The fill cuts each channel to its upper five bits: 0x12, 0x34 and 0x56 become 2, 6
            // and 10, giving 0x08CA. The keyed pixel has to keep this value, while the second one
            // only has to be overwritten.
            EXPECT_EQ(px[0], uint16_t(0x12 >> 3 << 10 | 0x34 >> 3 << 5 | 0x56 >> 3));
            EXPECT_NE(px[1], px[0]);
        } else {
            EXPECT_EQ(Pixels<uint32_t>(dst), (std::vector<uint32_t>{0x123456, 0xABCDEF}));
        }
    }
}

TEST(CwpCodecTest, OnlyCreated32BitSurfacesAreSaved) {
    Presenters ps;
    CwpCodec codec;
    MemoryFile file;
    Surface* never = ps.p32.CreateSurface(0);
    EXPECT_EQ(codec.SavePngStream(&file, never), 25);
    Surface* s16 = ps.p16.CreateSurface(0);
    ASSERT_EQ(s16->Create(2, 2), 0);
    // 27 is for a surface that has pixels but not 32-bit ones, as opposed to 25 for one that was
    // never created.
    EXPECT_EQ(codec.SavePngStream(&file, s16), 27);
    // The surface is refused before any file appears on disk, which the last check confirms.
    EXPECT_EQ(codec.SaveFile(s16, "never-written"), 27);
    EXPECT_FALSE(std::filesystem::exists("never-written.cwp"));
}

} // namespace
