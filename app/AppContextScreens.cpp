#include "app/AppContext.h"
#include "app/Screen.h"

int32_t AppContext::SetScreen(ScreenIndex index) {
    if (index < 0 || index > kScreenQuit)
        return 0;
    currentScreen = index;
    return 1;
}

Screen* AppContext::GetScreen(ScreenIndex index) const {
    if (index < 0 || index >= kScreenSlotCount)
        return nullptr;
    return screens[index];
}

int32_t AppContext::GetScreenMode() const {
    Screen* s = GetScreen(currentScreen);
    return s ? s->GetMode() : 0;
}

int32_t AppContext::RunScreen() {
    return RunScreenSteps([](AppContext& c) { c.StartQueuedMusic(); });
}

int32_t AppContext::RunScreenSteps(void (*queuedMusicCheck)(AppContext&)) {
    for (;;) {
        const ScreenIndex started = currentScreen;
        if (!GetScreen(started))
            return 0;
        // The slot is looked up before every step: a step may select an empty slot
        // (quit) and still ask to run again.
        for (;;) {
            Screen* s = GetScreen(currentScreen);
            if (!s || !s->Run())
                break;
        }
        queuedMusicCheck(*this);
        if (currentScreen == started)
            return 1;
    }
}

void AppContext::SetScreenFactory(ScreenFactory factory) { screenFactory = factory; }
