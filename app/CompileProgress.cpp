/*
 * Paints the script compiler's progress text straight onto a window. The installed hook passes
 * each text on with the main window; the text is drawn into a temporary pixel buffer, which is
 * then presented at the window's top-left corner.
 */
#include "app/CompileProgress.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/WinMain.h"
#include "platform/Text.h"
#include "script/compiler/CompileHooks.h"

namespace {

// A window's default font: the system's Japanese face at its usual size.
constexpr int32_t kProgressFontHeight = 16;
constexpr uint32_t kProgressInk = 0x000000;
constexpr uint32_t kProgressPaper = 0xFFFFFF;

// Reads g_MainWindow at each call, so the hook may be bound before the window exists; until then
// the null window makes drawing a no-op.
void DrawOnMainWindow(const char* textSjis) { DrawCompileProgress(g_MainWindow, textSjis); }

} // namespace

void DrawCompileProgress(platform::WindowHandle window, const char* textSjis) {
    if (!window || !textSjis || !platform::IsWindow(window))
        return;
    platform::LogFont lf;
    lf.height = kProgressFontHeight;
    lf.charSet = platform::kShiftJisCharset;
    platform::FontHandle font = platform::CreateFontIndirect(lf);
    const int32_t length = static_cast<int32_t>(std::strlen(textSjis));
    platform::TextMetrics tm;
    platform::GetTextMetrics(font, &tm);
    // The text's cell is painted opaque, as a device context's text output paints it.
    const int32_t width = std::min(platform::GetTextExtent(font, textSjis, length), platform::kClientWidth);
    const int32_t height = std::min(tm.height, platform::kClientHeight);
    // An empty text has no width and is not drawn, but the font is still deleted and the events
    // are still taken in.
    if (width > 0 && height > 0) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), kProgressPaper);
        platform::Dib dc{pixels.data(), width, height, width * 4, platform::DibFamily::Xrgb8888};
        platform::TextOut(&dc, font, 0, 0, textSjis, length, kProgressInk);
        const platform::Picture picture{pixels.data(), width, height, width * 4, platform::DibFamily::Xrgb8888};
        platform::Present(window, picture, nullptr, 0, 0);
    }
    platform::DeleteFont(font);
    // PM_NOREMOVE leaves a found message in the queue for the main loop.
    platform::PeekMessage(nullptr, platform::PM_NOREMOVE);
}

void BindCompileProgress() { g_CompileProgressHook = DrawOnMainWindow; }
