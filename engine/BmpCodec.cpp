/*
 * Turns uncompressed BMP data into surface or raw pixel rows, and surfaces back into 24-bit BMP
 * data. The file-name entry points load or save a MemoryFile and leave the work to their stream or
 * pixel counterparts. When decoding, ParseHeader validates the header and finds the pixels, then
 * ConvertRows picks a converter from a table by source depth and target format. The converters
 * flip the bottom-up file rows, and those going from 24 to 16 bits share DitherRows, which has an
 * AVX2 path and a table-driven one. Encoding needs no converter: SaveStream writes header and rows
 * straight into the file's buffer.
 */
#include "engine/BmpCodec.h"

#include <cstring>
#include <string>

#include "engine/MemoryFile.h"
#include "engine/PixelFormat.h"
#include "engine/Presenter.h"
#include "engine/Surface.h"
#include "engine/raster/FastPaths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Built from single bytes, so p needs no alignment and the host's byte order does not matter. Each
// byte is widened before its shift, because p[3] << 24 as a plain int could run into the sign bit.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// Stores the low 16 bits; higher bits of v are dropped.
void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The detour through void* lets static_cast change the element type, which it cannot do directly
// between unrelated pointer types.
const uint8_t* BufferOf(const MemoryFile* file) {
    return static_cast<const uint8_t*>(static_cast<const void*>(file->GetBuffer()));
}

struct Extent {
    int32_t w;
    int32_t h;
};
// Size of the block that both pictures have, in pixels: a 640-pitch, 480-row target and an 800 x
// 600 source give 640 x 480. Pitch can stand for width because it counts pixels, not bytes.
Extent Overlap(int32_t targetPitch, int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight) {
    Extent e{targetPitch < sourceWidth ? targetPitch : sourceWidth,
             targetHeight < sourceHeight ? targetHeight : sourceHeight};
    // The converters cast these to size_t, where a negative value would become a huge copy length;
    // zero makes their loops do nothing.
    if (e.w < 0) e.w = 0;
    if (e.h < 0) e.h = 0;
    return e;
}

// 5-bit widening for the writer: 8v + v/4, so 31 -> 255.
constexpr uint32_t Expand5(uint32_t v) { return 8 * v + v / 4; }
// The 6-bit counterpart: 63 -> 252 + 3 = 255, and 32 -> 128 + 2 = 130.
constexpr uint32_t Expand6(uint32_t v) { return 4 * v + v / 16; }

typedef uint8_t V16u8 __attribute__((vector_size(16)));

