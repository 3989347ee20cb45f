/*
 * Turns ".cwp" pictures into surfaces and back by rebuilding or stripping the constant parts of a
 * PNG and leaving the compression to libpng. Loading goes through CwpToPng, then ReadPngHeader and
 * ReadPngRows, and the pixels land either straight in the locked surface or in a temporary buffer
 * that is dithered to 16 bits. Saving runs SavePngStream into a memory file, then PngToCwp, then a
 * write to disk. libpng errors jump back into the three small setjmp functions, so their callers
 * see plain error codes and do the cleanup.
 */
#include "engine/CwpCodec.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/MemoryFile.h"
#include "engine/PixelFormat.h"
#include "engine/Presenter.h"
#include "engine/Surface.h"

namespace {

// These constants and the "IDAT" tag are the 32 bytes (8 + 8 + 4 + 12) that are the same in each
// PNG handled here. A ".cwp" drops them but keeps one IEND byte and adds the 4-byte "CWDP", so the
// sizes differ by 32 - 1 - 4 = 27, which is kFramingBytes.
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kIhdrHead[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// An IEND chunk carries no data, so its length and CRC never change and the whole chunk can be
// compared or written as a constant.
const uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// libpng reports errors by longjmp; the handler keeps quiet instead of printing, and the
// default warning output is dropped.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Read cursor over a PNG in memory. It borrows data, and pos never exceeds size.
struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadPngData(png_structp png, png_bytep out, png_size_t n) {
    PngInput* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // Because pos <= size, the subtraction cannot wrap; writing the test as pos + n > size could
    // overflow. png_error does not return, so a short read copies nothing.
    if (n > in->size - in->pos) png_error(png, "read past end");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

// Growing output buffer. The caller of WritePng owns data and frees it on success and failure
// alike.
struct PngOutput {
    uint8_t* data;
    size_t size;
    size_t capacity;
};

// The buffer grows as needed: an image never gets cut short.
void WritePngData(png_structp png, png_bytep bytes, png_size_t n) {
    PngOutput* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    // Comparing with the free room avoids overflow in size + n. A first write of 10000 bytes
    // doubles 4096 to 8192 and then 16384 before allocating once.
    if (n > out->capacity - out->size) {
        size_t capacity = out->capacity ? out->capacity : 4096;
        while (n > capacity - out->size) {
            if (capacity > (size_t(1) << 31)) png_error(png, "too large");
            capacity *= 2;
        }
        // The result goes into a separate pointer because a failed realloc keeps the old block
        // alive; out->data still refers to it, so the caller can free it after the jump.
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(out->data, capacity));
        if (!grown) png_error(png, "out of memory");
        out->data = grown;
        out->capacity = capacity;
    }
    std::memcpy(out->data + out->size, bytes, n);
    out->size += n;
}

// Nothing to flush, as the output lives in memory.
void FlushPngData(png_structp) {}

// The functions that call setjmp hold no C++ objects with destructors.
int ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, int* depth,
                  int* colourType, int* interlace) {
    // A later png_longjmp returns here with a nonzero value. The saved frame is dead once this
    // function returns, so ReadPngRows and WritePng each call setjmp again before their own libpng
    // work.
    if (setjmp(png_jmpbuf(png))) return kEngineErrorPng;
    png_read_info(png, info);
    png_get_IHDR(png, info, width, height, depth, colourType, interlace, nullptr, nullptr);
    return 0;
}

int ReadPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return kEngineErrorPng;
    png_read_image(png, rows);
    // Reads on to IEND, so damage behind the last row is reported as well.
    png_read_end(png, nullptr);
    return 0;
}

int WritePng(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return kEngineErrorPng;
    // Only IHDR is set, so png_write_info puts no other chunk before the first IDAT. PngToCwp
    // depends on that fixed position.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return 0;
}

