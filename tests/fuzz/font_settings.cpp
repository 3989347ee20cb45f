// Any bytes as "fonttype.txt", then as a list of installed faces: the settings read
// keeps the size and face inside their fields, and the face table takes any names.
// The input is cut at the first NUL: before it the file, after it one face per line
// (the first byte of a line is its font type). "fontlist.log" goes to the fuzz folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "message/FontFaceNames.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/Text.h"

namespace {

class FolderHost : public NullMessageWindowHost {
public:
    std::string ProgramFolder() override { return FuzzFolder(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static bool ready = [] {
        platform::UseTextBackend(platform::TextBackendKind::Test);
        EnterFuzzFolder();
        return true;
    }();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string file = input.substr(0, cut);
    FILE* f = std::fopen((FuzzFolder() + "fonttype.txt").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    static FolderHost host;
    MessageWindow window;
    window.SetHost(&host);
    window.ReadFontSettings();
    if (window.defaultSize < 1 || window.defaultSize > 255 || window.currentSize != window.defaultSize) __builtin_trap();
    if (!std::memchr(window.textFont.faceName, 0, sizeof window.textFont.faceName)) __builtin_trap();

    if (cut == std::string::npos) return 0;
    g_FontFaceCount = 0;
    std::vector<std::string> names;
    size_t at = cut + 1;
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        if (end > at) {
            const std::string name = input.substr(at + 1, end - at - 1);
            names.push_back(name);
            if (!EnumInstalledFontsProc(name.c_str(), uint8_t(input[at]))) break;
        }
        at = end + 1;
    }
    if (g_FontFaceCount < 0 || g_FontFaceCount > kFontFaceNameCapacity) __builtin_trap();
    for (const std::string& name : names) {
        window.SelectInstalledFace(name.c_str());
        window.AddFace(name.c_str());
        window.SetFaceName(name.c_str());
    }
    if (window.faceCount > MessageWindow::kFaceTableSize) __builtin_trap();
    window.SelectFace(window.faceCount - 1);
    window.ApplyFont();
    platform::LogFont run;
    window.BuildRunFont(&run);
    if (!std::memchr(run.faceName, 0, sizeof run.faceName)) __builtin_trap();
    return 0;
}
