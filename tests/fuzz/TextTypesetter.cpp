// Feeds arbitrary Shift-JIS with "@" commands to the typesetter: the first byte picks the
// flags and whether texts are printed or typeset without a rewind; NUL bytes separate
// texts, so variables defined by one text are used by the next. Drawn with the test
// font onto a small 32-bit surface.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/Presenter32.h"
#include "engine/TextTypesetter.h"
#include "platform/Text.h"
#include "platform/Window.h"

namespace {

platform::LResult Proc(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
    return platform::DefWindowProc(w, m, wp, lp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static Presenter32* presenter = [] {
        platform::UseBackend(platform::BackendKind::Headless);
        platform::UseTextBackend(platform::TextBackendKind::Test);
        auto* p = new Presenter32;
        PresenterDesc desc;
        desc.width = 8;
        desc.height = 8;
        desc.window = platform::CreateMainWindow("fuzz", &Proc);
        p->Init(&desc);
        return p;
    }();
    TextTypesetter t;
    if (t.Attach(presenter, 96, 48) != 0) return 0;
    const uint8_t mode = data[0];
    t.SetFlags((mode & 1 ? TextTypesetter::kFlagHanging : 0) | (mode & 2 ? TextTypesetter::kFlagWordWrap : 0));
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t start = 0;
    int index = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\0', start);
        if (end == std::string::npos) end = rest.size();
        const std::string text = rest.substr(start, end - start);
        if ((mode & 4) && index % 2) t.Typeset(text.c_str());
        else t.ClearAndPrint(text.c_str());
        if (mode & 8) {
            t.StartTyping(text.c_str());
            for (int i = 0; i < 8192 && !t.IsFinished(); ++i) t.TypeNextChar();
        }
        start = end + 1;
        ++index;
    }
    t.Release();
    return 0;
}
