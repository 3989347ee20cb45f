#pragma once

#include <cstdint>
#include <string>

#include "app/HitRect.h"
#include "engine/Rect.h"
#include "screens/ScreenCalls.h"
#include "screens/ThumbnailGridScreen.h"

class DrawingSurface;

// What the gallery and the recollection screens need beyond the common screen calls:
// the definition tables, the overlay's full animations, the environment effect and
// the scenario's scene start. The game binds the real managers; tests bind a fake.
class GalleryCalls {
public:
    virtual ~GalleryCalls() = default;

    // --- definitions
    virtual int32_t CgCount();
    virtual std::string CgName(int32_t n);
    virtual int32_t SceneCount();
    // Caption 0 or 1 of a recollection scene, Shift-JIS.
    virtual std::string SceneCaption(int32_t scene, int32_t which);

    // --- full animations and the environment effect
    virtual void StartFullAnimeGroup(const char* name, DrawingSurface* surface);
    virtual void StopFullAnime();
    virtual void DrawFullAnime();
    virtual void ResetEnvEffect();
    virtual int32_t IsEnvEffectActive();
    virtual void UpdateEnvEffect();
    virtual void DrawEnvEffect();

    // --- scene start
    virtual void SetResumePosition(uint32_t position);
    // Fills the stage background with black and forgets its picture.
    virtual void ClearStageBackground();
    virtual void Seek(uint32_t position);
    virtual void LoadBackground(const char* name);
};

// Null binds the game's managers again.
void SetGalleryCalls(GalleryCalls* calls);
GalleryCalls& CurrentGalleryCalls();

// Screen 3: the seen event pictures in pages of 30, and the viewer.
class CgGalleryScreen : public ThumbnailGridScreen {
public:
    static constexpr int32_t kStateBackFromViewer = 2;
    static constexpr int32_t kStateOpenViewer = 3;
    static constexpr int32_t kStateViewer = 4;
    static constexpr int32_t kCells = 30;
    static constexpr int32_t kColumns = 6;
    static constexpr int32_t kFirstTab = 30;
    static constexpr int32_t kTabCount = 6;
    static constexpr int32_t kBack = 43;
    // The last page has its own band and four cells (the game's 154 pictures).
    static constexpr int32_t kShortPage = 5;
    static constexpr int32_t kShortPageCells = 4;
    static constexpr Rect kBand{0, 120, 800, 510};
    static constexpr Rect kShortPageBand{0, 697, 800, 1087};
    static constexpr gallery::GridLayout kLayout{
        kScreenCgGallery, kCells, kColumns,       kFirstTab, kTabCount, kBack, kShortPage,
        kShortPageCells,  kBand,  kShortPageBand, 300,       "p_cg",    "p_cgtn"};

    // Click rectangle of an item as {x, y, w, h}; width 0 for indexes naming no item.
    static HitRect ItemRect(int32_t item) { return gallery::GridItemRect(kLayout, item); }
    // Where an arrow key (37-40) moves the keyboard item from `current`.
    static int32_t KeyTarget(int32_t current, int32_t key, bool shortPage);

    CgGalleryScreen() : ThumbnailGridScreen(kLayout) {}
    ~CgGalleryScreen() override;

    int32_t Run() override;
    void HandleViewerInput();
    void Init();
    void ChooseItem(int32_t item) override;
    void OpenViewer();
    void NextSeenCg();
    // 1 when an earlier seen picture (or one found by wrapping) was chosen.
    int32_t PreviousSeenCg();
    int32_t IsSeen(int32_t n) const;

    int32_t viewerCg = -1;

protected:
    int32_t EntryCount() const override;
    int32_t IsOpen(int32_t n) const override { return IsSeen(n); }
    int32_t ArrowTarget(int32_t key) const override { return KeyTarget(keyItem, key, page == kShortPage); }
};