// Builds the row table libpng wants. The caller frees the table, not the rows it points into; null
// means the allocation failed.
png_bytepp MakeRowPointers(uint8_t* first, int32_t height, size_t rowBytes) {
    png_bytepp rows = static_cast<png_bytepp>(std::malloc(size_t(height) * sizeof(png_bytep)));
    if (rows)
        for (int32_t y = 0; y < height; ++y) rows[y] = first + size_t(y) * rowBytes;
    return rows;
}

// Any dot in the string counts as an extension: "pic" becomes "pic.cwp", "pic.dat" stays as it is.
std::string WithExtension(const char* name, const char* extension) {
    std::string path(name);
    if (path.find('.') == std::string::npos) path += extension;
    return path;
}

} // namespace

// Does not look at the "CWDP" tag; LoadStream checks it beforehand. Once the pointer check has
// passed, both outputs are cleared, so a later failure leaves null and 0.
EngineError CwpCodec::CwpToPng(const uint8_t* cwp, int64_t size, uint8_t** png, int64_t* pngSize) {
    if (!cwp || !png || !pngSize) return kEngineErrorNullPointer;
    *png = nullptr;
    *pngSize = 0;
    // 25 header bytes plus the one trailing byte make 26, which keeps size - 26 below from going
    // negative.
    if (size < kMinimumSize) return kEngineErrorMemory;
    const int64_t total = size + kFramingBytes;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(total)));
    if (!out) return kEngineErrorMemory;
    uint8_t* p = out;
    std::memcpy(p, kPngSignature, 8);
    std::memcpy(p + 8, kIhdrHead, 8);
    // 21 bytes: 13 of IHDR data, 4 of its CRC and the 4-byte length of the first IDAT chunk.
    std::memcpy(p + 16, cwp + 4, 21);
    std::memcpy(p + 37, "IDAT", 4);
    // The last ".cwp" byte is left out because it is the first byte of IEND, which kIend supplies.
    // For 100 bytes, 74 are copied to offsets 41 to 114, IEND fills 115 to 126 and the total is
    // 127.
    std::memcpy(p + 41, cwp + 25, size_t(size - 26));
    std::memcpy(p + 41 + (size - 26), kIend, 12);
    *png = out;
    *pngSize = total;
    return 0;
}

EngineError CwpCodec::PngToCwp(const uint8_t* png, int64_t size, uint8_t** cwp, int64_t* cwpSize) {
    if (!png || !cwp || !cwpSize) return kEngineErrorNullPointer;
    *cwp = nullptr;
    *cwpSize = 0;
    // The cut assumes IHDR first, IDAT right after it and IEND last; anything else would
    // not rebuild to the same picture.
    if (size < 57 || std::memcmp(png, kPngSignature, 8) != 0 || std::memcmp(png + 8, kIhdrHead, 8) != 0 ||
        std::memcmp(png + 37, "IDAT", 4) != 0 || std::memcmp(png + size - 12, kIend, 12) != 0)
        return kEngineErrorPng;
    // At least 57 - 27 = 30 here: 57 is signature 8, IHDR 25, an empty IDAT 12 and IEND 12.
    const int64_t total = size - kFramingBytes;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(total)));
    if (!out) return kEngineErrorMemory;
    std::memcpy(out, "CWDP", 4);
    std::memcpy(out + 4, png + 16, 21);
    // Takes everything from the first IDAT's data up to and including the first IEND byte; further
    // IDAT chunks travel whole inside this run. A 127-byte PNG gives 75 bytes, and 25 + 75 = 100.
    std::memcpy(out + 25, png + 41, size_t(size - 12 - 41 + 1));
    *cwp = out;
    *cwpSize = total;
    return 0;
}

