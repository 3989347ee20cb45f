// The game picture for screens that draw over it: a clean copy of the back buffer, and
// the scene recomposed with the message window (or the choice window) on it.
#include "app/AppContext.h"
#include "effects/Overlay.h"
#include "engine/DrawingSurface.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "script/Scenario.h"

DrawingSurface* AppContext::RestoreScreen() {
    g_Overlay.HideVolume();
    g_Overlay.HideNotice();
    if (workSurface && backBuffer) workSurface->Blit(0, 0, backBuffer, nullptr);
    return workSurface;
}

DrawingSurface* AppContext::ComposeScreen() {
    g_MessageWindow.CaptureBackground(g_Scenario.stage);
    if (g_SelectWindow.open) {
        g_SelectWindow.Draw(workSurface, -1);
        return workSurface;
    }
    if (workSurface && g_Scenario.stage) {
        const Rect& r = g_MessageWindow.windowRect;
        workSurface->Blit(r.left, r.top, g_Scenario.stage, &r);
    }
    g_MessageWindow.RenderEntry(0);
    g_MessageWindow.RestartText(workSurface);
    while (g_MessageWindow.DrawNextGlyphs(workSurface, -1, 0) == 1) {
    }
    g_Overlay.ShowWaitIcon(workSurface);
    return workSurface;
}
