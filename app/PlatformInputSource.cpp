/*
 * Gives the input code its clock, active-window test and cursor position from the platform layer,
 * through one shared object built on first use.
 */
#include "app/AppContext.h"
#include "app/InputSource.h"
#include "platform/Clock.h"

namespace {

class PlatformSource : public InputSource {
public:
    uint32_t NowMs() override { return platform::TimeGetTime(); }
    bool IsMainWindowActive() override {
        // Without the zero test, an unset main window would match a GetActiveWindow that returns
        // 0.
        return g_AppContext.mainWindow != 0 && platform::GetActiveWindow() == g_AppContext.mainWindow;
    }
    void CursorClientPos(platform::WindowHandle window, int32_t& x, int32_t& y) override {
        platform::Point p;
        platform::GetCursorPos(&p);
        platform::ScreenToClient(window, &p);
        x = p.x;
        y = p.y;
    }
};

} // namespace

InputSource& PlatformInputSource() {
    static PlatformSource source;
    return source;
}
