#pragma once

#include <cstdint>

#include "app/Screen.h"
#include "engine/Rect.h"
#include "screens/ConfirmBox.h"

class DrawingSurface;

// Screen 1: the title picture, its seven-item menu, the title music and the quit box.
class TitleScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateBackWithMusic = 1;
    static constexpr int32_t kStateBack = 2;
    static constexpr int32_t kStateMenu = 32;
    static constexpr int32_t kStateQuitBox = 33;
    static constexpr int32_t kItemCount = 7;
    static constexpr int32_t kItemWidth = 181;
    static constexpr int32_t kItemHeight = 41;
    static constexpr int32_t kYes = 7;
    static constexpr int32_t kNo = 8;
    static constexpr Rect kMenuRect{399, 20, 780, 242};

    // Where menu item i lies on the screen, and its lit picture in "p_menu".
    static Rect ItemRect(int32_t item);
    static Rect LitSource(int32_t item);

    TitleScreen() = default;
    ~TitleScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    void HandleInput();
    void ChooseItem(int32_t item);
    void DrawHover(DrawingSurface* target, int32_t item);
    void SetHitAreas();
    void OpenQuitConfirm();
    void HandleConfirmInput();
    void DrawConfirmButtons();
    void OpenConfig();
    void OpenLoad();
    // A game loaded from the title's load page: the title is next entered from the game,
    // so it restarts its music and clears the history as after a new game.
    void LeftForGame();

    ConfirmItems items;
    int32_t state = kStateSetUp;
    DrawingSurface* menuSheet = nullptr;
    DrawingSurface* titlePicture = nullptr;
    ConfirmBox box;
    ScreenFont boxFont{"", 18, 9};

private:
    void CreateSurfaces();
    void ShowTitle();
};
