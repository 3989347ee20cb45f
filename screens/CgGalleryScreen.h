#pragma once

#include <cstdint>
#include <string>

#include "app/HitRect.h"
#include "app/Screen.h"
#include "engine/Rect.h"
#include "screens/ScreenCalls.h"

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

// Drawing shared by the gallery and the recollection menu: numbered cells from the
// sheet's digit masks.
namespace gallery {

inline constexpr Rect kDigitColour{0, 600, 20, 631};
inline constexpr int32_t kDigitWidth = 20;
inline constexpr int32_t kDigitMaskY = 600;
inline constexpr int32_t kDigitMaskX = 400;
inline constexpr int32_t kLitDigitMaskX = 200;
inline constexpr Rect kCellHighlight{224, 631, 304, 691};
inline constexpr Rect kBackButton{558, 631, 634, 667};
inline constexpr int32_t kBackMaskX = 634;
inline constexpr int32_t kBackMaskY = 631;
inline constexpr int32_t kTabMaskX = 192;
inline constexpr int32_t kTabY = 631;
inline constexpr int32_t kTabSize = 32;

// Top-left of a cell's picture (column c, row r).
inline int32_t CellX(int32_t c) { return 120 + 96 * c; }
inline int32_t CellY(int32_t r) { return 130 + 76 * r; }

// The number (1-based) of the cell in column c, row r: two digits with a leading zero
// below 100, else three.
void DrawNumber(DrawingSurface* target, DrawingSurface* sheet, int32_t number, int32_t c, int32_t r, bool lit);
// "<prefix>NN" with NN = page + 1 in two digits.
std::string PageSheetName(const char* prefix, int32_t page);
// A page index brought into 0 .. pages - 1.
int32_t WrapPage(int32_t page, int32_t pages);

}  // namespace gallery

// Screen 3: the seen event pictures in pages of 30, and the viewer.
class CgGalleryScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateFirstPage = 1;
    static constexpr int32_t kStateBackFromViewer = 2;
    static constexpr int32_t kStateOpenViewer = 3;
    static constexpr int32_t kStateViewer = 4;
    static constexpr int32_t kStateIdle = 7;
    static constexpr int32_t kCells = 30;
    static constexpr int32_t kColumns = 6;
    static constexpr int32_t kFirstTab = 30;
    static constexpr int32_t kTabCount = 6;
    static constexpr int32_t kBack = 43;
    // The last page has its own band and four cells (the game's 154 pictures).
    static constexpr int32_t kShortPage = 5;
    static constexpr int32_t kShortPageCells = 4;
    static constexpr Rect kGridRect{70, 103, 730, 573};
    static constexpr Rect kScreenRect{0, 0, 800, 600};
    static constexpr Rect kBand{0, 120, 800, 510};
    static constexpr Rect kShortPageBand{0, 697, 800, 1087};
    static constexpr int32_t kBandY = 120;

    // Click rectangle of an item as {x, y, w, h}; width 0 for indexes naming no item.
    static HitRect ItemRect(int32_t item);
    // Where an arrow key (37-40) moves the keyboard item from `current`.
    static int32_t KeyTarget(int32_t current, int32_t key, bool shortPage);

    CgGalleryScreen() = default;
    ~CgGalleryScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    int32_t Run() override;
    void HandleInput();
    void HandleViewerInput();
    void Init();
    void SetHitAreas();
    void LoadPageSheet();
    void DrawPage(DrawingSurface* target);
    void DrawPageTab(DrawingSurface* target);
    void DrawHover(DrawingSurface* target);
    void ShowPage();
    void ChooseItem(int32_t item);
    void OpenViewer();
    void NextSeenCg();
    // 1 when an earlier seen picture (or one found by wrapping) was chosen.
    int32_t PreviousSeenCg();
    int32_t PageCount() const;
    int32_t IsSeen(int32_t n) const;

    int32_t state = kStateSetUp;
    int32_t hovered = -1;
    int32_t keyItem = -1;
    int32_t previous = -1;
    int32_t page = 0;
    int32_t viewerCg = -1;
    DrawingSurface* work = nullptr;
    DrawingSurface* sheet = nullptr;
    DrawingSurface* pageSheet = nullptr;

private:
    void RestoreWork();
    void Redraw();
};
