#pragma once
// The paged thumbnail grid that the CG gallery and the recollection menu share: cells
// of thumbnails or numbers, page tabs and a back button on one parts sheet.
#include <cstdint>
#include <string>

#include "app/HitRect.h"
#include "app/Screen.h"
#include "app/ScreenIndex.h"
#include "engine/Rect.h"

class DrawingSurface;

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

// What one grid screen has of its own: items 0 .. cells - 1 are the cells, then the
// tabs from firstTab, and back.
struct GridLayout {
    ScreenIndex screen;
    int32_t cells;
    int32_t columns;
    int32_t firstTab;
    int32_t tabCount;
    int32_t back;
    // The last page has its own band over the grid and fewer cells.
    int32_t shortPage;
    int32_t shortPageCells;
    Rect band;
    Rect shortPageBand;
    // How far below a thumbnail its lit picture lies in the page sheet.
    int32_t litThumbOffset;
    const char* sheetName;
    const char* pageSheetPrefix;
};

// Click rectangle of an item as {x, y, w, h}; width 0 for indexes naming no item.
HitRect GridItemRect(const GridLayout& layout, int32_t item);

// The arrow moves both grids make alike: Left and Right round the cells of the page
// and round the tabs, Up from a cell (the top row to back). -1 for every other move,
// which each screen's own map decides.
int32_t GridArrowTarget(const GridLayout& layout, int32_t current, int32_t key, bool shortPage);

}  // namespace gallery

class ThumbnailGridScreen : public Screen {
public:
    static constexpr int32_t kStateSetUp = 0;
    static constexpr int32_t kStateFirstPage = 1;
    static constexpr int32_t kStateIdle = 7;
    static constexpr Rect kScreenRect{0, 0, 800, 600};
    static constexpr Rect kGridRect{70, 103, 730, 573};

    explicit ThumbnailGridScreen(const gallery::GridLayout& layout) : grid(layout) {}
    ~ThumbnailGridScreen() override;

    void Reset() override { state = kStateSetUp; }
    void Release() override;
    void SetHitAreas();
    void LoadPageSheet();
    void DrawPage(DrawingSurface* target);
    void DrawPageTab(DrawingSurface* target);
    void DrawHover(DrawingSurface* target);
    void ShowPage();
    // The grid's input step: choose, back to the title, page keys, arrows and the display keys.
    void HandleInput();
    virtual void ChooseItem(int32_t item) = 0;
    int32_t PageCount() const;

    int32_t state = kStateSetUp;
    int32_t hovered = -1;
    int32_t keyItem = -1;
    int32_t previous = -1;
    int32_t page = 0;
    DrawingSurface* work = nullptr;
    DrawingSurface* sheet = nullptr;
    DrawingSurface* pageSheet = nullptr;

protected:
    // How many entries there are, and whether entry n shows its thumbnail.
    virtual int32_t EntryCount() const = 0;
    virtual int32_t IsOpen(int32_t n) const = 0;
    // Where an arrow key moves the keyboard item from keyItem.
    virtual int32_t ArrowTarget(int32_t key) const = 0;
    // Drawn after the lit thumbnail of a hovered open entry.
    virtual void DrawOpenHover(DrawingSurface* target, int32_t n) {}

    // The work surface and the parts sheet (released again when it does not load).
    void CreateSurfaces();
    // The work surface back to the sheet, with the short page's band.
    void RestoreWork();
    // Hit areas, the page drawn into the work surface and shown with a transition.
    void ShowGrid(int32_t transition);
    // The end of every step: the back buffer presented, the surfaces given back once
    // another screen is current. Returns Run's result.
    int32_t EndStep();
    void Redraw();

    const gallery::GridLayout& grid;
};
