#pragma once

#include <cstdint>

#include "app/HitRect.h"
#include "app/Screen.h"
#include "engine/Rect.h"
#include "screens/ScreenCalls.h"

class DrawingSurface;

// Screen 4: the unlocked scenes in pages of 18 with their captions; choosing one
// replays it in the game screen.
class RecollectionScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateFirstPage = 1;
    static constexpr int32_t kStateIdle = 7;
    static constexpr int32_t kCells = 18;
    static constexpr int32_t kColumns = 6;
    static constexpr int32_t kFirstTab = 18;
    static constexpr int32_t kTabCount = 3;
    static constexpr int32_t kBack = 21;
    // The last page has its own band and eight cells.
    static constexpr int32_t kShortPage = 2;
    static constexpr int32_t kShortPageCells = 8;
    static constexpr int32_t kReplayMode = 7;
    static constexpr Rect kScreenRect{0, 0, 800, 600};
    static constexpr Rect kGridRect{70, 103, 730, 573};
    static constexpr Rect kCaptionRect{128, 360, 800, 490};
    static constexpr Rect kBand{0, 203, 800, 355};
    static constexpr Rect kShortPageBand{0, 697, 800, 849};
    static constexpr int32_t kBandY = 203;
    static constexpr int32_t kCaptionWidth = 672;
    static constexpr int32_t kCaptionHeight = 130;

    static HitRect ItemRect(int32_t item);
    // Where an arrow key (37-40) moves the keyboard item on a page of a scene count.
    static int32_t KeyTarget(int32_t current, int32_t key, int32_t page, int32_t sceneCount);

    RecollectionScreen() = default;
    ~RecollectionScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    void HandleInput();
    void Init();
    void SetHitAreas();
    void LoadPageSheet();
    void DrawPage(DrawingSurface* target);
    void DrawPageTab(DrawingSurface* target);
    void DrawHover(DrawingSurface* target);
    void DrawCaption(DrawingSurface* target, int32_t scene);
    void ShowPage();
    void ChooseItem(int32_t item);
    void StartScene(int32_t scene);
    int32_t PageCount() const;
    int32_t IsUnlocked(int32_t scene) const;

    int32_t state = kStateSetUp;
    int32_t hovered = -1;
    int32_t keyItem = -1;
    int32_t previous = -1;
    int32_t page = 0;
    DrawingSurface* work = nullptr;
    DrawingSurface* sheet = nullptr;
    DrawingSurface* pageSheet = nullptr;
    DrawingSurface* captionText = nullptr;
    DrawingSurface* captionColour = nullptr;
    // The caption font: 16 by 8 in the message window's face, taken at set-up.
    ScreenFont captionFont{"", 16, 8};

private:
    void RestoreWork();
    void Redraw();
};
