// cwp: converts between ordinary PNG pictures and the game's ".cwp" pictures.
//   cwp encode IN.png OUT.cwp   any PNG (opaque) -> .cwp through the game's own writer
//   cwp decode IN.cwp OUT.png   .cwp (or a BMP the game reads) -> an ordinary RGB PNG
// The stored samples are a 32-bit pixel's memory bytes, so a .cwp seen as a PNG has red
// and blue exchanged; encode stores top byte 0 so that magenta pixels key out in the game.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/CwpCodec.h"
#include "engine/MemoryFile.h"
#include "engine/Presenter32.h"
#include "engine/Surface.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "cwp: %s\n", message.c_str());
    return 1;
}

bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteAll(const char* path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

// Memory surfaces need no window; the presenter only lends its format.
struct Owner {
    Owner() {
        PresenterDesc desc;
        desc.width = 1;
        desc.height = 1;
        presenter.Init(&desc);
    }
    Presenter32 presenter;
};

int Encode(const char* inPath, const char* outPath) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, inPath)) return Fail(std::string(inPath) + ": not a readable PNG");
    image.format = PNG_FORMAT_BGRA; // memory bytes blue, green, red, alpha: a 32-bit pixel
    if (image.width < 1 || image.height < 1 || image.width > uint32_t(kMaxSurfaceSide) ||
        image.height > uint32_t(kMaxSurfaceSide)) {
        png_image_free(&image);
        return Fail(std::string(inPath) + ": unsupported size");
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return Fail(std::string(inPath) + ": " + image.message);
    Owner owner;
    Surface* surface = owner.presenter.CreateSurface(kSurfaceKindMemory);
    if (!surface || surface->Create(int32_t(image.width), int32_t(image.height)) != 0)
        return Fail("cannot make a surface of that size");
    uint32_t* to = static_cast<uint32_t*>(surface->LockPixels());
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * image.width + x) * 4];
            // Transparency has no place in the format: the game keys out magenta instead.
            if (p[3] != 255)
                return Fail(std::string(inPath) + ": pixel " + std::to_string(x) + "," + std::to_string(y) +
                            " is not opaque (use magenta for transparent areas)");
            to[size_t(y) * surface->GetPitch() + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    surface->UnlockPixels();
    CwpCodec codec;
    MemoryFile png;
    if (EngineError e = codec.SavePngStream(&png, surface)) return Fail("PNG writer failed with code " + std::to_string(e));
    uint8_t* cwp = nullptr;
    int64_t cwpSize = 0;
    const uint8_t* pngBytes = static_cast<const uint8_t*>(static_cast<const void*>(png.GetBuffer()));
    if (EngineError e = CwpCodec::PngToCwp(pngBytes, png.GetBufferPosition(), &cwp, &cwpSize))
        return Fail("cannot cut the PNG (code " + std::to_string(e) + ")");
    const bool ok = WriteAll(outPath, cwp, size_t(cwpSize));
    std::free(cwp);
    return ok ? 0 : Fail(std::string(outPath) + ": cannot write");
}

int Decode(const char* inPath, const char* outPath) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(inPath, &bytes) || bytes.empty()) return Fail(std::string(inPath) + ": cannot read");
    MemoryFile file;
    file.SetBufferSize(int32_t(bytes.size()));
    if (int64_t(file.GetBufferSize()) != int64_t(bytes.size())) return Fail("out of memory");
    std::memcpy(static_cast<void*>(file.GetBuffer()), bytes.data(), bytes.size());
    Owner owner;
    Surface* surface = owner.presenter.CreateSurface(kSurfaceKindMemory);
    CwpCodec codec;
    if (EngineError e = codec.LoadStream(surface, &file))
        return Fail(std::string(inPath) + ": not a picture the game reads (code " + std::to_string(e) + ")");
    const int32_t w = surface->GetWidth(), h = surface->GetHeight();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    const uint32_t* from = static_cast<const uint32_t*>(surface->LockPixels());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = from[size_t(y) * surface->GetPitch() + x];
            uint8_t* to = &rgb[(size_t(y) * w + x) * 3];
            to[0] = uint8_t(p >> 16);
            to[1] = uint8_t(p >> 8);
            to[2] = uint8_t(p);
        }
    surface->UnlockPixels();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, outPath, 0, rgb.data(), 0, nullptr))
        return Fail(std::string(outPath) + ": " + image.message);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "encode") == 0) return Encode(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2], argv[3]);
    std::fprintf(stderr, "usage: cwp encode IN.png OUT.cwp\n       cwp decode IN.cwp OUT.png\n");
    return 2;
}