// n 24-bit pixels to 0x00RRGGBB; four a step from 16-byte loads while `readable` bytes
// from `from` allow them.
__attribute__((target_clones("avx2", "ssse3", "default"))) void Expand24Row(uint32_t* to, const uint8_t* from, int32_t n,
                                                                             size_t readable) {
    int32_t x = 0;
    const V16u8 zero{};
    // A step uses 12 bytes but loads 16, so the readable test keeps the load inside the source.
    // With 4 pixels and 12 readable bytes no step runs and the scalar loop does all four; with 6
    // pixels and 18 bytes one step runs and two pixels are left.
    for (; x + 4 <= n && size_t(x) * 3 + 16 <= readable; x += 4) {
        V16u8 v;
        std::memcpy(&v, from + size_t(x) * 3, 16);
        // Indexes 0 to 15 pick from v and 16 picks a zero byte, so each pixel becomes blue, green,
        // red, 0 in memory, which is 0x00RRGGBB on a little-endian host. Bytes 12 to 15 are loaded
        // again by the next step.
        const V16u8 out = __builtin_shufflevector(v, zero, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
        std::memcpy(to + x, &out, 16);
    }
    for (; x < n; ++x) {
        const uint8_t* p = from + size_t(x) * 3;
        to[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
}

// A name with no dot at all gets the extension: "shot" becomes "shot.bmp", while "shot.dat" stays
// as it is.
std::string WithExtension(const char* name, const char* extension) {
    std::string path(name);
    if (path.find('.') == std::string::npos) path += extension;
    return path;
}

} // namespace

// With checkData the header is taken from the start of the buffer and depth, size and data extent
// are verified. Without it the header is taken from the current position and the fields are handed
// back as read.
EngineError BmpCodec::ParseHeader(MemoryFile* file, bool checkData, int32_t* width, int32_t* height,
                                  int32_t* bits, const uint8_t** data) {
    const int64_t size = file->GetBufferSize();
    const int64_t at = checkData ? 0 : file->GetBufferPosition();
    const uint8_t* p = BufferOf(file);
    // The length test stands before the two byte reads, so an empty or one-byte remainder is
    // refused without touching p[at].
    if (!p || size - at < 2 || p[at] != 'B' || p[at + 1] != 'M') return kEngineErrorNotBmp;
    // A short header would leave fields unread; the file is damaged.
    if (size - at < kHeaderSize) return kEngineErrorNotBmp;
    p += at;
    const uint32_t offBits = Le32(p + 10);
    *width = int32_t(Le32(p + 18));
    *height = int32_t(Le32(p + 22));
    *bits = Le16(p + 28);
    // Returning here leaves data unwritten, which is why ReadSizeFromStream may pass null for it.
    // Width and height are unchecked on this path and can be zero or negative.
    if (!checkData) return 0;
    if (*bits != 16 && *bits != 24) return kEngineErrorBitDepth;
    // Positive sizes also keep rowBytes, the divisor below, above zero.
    if (*width < 1 || *height < 1) return kEngineErrorNotBmp;
    // Every row must lie inside the data; divided, so huge headers cannot overflow.
    const int64_t rowBytes = int64_t(*width) * (*bits / 8);
    // The offset test comes first so the subtraction cannot go negative. For 100 x 100 at 24 bits
    // with offset 54, a row takes 300 bytes: 30054 bytes give 30000 / 300 = 100 rows and pass,
    // 30053 give 99 and fail.
    if (int64_t(offBits) > size || int64_t(*height) > (size - int64_t(offBits)) / rowBytes) return kEngineErrorMemory;
    *data = p + offBits;
    return 0;
}

// Header, surface creation, lock, conversion and unlock run in that order. A null argument or
// missing owner leaves the surface as it was; any later failure destroys it, including the picture
// it held before.
EngineError BmpCodec::LoadStream(Surface* surface, MemoryFile* file) {
    if (!surface || !file) return kEngineErrorNullPointer;
    file->Seek(0);
    Presenter* owner = surface->GetOwner();
    // The owner supplies the pixel format for the conversion, so a surface without one cannot be
    // loaded.
    if (!owner) return kEngineErrorNullPointer;
    int32_t width = 0, height = 0, bits = 0;
    const uint8_t* data = nullptr;
    EngineError e = ParseHeader(file, true, &width, &height, &bits, &data);
    // Every row is converted over whatever the block held.
    if (!e) e = surface->CreateForOverwrite(width, height);
    if (e) {
        // Whatever went wrong, the surface is left without a picture.
        surface->Destroy();
        return e;
    }
    void* pixels = surface->LockPixels();
    if (!pixels) {
        e = surface->GetLastError();
        surface->Destroy();
        return e;
    }
    e = ConvertRows(owner->GetFormat(), pixels, surface->GetPitch(), surface->GetHeight(), bits, data,
                                width, height);
    // Unlocking happens even after a failed conversion, to pair with the lock above. The
    // conversion's error takes precedence over the unlock's.
    EngineError u = surface->UnlockPixels();
    if (!e) e = u;
    // A surface that failed to load holds no half-converted picture.
    if (e) surface->Destroy();
    return e;
}

// Pitch is in pixels, and the caller's block must have room for height rows of that pitch. A
// smaller picture fills just the overlap, leaving the other pixels untouched. A format that passes
// the range test can still be refused by ConvertRows when the table has no converter for it.
EngineError BmpCodec::DecodeToPixels(void* pixels, int32_t format, int32_t pitch, int32_t height,
                                     MemoryFile* file) {
    if (!pixels || !file) return kEngineErrorNullPointer;
    if (format <= 0 || format > 6) return kEngineErrorArgument;
    file->Seek(0);
    int32_t w = 0, h = 0, bits = 0;
    const uint8_t* data = nullptr;
    if (EngineError e = ParseHeader(file, true, &w, &h, &bits, &data)) return e;
    return ConvertRows(format, pixels, pitch, height, bits, data, w, h);
}

EngineError BmpCodec::DecodeFileToPixels(void* pixels, int32_t format, int32_t pitch, int32_t height,
                                         const char* name) {
    if (!pixels || !name) return kEngineErrorNullPointer;
    MemoryFile file;
    if (EngineError e = file.LoadFromFile(name, 0)) return e;
    return DecodeToPixels(pixels, format, pitch, height, &file);
}

// A failure to read the file returns before the surface is touched, unlike a failure inside
// LoadStream, which destroys it.
EngineError BmpCodec::LoadFile(Surface* surface, const char* name) {
    if (!surface || !name) return kEngineErrorNullPointer;
    MemoryFile file;
    if (EngineError e = file.LoadFromFile(name, 0)) return e;
    return LoadStream(surface, &file);
}

// Looks for the header at the file's current position, so the caller must seek there first. Either
// output may be null, and neither is written on an error. A size can be reported for a picture
// that the loaders would refuse, since depth and pixel data are not checked.
EngineError BmpCodec::ReadSizeFromStream(int32_t* width, int32_t* height, MemoryFile* file) {
    if (!file) return kEngineErrorNullPointer;
    int32_t w = 0, h = 0, bits = 0;
    if (EngineError e = ParseHeader(file, false, &w, &h, &bits, nullptr)) return e;
    if (width) *width = w;
    if (height) *height = h;
    return 0;
}

EngineError BmpCodec::ReadSizeFromFile(int32_t* width, int32_t* height, const char* name) {
    if (!name) return kEngineErrorNullPointer;
    MemoryFile file;
    if (EngineError e = file.LoadFromFile(name, 0)) return e;
    // ReadSizeFromStream starts from the current position, so that has to be the beginning of the
    // file.
    file.Seek(0);
    return ReadSizeFromStream(width, height, &file);
}

// Replaces the file's contents with a complete 24-bit BMP of the surface. Errors up to and
// including a failed lock leave the file unchanged; after FreeBuffer its former contents are gone.
EngineError BmpCodec::SaveStream(MemoryFile* file, Surface* surface) {
    if (!file || !surface) return kEngineErrorNullPointer;
    if (surface->GetFlags() == 0) return kEngineErrorNotListed;
    const int32_t format = surface->GetFormat();
    // Checked before anything is written, so a refused surface leaves no half file.
    if (format < 2 || format > 6) return kEngineErrorPixelFormat;
    const int32_t w = surface->GetWidth(), h = surface->GetHeight(), pitch = surface->GetPitch();
    // Computed in 64 bits because the buffer size and seek position are int32_t and the limit must
    // be tested before narrowing. A 640 x 480 surface gives 921600 + 54 = 921654 bytes.
    const int64_t fileSize = int64_t(3) * w * h + kHeaderSize;
    if (fileSize > INT32_MAX) return kEngineErrorMemory;
    const uint8_t* pixels = static_cast<const uint8_t*>(surface->LockPixels());
    if (!pixels) return surface->GetLastError();
    file->FreeBuffer();
    file->SetBufferSize(int32_t(fileSize));
    uint8_t* out = static_cast<uint8_t*>(static_cast<void*>(file->GetBuffer()));
    // Both pointer and size are checked to learn whether the buffer was really obtained; the
    // surface is already locked and has to be released before returning.
    if (!out || file->GetBufferSize() != fileSize) {
        surface->UnlockPixels();
        return kEngineErrorMemory;
    }
    // Fields not set below stay zero, among them the compression field at offset 30, where zero
    // means uncompressed pixels.
    std::memset(out, 0, kHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    // The file size (readers ignore it; the whole size is what the format means).
    PutLe32(out + 2, uint32_t(fileSize));
    // Pixels start right after the headers: 14 bytes of file header plus the 40-byte info header
    // make kHeaderSize.
    PutLe32(out + 10, kHeaderSize);
    PutLe32(out + 14, 40);
    PutLe32(out + 18, uint32_t(w));
    PutLe32(out + 22, uint32_t(h));
    PutLe16(out + 26, 1);
    PutLe16(out + 28, 24);
    PutLe32(out + 38, 2834);
    PutLe32(out + 42, 2834);
    const int32_t bpp = FindPixelFormat(format)->bytesPerPixel;
    for (int32_t y = 0; y < h; ++y) {
        // Pitch counts pixels, so it is scaled by bpp to reach the row's first byte.
        const uint8_t* row = pixels + size_t(y) * pitch * bpp;
        // Surface row 0 lands in the last file row: with h = 3, rows 0, 1, 2 go to file rows 2, 1,
        // 0. File rows follow each other without fill, so a width of 5 takes 15 bytes a row.
        uint8_t* to = out + kHeaderSize + size_t(h - 1 - y) * w * 3;
        for (int32_t x = 0; x < w; ++x, to += 3) {
            // The 16-bit formats differ in green's width and in where red starts. A 565 pixel of
            // 0xF800 has red 31 and the rest 0, and is written as the bytes 0, 0, 255.
            if (format == kPixelFormatRgb555 || format == kPixelFormatRgb565) {
                const uint32_t v = Le16(row + x * 2);
                const uint32_t b = v & 31;
                if (format == kPixelFormatRgb555) {
                    to[1] = uint8_t(Expand5((v >> 5) & 31));
                    to[2] = uint8_t(Expand5((v >> 10) & 31));
                } else {
                    to[1] = uint8_t(Expand6((v >> 5) & 63));
                    to[2] = uint8_t(Expand5((v >> 11) & 31));
                }
                to[0] = uint8_t(Expand5(b));
            } else {
                // For the remaining formats the first three bytes go out unchanged as blue, green
                // and red; a fourth byte is dropped.
                std::memcpy(to, row + x * bpp, 3);
            }
        }
    }
    file->Seek(int32_t(fileSize));
    // The file is already complete here, yet a failed unlock is still reported as the result.
    return surface->UnlockPixels();
}

// The picture is encoded in memory first, so a surface that SaveStream refuses causes no write to
// disk.
EngineError BmpCodec::SaveFile(Surface* surface, const char* name) {
    if (!surface || !name) return kEngineErrorNullPointer;
    MemoryFile file;
    if (EngineError e = SaveStream(&file, surface)) return e;
    return file.SaveToFile(WithExtension(name, ".bmp").c_str(), 0);
}

// One supported conversion, keyed by source depth and target format. Converters share one
// signature so that ConvertRows can call them through the member pointer.
struct RowConverterEntry {
    int32_t sourceBits;
    int32_t format;
    EngineError (BmpCodec::*convert)(void*, int32_t, int32_t, const uint8_t*, int32_t, int32_t);
};

// A new conversion needs just a row here, with a pair not yet listed, as the first match wins.
// 16-bit sources are read as RGB555 throughout.
static const RowConverterEntry kRowConverters[] = {
    {16, kPixelFormatRgb555, &BmpCodec::Copy555},
    {16, kPixelFormatRgb565, &BmpCodec::Convert555To565},
    {16, kPixelFormatXrgb8888, &BmpCodec::Convert555To32},
    {16, kPixelFormatXrgb8888Alt, &BmpCodec::Convert555To32},
    {24, kPixelFormatRgb555, &BmpCodec::Convert24To555},
    {24, kPixelFormatRgb565, &BmpCodec::Convert24To565},
    {24, kPixelFormatXrgb8888, &BmpCodec::Convert24To32},
    {24, kPixelFormatXrgb8888Alt, &BmpCodec::Convert24To32},
};

// A pair missing from the table gives kEngineErrorBitDepth, even when the target format rather
// than the source depth is the unsupported part.
EngineError BmpCodec::ConvertRows(int32_t format, void* target, int32_t targetPitch, int32_t targetHeight,
                                  int32_t sourceBits, const uint8_t* source, int32_t sourceWidth,
                                  int32_t sourceHeight) {
    if (!target || !source) return kEngineErrorNullPointer;
    for (const RowConverterEntry& entry : kRowConverters)
        if (entry.sourceBits == sourceBits && entry.format == format)
            return (this->*entry.convert)(target, targetPitch, targetHeight, source, sourceWidth, sourceHeight);
    return kEngineErrorBitDepth;
}

// The layouts match, so whole rows are copied byte for byte, bit 15 included. When the target is
// shorter, the picture's lower rows are kept: with 2 target and 4 source rows, target rows 0 and 1
// take file rows 1 and 0. The other converters choose rows the same way.
EngineError BmpCodec::Copy555(void* target, int32_t targetPitch, int32_t targetHeight, const uint8_t* source,
                              int32_t sourceWidth, int32_t sourceHeight) {
    const Extent e = Overlap(targetPitch, targetHeight, sourceWidth, sourceHeight);
    for (int32_t y = 0; y < e.h; ++y)
        std::memcpy(static_cast<uint16_t*>(target) + size_t(y) * targetPitch,
                    source + size_t(e.h - 1 - y) * sourceWidth * 2, size_t(e.w) * 2);
    return 0;
}

EngineError BmpCodec::Convert555To565(void* target, int32_t targetPitch, int32_t targetHeight,
                                      const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    const Extent e = Overlap(targetPitch, targetHeight, sourceWidth, sourceHeight);
    for (int32_t y = 0; y < e.h; ++y) {
        uint16_t* to = static_cast<uint16_t*>(target) + size_t(y) * targetPitch;
        const uint8_t* from = source + size_t(e.h - 1 - y) * sourceWidth * 2;
        for (int32_t x = 0; x < e.w; ++x) {
            const uint32_t v = Le16(from + x * 2);
            const uint32_t g = (v >> 5) & 31;
            // Red moves up one bit and blue stays; the mask drops bit 15. Green widens as 2g +
            // g/16, so 31 -> 63 and 16 -> 33, and white 0x7FFF becomes 0xF800 | 0x07E0 | 0x001F =
            // 0xFFFF.
            to[x] = uint16_t((v & 0x7C00) << 1 | (2 * g + g / 16) << 5 | (v & 31));
        }
    }
    return 0;
}

EngineError BmpCodec::Convert555To32(void* target, int32_t targetPitch, int32_t targetHeight,
                                     const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    const uint32_t* table = Rgb555Table();
    if (!table) return kEngineErrorMemory;
    const Extent e = Overlap(targetPitch, targetHeight, sourceWidth, sourceHeight);
    for (int32_t y = 0; y < e.h; ++y) {
        uint32_t* to = static_cast<uint32_t*>(target) + size_t(y) * targetPitch;
        const uint8_t* from = source + size_t(e.h - 1 - y) * sourceWidth * 2;
        // Bit 15 of the file's pixel is masked off, keeping the index within the 32768 possible
        // RGB555 values.
        for (int32_t x = 0; x < e.w; ++x) to[x] = table[Le16(from + x * 2) & 0x7FFF];
    }
    return 0;
}

EngineError BmpCodec::Convert24To32(void* target, int32_t targetPitch, int32_t targetHeight,
                                    const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    const Extent e = Overlap(targetPitch, targetHeight, sourceWidth, sourceHeight);
    for (int32_t y = 0; y < e.h; ++y) {
        uint32_t* to = static_cast<uint32_t*>(target) + size_t(y) * targetPitch;
        const uint8_t* from = source + size_t(e.h - 1 - y) * sourceWidth * 3;
        // The readable count runs to the end of the whole source, not of the row, so a row with
        // others after it may load into its neighbour; the row stored last has just its own bytes.
        Expand24Row(to, from, e.w, source + size_t(sourceHeight) * sourceWidth * 3 - from);
    }
    return 0;
}

EngineError BmpCodec::Convert24To555(void* target, int32_t targetPitch, int32_t targetHeight,
                                     const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    return DitherRows(false, target, targetPitch, targetHeight, source, sourceWidth, sourceHeight, 3, true);
}

EngineError BmpCodec::Convert24To565(void* target, int32_t targetPitch, int32_t targetHeight,
                                     const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    return DitherRows(true, target, targetPitch, targetHeight, source, sourceWidth, sourceHeight, 3, true);
}

namespace {

// Dither thresholds by row, then column: a 4 x 4 pattern for 5-bit channels and a 2 x 2 one for
// 6-bit green.
struct DitherMatrices {
    uint8_t five[4][4];
    uint8_t six[2][2];
};

// Evaluated at compile time, giving the AVX2 and table-driven paths the same thresholds. Each
// threshold must fit in a byte.
constexpr DitherMatrices MakeDitherMatrices() {
    DitherMatrices m{};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) m.five[y][x] = uint8_t(Dither5Threshold(x, y));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) m.six[y][x] = uint8_t(Dither6Threshold(x, y));
    return m;
}

constexpr DitherMatrices kDither = MakeDitherMatrices();

#if defined(__x86_64__)
// floor(x / 255) for x < 2^16, sixteen lanes.
__attribute__((target("avx2"))) inline __m256i Div255(__m256i x) {
    // Multiplies by 0x8081 and shifts right by 16 + 7 bits in all. For 510 the high half of the
    // product is 256, giving 2; for 509 it is 255, giving 1.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

// A channel's dithered level: floor(levels v / 255), one more where the remainder
// floor(fine v / 255) - step level exceeds `below` (the lane's threshold less one).
__attribute__((target("avx2"))) inline __m256i DitherLanes(__m256i v, int levels, int fine, int step, __m256i below) {
    // The products must fit in 16 unsigned bits; the largest used is 255 x 252 = 64260. For v =
    // 100 with 31, 248 and 8: q = 12, f = 97, e = 97 - 96 = 1, so a threshold of 1 raises the
    // level to 13 and a higher one leaves 12.
    const __m256i q = Div255(_mm256_mullo_epi16(v, _mm256_set1_epi16(int16_t(levels))));
    const __m256i f = Div255(_mm256_mullo_epi16(v, _mm256_set1_epi16(int16_t(fine))));
    const __m256i e = _mm256_sub_epi16(f, _mm256_mullo_epi16(q, _mm256_set1_epi16(int16_t(step))));
    // The comparison yields -1 in lanes where it holds, so subtracting it adds one. At v = 255 the
    // remainder is 0, which keeps the level from passing its maximum.
    return _mm256_sub_epi16(q, _mm256_cmpgt_epi16(e, below));
}

// Four column phases' values repeated over sixteen lanes.
__attribute__((target("avx2"))) inline __m256i PhaseLanes(const uint8_t* t) {
    // Sixteen is a multiple of four, so one set of lanes fits every block of a row that starts at
    // column 0.
    return _mm256_setr_epi16(t[0], t[1], t[2], t[3], t[0], t[1], t[2], t[3], t[0], t[1], t[2], t[3], t[0], t[1], t[2],
                             t[3]);
}

// One channel's bytes of sixteen pixels out of their 48 bytes.
__attribute__((target("avx2"))) inline __m128i Gather(__m128i a, __m128i b, __m128i c, __m128i ma, __m128i mb,
                                                      __m128i mc) {
    // A mask byte of -1 makes the shuffle write zero, and each output position is filled by one of
    // the three masks, so OR joins the parts without mixing them.
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ma), _mm_shuffle_epi8(b, mb)), _mm_shuffle_epi8(c, mc));
}

