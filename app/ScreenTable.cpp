/*
 * Makes the screen object for a slot number. Each successful call allocates a new object and keeps
 * no pointer to it, so the caller owns the result, and asking twice for one slot gives two
 * separate screens.
 */
#include "app/AppContext.h"
#include "app/Screen.h"
#include "screens/CgGalleryScreen.h"
#include "screens/ConfigScreen.h"
#include "screens/EndingScreen.h"
#include "screens/GameScreen.h"
#include "screens/LogoScreen.h"
#include "screens/MusicRoomScreen.h"
#include "screens/RecollectionScreen.h"
#include "screens/SaveLoadScreen.h"
#include "screens/TitleScreen.h"

// The screens by slot; a slot whose screen does not exist yet stays empty.
Screen* CreateGameScreen(ScreenIndex index) {
    switch (index) {
    case kScreenLogo:
        return new LogoScreen;
    case kScreenTitle:
        return new TitleScreen;
    case kScreenGame:
        return new GameScreen;
    case kScreenCgGallery:
        return new CgGalleryScreen;
    case kScreenRecollection:
        return new RecollectionScreen;
    case kScreenMusicRoom:
        return new MusicRoomScreen;
    case kScreenConfig:
        return new ConfigScreen;
    case kScreenSaveLoad:
        return new SaveLoadScreen;
    case kScreenEnding:
        return new EndingScreen;
    // kScreenQuit and numbers outside the table end here, so callers must expect null.
    default:
        return nullptr;
    }
}