EngineError CwpCodec::LoadStream(Surface* surface, MemoryFile* file) {
    if (!surface || !file) return kEngineErrorNullPointer;
    const int64_t n = file->GetBufferSize();
    file->Seek(0);
    const uint8_t* data = static_cast<const uint8_t*>(static_cast<const void*>(file->GetBuffer()));
    // Data without the tag, including anything shorter than 4 bytes, goes to the BMP reader with
    // the file rewound.
    if (!data || n < 4 || std::memcmp(data, "CWDP", 4) != 0) return BmpCodec::LoadStream(surface, file);
    Presenter* owner = surface->GetOwner();
    if (!owner) return kEngineErrorNullPointer;
    // The owner's format decides the decoding path, since the surface itself is only created
    // further down.
    const int32_t format = owner->GetFormat();
    uint8_t* pngData = nullptr;
    int64_t pngSize = 0;
    if (EngineError e = CwpToPng(data, n, &pngData, &pngSize)) return e;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Either creation step may have failed, so png can be null here and then a null address is
        // passed.
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        std::free(pngData);
        return kEngineErrorPng;
    }
    // libpng keeps the address of input, so it must stay in scope until the last read, and pngData
    // must not be freed before then.
    PngInput input{pngData, size_t(pngSize), 0};
    png_set_read_fn(png, &input, ReadPngData);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    // From here on errors are collected in e instead of returned, so that all paths reach the
    // shared cleanup at the end.
    EngineError e = ReadPngHeader(png, info, &width, &height, &depth, &colourType, &interlace);
    // Rows are taken as they arrive, 4 bytes per pixel: only 8-bit RGBA without
    // interlacing fits that.
    if (!e && (depth != 8 || colourType != PNG_COLOR_TYPE_RGB_ALPHA || interlace != PNG_INTERLACE_NONE)) e = kEngineErrorPng;
    if (!e && (format < kPixelFormatRgb555 || format > kPixelFormatXrgb8888Alt || format == kPixelFormatBgr24))
        e = kEngineErrorPixelFormat;
    if (!e) e = surface->Create(int32_t(width), int32_t(height));
    uint8_t* pixels = nullptr;
    if (!e) {
        pixels = static_cast<uint8_t*>(surface->LockPixels());
        if (!pixels) e = surface->GetLastError();
    }
    if (!e) {
        // The two 32-bit formats hold pixels in the PNG's own byte order, so rows are decoded in
        // place. Pitch counts pixels, hence the factor 4.
        const bool direct = format == kPixelFormatXrgb8888 || format == kPixelFormatXrgb8888Alt;
        // 16-bit targets need a tightly packed copy first; 640 x 480 takes 1,228,800 bytes.
        uint8_t* buffer = direct ? nullptr : static_cast<uint8_t*>(std::malloc(size_t(width) * height * 4));
        png_bytepp rows = nullptr;
        if (direct)
            rows = MakeRowPointers(pixels, int32_t(height), size_t(surface->GetPitch()) * 4);
        else if (buffer)
            rows = MakeRowPointers(buffer, int32_t(height), size_t(width) * 4);
        // rows is null when either the pixel buffer or the row table could not be allocated.
        e = rows ? ReadPngRows(png, info, rows) : kEngineErrorMemory;
        if (!e && !direct) {
            if (format == kPixelFormatRgb555)
                e = Convert32To555(pixels, surface->GetPitch(), surface->GetHeight(), buffer, int32_t(width),
                                   int32_t(height));
            else
                e = Convert32To565(pixels, surface->GetPitch(), surface->GetHeight(), buffer, int32_t(width),
                                   int32_t(height));
        }
        std::free(rows);
        std::free(buffer);
        // Unlocks after a failed decode too, but the earlier error wins over the unlock result.
        EngineError u = surface->UnlockPixels();
        if (!e) e = u;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(pngData);
    // A damaged picture leaves the surface empty, never half drawn.
    if (e) surface->Destroy();
    return e;
}

