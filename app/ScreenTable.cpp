#include "app/AppContext.h"
#include "app/Screen.h"

// The screens by slot; a slot whose screen does not exist yet stays empty.
Screen* CreateGameScreen(ScreenIndex index) {
    switch (index) {
    default:
        return nullptr;
    }
}