// The row's pixels sixteen at a time from the start, of row phase py; how many were done.
__attribute__((target("avx2"))) int32_t DitherRow24Avx2(uint16_t* to, const uint8_t* from, int32_t n, int32_t py,
                                                       bool to565) {
    // One is taken off because the lanes test "greater than" where the rule is "at least".
    // Thresholds must be 1 or more: 0 would wrap to 255 here and the level would not be raised.
    uint8_t t5[4], t6[4];
    for (int32_t px = 0; px < 4; ++px) {
        t5[px] = uint8_t(kDither.five[py][px] - 1);
        t6[px] = uint8_t(kDither.six[py & 1][px & 1] - 1);
    }
    const __m256i below5 = PhaseLanes(t5), below6 = PhaseLanes(t6);
    // Blue, green and red bytes of 16 pixels out of three 16-byte loads.
    const __m128i bA = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // Indexes carry on across the loads: blue of pixel 5 is byte 15 of the first, and blue of
    // pixel 6, byte 18 of the block, is byte 2 of the second.
    const __m128i bB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i bC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i gA = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i gB = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i gC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i rA = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i rB = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i rC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    int32_t x = 0;
    // Sixteen pixels are exactly the 48 bytes loaded, so no read passes the row's end. For n = 35
    // this returns 32 and the caller finishes the last 3.
    for (; x + 16 <= n; x += 16) {
        const uint8_t* p = from + size_t(x) * 3;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m256i blue = _mm256_cvtepu8_epi16(Gather(a, b, c, bA, bB, bC));
        const __m256i green = _mm256_cvtepu8_epi16(Gather(a, b, c, gA, gB, gC));
        const __m256i red = _mm256_cvtepu8_epi16(Gather(a, b, c, rA, rB, rC));
        const __m256i b5 = DitherLanes(blue, 31, 248, 8, below5), r5 = DitherLanes(red, 31, 248, 8, below5);
        const __m256i out =
            to565 ? _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r5, 11),
                                                    _mm256_slli_epi16(DitherLanes(green, 63, 252, 4, below6), 5)), b5)
                  : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r5, 10),
                                                    _mm256_slli_epi16(DitherLanes(green, 31, 248, 8, below5), 5)), b5);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), out);
    }
    return x;
}
#endif

} // namespace

