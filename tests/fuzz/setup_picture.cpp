// Any bytes as an installer picture: first as an LZ-compressed file, then as a ".cwd",
// then as a BMP. Each load succeeds with a picture of the stated size or fails cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupLz.h"
#include "platform/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string f = platform::TempFolder() + "setup_picture_fuzz";
        platform::CreateDirectory(f);
        return f + "\\";
    }();
    SetupImageBuffer::EnableImageFiles(CwdImageFormat::kDefaultAddend);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string out;
    LzExpand(bytes, &out, 1 << 20);
    for (const char* ext : {".cwl", ".cwd", ".bmp"}) {
        const std::string name = folder + "p" + ext;
        platform::WriteWholeFileAtomic(name, data, size);
        SetupImageBuffer b;
        b.Create(3, 3);
        for (int mode = 0; mode < 4; ++mode) b.Load(folder + "p", mode);
        platform::DeleteFile(name);
        if (b.Loaded() && b.Height() > 0) (void)b.Row(b.Height() - 1)[b.Width() - 1];
    }
    return 0;
}
