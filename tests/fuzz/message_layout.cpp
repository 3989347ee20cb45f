// Any bytes as a message: expansion, layout with every code, and the typewriter's lists
// stay inside their buffers and end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/Text.h"

// Splits the input at its first newline into speaker and body, pushes and renders them as one
// message, then resets the layout and lays out the whole input in the same window.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        platform::UseTextBackend(platform::TextBackendKind::Test);
        return true;
    }();
    (void)ready;
    static NullMessageWindowHost host;
    MessageWindow window;
    window.SetHost(&host);
    // The first byte also stays in the text: 'A' (0x41) turns anti-aliasing on, 'B' (0x42) off.
    host.antiAlias = size > 0 && (data[0] & 1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string speaker = cut == std::string::npos ? std::string() : text.substr(0, cut);
    const std::string body = cut == std::string::npos ? text : text.substr(cut + 1);
    // Without a newline the speaker is null, not empty.
    window.PushMessage(nullptr, cut == std::string::npos ? nullptr : speaker.c_str(), body.c_str(), nullptr);
    window.RenderEntry(0);
    window.ResetLayoutState();
    window.LayoutText(text.c_str(), 1);
    for (const MessageGlyph& g : window.Glyphs())
        if (g.width < 0 && g.height < 0) return 0;
    return 0;
}
