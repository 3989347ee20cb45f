// The settings-file loader on damaged files: raw bytes as the file, or the bytes
// scrambled properly so the copy into the block and the string ends are reached.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/SystemData.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::filesystem::path f = std::filesystem::temp_directory_path() / "velm_fuzz_settings";
        std::filesystem::create_directories(f);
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
    static SystemData settings;
    settings.SetFolder(folder.c_str());
    settings.Load();
    // Whatever the file held, the strings end inside their fields.
    if (std::memchr(settings.block.fontFace, 0, sizeof settings.block.fontFace) == nullptr)
        std::abort();
    for (const auto& name : settings.block.sceneBackgrounds)
        if (std::memchr(name, 0, sizeof name) == nullptr)
            std::abort();
    return 0;
}
