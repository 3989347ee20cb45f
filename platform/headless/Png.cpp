/*
 * Writes a pixel array to disk as an 8-bit RGB PNG through libpng, dropping the top byte of each
 * pixel. True means that both the encoding and the closing of the file succeeded.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/headless/Headless.h"

namespace platform::headless {

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    // Checked before fopen, so bad sizes leave an existing file untouched. The product is taken in
    // size_t to avoid int overflow; surplus pixels are ignored.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Rows are converted before libpng is called, so its error jump crosses no C++ object
    // that needs destroying.
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height), std::vector<png_byte>(width * 3u));
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            // Red is in bits 16 to 23: 0x00FF8040 becomes the bytes FF, 80, 40.
            rows[y][x * 3 + 0] = static_cast<png_byte>(p >> 16);
            rows[y][x * 3 + 1] = static_cast<png_byte>(p >> 8);
            rows[y][x * 3 + 2] = static_cast<png_byte>(p);
        }
        rowPointers[y] = rows[y].data();
    }
    // Volatile so that its value stays defined after libpng jumps back to setjmp.
    volatile bool ok = false;
    // An error in any call below returns here with a nonzero value, skipping the block and leaving
    // ok false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Level 1 favours speed over file size; the pixels are the same at any level.
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        png_write_image(png, rowPointers.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose comes first so the file is closed even when encoding failed, and its result counts
    // because buffered bytes may fail to reach the disk only now.
    return std::fclose(file) == 0 && ok;
}

} // namespace platform::headless
