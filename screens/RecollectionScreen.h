#pragma once

#include <cstdint>

#include "app/HitRect.h"
#include "engine/Rect.h"
#include "screens/ScreenCalls.h"
#include "screens/ThumbnailGridScreen.h"

class DrawingSurface;

// Screen 4: the unlocked scenes in pages of 18 with their captions; choosing one
// replays it in the game screen.
class RecollectionScreen : public ThumbnailGridScreen {
public:
    static constexpr int32_t kCells = 18;
    static constexpr int32_t kColumns = 6;
    static constexpr int32_t kFirstTab = 18;
    static constexpr int32_t kTabCount = 3;
    static constexpr int32_t kBack = 21;
    // The last page has its own band and eight cells.
    static constexpr int32_t kShortPage = 2;
    static constexpr int32_t kShortPageCells = 8;
    static constexpr int32_t kReplayMode = 7;
    static constexpr Rect kCaptionRect{128, 360, 800, 490};
    static constexpr Rect kBand{0, 203, 800, 355};
    static constexpr Rect kShortPageBand{0, 697, 800, 849};
    static constexpr int32_t kCaptionWidth = 672;
    static constexpr int32_t kCaptionHeight = 130;
    static constexpr gallery::GridLayout kLayout{
        kScreenRecollection, kCells, kColumns,       kFirstTab, kTabCount,  kBack, kShortPage,
        kShortPageCells,     kBand,  kShortPageBand, 180,       "p_memory", "p_metn"};

    static HitRect ItemRect(int32_t item) { return gallery::GridItemRect(kLayout, item); }
    // Where an arrow key (37-40) moves the keyboard item on a page of a scene count.
    static int32_t KeyTarget(int32_t current, int32_t key, int32_t page, int32_t sceneCount);

    RecollectionScreen() : ThumbnailGridScreen(kLayout) {}
    ~RecollectionScreen() override;

    void Release() override;
    int32_t Run() override;
    void Init();
    void DrawCaption(DrawingSurface* target, int32_t scene);
    void ChooseItem(int32_t item) override;
    void StartScene(int32_t scene);
    int32_t IsUnlocked(int32_t scene) const;

    DrawingSurface* captionText = nullptr;
    DrawingSurface* captionColour = nullptr;
    // The caption font: 16 by 8 in the message window's face, taken at set-up.
    ScreenFont captionFont{"", 16, 8};

protected:
    int32_t EntryCount() const override;
    int32_t IsOpen(int32_t scene) const override { return IsUnlocked(scene); }
    int32_t ArrowTarget(int32_t key) const override;
    void DrawOpenHover(DrawingSurface* target, int32_t scene) override { DrawCaption(target, scene); }
};