// Encodes from the locked pixels into a private buffer and replaces the file's contents only once
// encoding has succeeded.
EngineError CwpCodec::SavePngStream(MemoryFile* file, Surface* surface) {
    if (!file || !surface) return kEngineErrorNullPointer;
    if (surface->GetFlags() == 0) return kEngineErrorNotListed;
    const int32_t format = surface->GetFormat();
    if (format != kPixelFormatXrgb8888 && format != kPixelFormatXrgb8888Alt) return kEngineErrorPixelFormat;
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    uint8_t* pixels = static_cast<uint8_t*>(surface->LockPixels());
    if (!pixels) return surface->GetLastError();
    // The rows point into the surface, so the lock is held until WritePng is done.
    png_bytepp rows = MakeRowPointers(pixels, height, size_t(surface->GetPitch()) * 4);
    if (!rows) {
        surface->UnlockPixels();
        return kEngineErrorMemory;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    EngineError e = info ? kEngineOk : kEngineErrorPng;
    PngOutput output{nullptr, 0, 0};
    if (!e) {
        png_set_write_fn(png, &output, WritePngData, FlushPngData);
        e = WritePng(png, info, png_uint_32(width), png_uint_32(height), rows);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::free(rows);
    // The memory file takes 32-bit signed sizes, so a larger PNG is refused before the casts.
    if (!e && output.size > size_t(INT32_MAX)) e = kEngineErrorMemory;
    if (!e) {
        file->FreeBuffer();
        file->SetBufferSize(int32_t(output.size));
        uint8_t* out = static_cast<uint8_t*>(static_cast<void*>(file->GetBuffer()));
        // Checking both pointer and size catches a failed allocation before the copy.
        if (out && int64_t(file->GetBufferSize()) == int64_t(output.size)) {
            std::memcpy(out, output.data, output.size);
            // The end position tells the caller the PNG's length; SaveFile reads it through
            // GetBufferPosition.
            file->Seek(int32_t(output.size));
        } else {
            e = kEngineErrorMemory;
        }
    }
    std::free(output.data);
    EngineError u = surface->UnlockPixels();
    return e ? e : u;
}

// Goes through a full PNG in memory, so the surface limits of SavePngStream apply here as well.
EngineError CwpCodec::SaveFile(Surface* surface, const char* name) {
    if (!surface || !name) return kEngineErrorNullPointer;
    MemoryFile pngFile;
    if (EngineError e = SavePngStream(&pngFile, surface)) return e;
    uint8_t* cwp = nullptr;
    int64_t cwpSize = 0;
    const uint8_t* png = static_cast<const uint8_t*>(static_cast<const void*>(pngFile.GetBuffer()));
    if (EngineError e = PngToCwp(png, pngFile.GetBufferPosition(), &cwp, &cwpSize)) return e;
    MemoryFile out;
    out.SetBufferSize(int32_t(cwpSize));
    uint8_t* to = static_cast<uint8_t*>(static_cast<void*>(out.GetBuffer()));
    // cwp is a malloc block owned here, so it is freed on this path as well as after the copy.
    if (!to || int64_t(out.GetBufferSize()) != cwpSize) {
        std::free(cwp);
        return kEngineErrorMemory;
    }
    std::memcpy(to, cwp, size_t(cwpSize));
    std::free(cwp);
    out.Seek(int32_t(cwpSize));
    return out.SaveToFile(WithExtension(name, ".cwp").c_str(), 0);
}

// Differs from Convert32To565 only in the first argument, which picks the 555 layout.
EngineError CwpCodec::Convert32To555(void* target, int32_t targetPitch, int32_t targetHeight,
                                     const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    return DitherRows(false, target, targetPitch, targetHeight, source, sourceWidth, sourceHeight, 4, false);
}

EngineError CwpCodec::Convert32To565(void* target, int32_t targetPitch, int32_t targetHeight,
                                     const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight) {
    return DitherRows(true, target, targetPitch, targetHeight, source, sourceWidth, sourceHeight, 4, false);
}
