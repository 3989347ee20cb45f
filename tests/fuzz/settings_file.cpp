// The settings-file loader on damaged files: raw bytes as the file, or the bytes
// scrambled properly so the copy into the block and the string ends are reached. A file
// that is not read whole must be kept aside byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"
#include "platform/Window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::filesystem::path f = std::filesystem::temp_directory_path() / "velm_fuzz_settings";
        std::filesystem::create_directories(f);
        // The box about a damaged file is answered at once.
        platform::UseBackend(platform::BackendKind::Headless);
        return f.string() + "/";
    }();
    if (size == 0)
        return 0;
    const bool scramble = data[0] & 1;
    MemoryFile raw;
    raw.SetBufferSize(int32_t(size - 1));
    if (size > 1)
        std::memcpy(raw.GetBuffer(), data + 1, size - 1);
    const std::string path = folder + SystemData::kFileName;
    if (scramble) {
        MemoryFile out;
        StreamScrambler scrambler;
        if (scrambler.EncodeFile(&raw, &out) != 0)
            return 0;
        out.SaveToFile(path.c_str(), 0);
    } else {
        raw.SaveToFile(path.c_str(), 0);
    }
    const std::string kept = path + ".damaged";
    std::filesystem::remove(kept);
    std::string written;
    {
        std::ifstream in(path, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static SystemData settings;
    settings.SetFolder(folder.c_str());
    settings.Load();
    if (!std::filesystem::exists(path)) {
        std::ifstream in(kept, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) != written)
            std::abort();
    }
    // Whatever the file held, the strings end inside their fields.
    if (std::memchr(settings.block.fontFace, 0, sizeof settings.block.fontFace) == nullptr)
        std::abort();
    for (const auto& name : settings.block.sceneBackgrounds)
        if (std::memchr(name, 0, sizeof name) == nullptr)
            std::abort();
    return 0;
}
