// Any bytes as the desktop's user-dirs file: the desktop folder found is absolute or
// none, never read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string folder = platform::DesktopFolderFromUserDirs(text, "/home/user");
    if (!folder.empty() && folder[0] != '/') std::abort();
    return 0;
}