// Builds lookup tables for all 16 dither phases, then maps each pixel with three lookups. The
// phase follows the target's row and column, so the pattern is fixed to the target's top left
// corner.
EngineError BmpCodec::DitherRows(bool to565, void* target, int32_t targetPitch, int32_t targetHeight,
                                 const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                                 int32_t sourceBytesPerPixel, bool bottomUp) {
    const uint16_t* level5 = Level5Table();
    const uint16_t* fine5 = Fine5Table();
    const uint16_t* level6 = to565 ? Level6Table() : nullptr;
    const uint16_t* fine6 = to565 ? Fine6Table() : nullptr;
    // Tested before any row is written, so a missing table leaves the target unchanged.
    if (!level5 || !fine5 || (to565 && (!level6 || !fine6))) return kEngineErrorMemory;
    const Extent e = Overlap(targetPitch, targetHeight, sourceWidth, sourceHeight);
    const size_t sourceRow = size_t(sourceWidth) * sourceBytesPerPixel;
    // Each channel's dithered level for every row and column phase, shifted into place,
    // looked up once a value instead of worked out per pixel.
    struct Phase {
        uint16_t r[256], g[256], b[256];
    };
    // Takes 24 KB of stack and is filled on every call, whatever the picture's size.
    Phase phases[4][4];
    const int32_t redShift = to565 ? 11 : 10;
    for (uint32_t v = 0; v < 256; ++v)
        for (int32_t py = 0; py < 4; ++py)
            for (int32_t px = 0; px < 4; ++px) {
                // With level 12 and fine value 97 the remainder is 97 - 96 = 1, which steps up to
                // 13 where the threshold is 1. The subtraction is unsigned, so a fine value must
                // not be below 8 times its level, or it would wrap and force the step.
                const uint32_t l5 = level5[v] + (fine5[v] - 8u * level5[v] >= kDither.five[py][px] ? 1u : 0u);
                const uint32_t g = to565 ? level6[v] + (fine6[v] - 4u * level6[v] >= kDither.six[py & 1][px & 1] ? 1u : 0u)
                                         : l5;
                phases[py][px].r[v] = uint16_t(l5 << redShift);
                phases[py][px].g[v] = uint16_t(g << 5);
                phases[py][px].b[v] = uint16_t(l5);
            }
    const int32_t n = sourceBytesPerPixel;
    for (int32_t y = 0; y < e.h; ++y) {
        uint16_t* to = static_cast<uint16_t*>(target) + size_t(y) * targetPitch;
        const uint8_t* from = source + size_t(bottomUp ? e.h - 1 - y : y) * sourceRow;
        const Phase* row = phases[y & 3];
        // Source bytes are blue, green, red. The tables hold values already shifted into place, so
        // OR is enough to join them.
        auto pixel = [](const Phase& p, const uint8_t* s) { return uint16_t(p.r[s[2]] | p.g[s[1]] | p.b[s[0]]); };
        int32_t x = 0;
#if defined(__x86_64__)
        // The vector routine handles 3-byte pixels and may run just on a processor with AVX2. It
        // stops at a multiple of 16, so the loops below resume at column phase 0.
        if (n == 3 && raster::FastPaths() && raster::HasAvx2()) {
            x = DitherRow24Avx2(to, from, e.w, y & 3, to565);
            from += size_t(x) * 3;
        }
#endif
        // Four pixels a step, one column phase each.
        for (; x + 4 <= e.w; x += 4, from += 4 * n) {
            to[x] = pixel(row[0], from);
            to[x + 1] = pixel(row[1], from + n);
            to[x + 2] = pixel(row[2], from + 2 * n);
            to[x + 3] = pixel(row[3], from + 3 * n);
        }
        for (; x < e.w; ++x, from += n) to[x] = pixel(row[x & 3], from);
    }
    return 0;
}
