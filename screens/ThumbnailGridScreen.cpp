/*
 * Draws a paged grid of thumbnails and numbers and turns input into item choices, page turns and
 * redraws. The derived screen supplies the layout, the entry count, which entries are open and
 * what a choice does. The work surface holds the bare grid background: ShowGrid draws a page into
 * it for the transition and then restores it, and DrawPage copies from it before placing the
 * cells. Item numbers double as hit rectangle indexes, so a hit test result can go straight to
 * ChooseItem or DrawHover. CreateSurfaces has to run before ShowGrid.
 */
#include "screens/ThumbnailGridScreen.h"

#include "app/InputState.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenCalls.h"
#include "screens/ScreenInput.h"

namespace {

constexpr int32_t kThumbWidth = 80;
constexpr int32_t kThumbHeight = 60;
constexpr int32_t kTabX = 179;
constexpr int32_t kTabStep = 40;
constexpr int32_t kTabScreenY = 534;
constexpr int32_t kBackX = 694;
constexpr int32_t kBackY = 64;
// Marks the current page's tab more faintly than a hovered one, which DrawHover draws without an
// opacity.
constexpr float kTabOpacity = 0.7f;

Rect TabSource(int32_t tab) {
    return Rect{gallery::kTabSize * tab, gallery::kTabY, gallery::kTabSize * (tab + 1),
                gallery::kTabY + gallery::kTabSize};
}

// The thumbnail of column c, row r in the page sheet; lit ones lie `offset` lower.
Rect ThumbSource(int32_t c, int32_t r, int32_t offset) {
    // Column 2, row 1 with offset 0 gives {160, 60, 240, 120}.
    return Rect{kThumbWidth * c, kThumbHeight * r + offset, kThumbWidth * (c + 1), kThumbHeight * (r + 1) + offset};
}

}  // namespace

namespace gallery {

void DrawNumber(DrawingSurface* target, DrawingSurface* sheet, int32_t number, int32_t c, int32_t r, bool lit) {
    if (!target || !sheet)
        return;
    // Lit and plain digits differ in the mask only; the colour comes from the same patch of the
    // sheet.
    const int32_t maskX = lit ? kLitDigitMaskX : kDigitMaskX;
    const int32_t y = 145 + 76 * r;
    const bool three = number >= 100;
    const int32_t digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
    // Both widths centre on the 80-pixel picture: in column 0 three digits span 130 to 190 and two
    // span 140 to 180, around 160. Number 7 in column 1 draws 0 at 236 and 7 at 256.
    int32_t x = (three ? 130 : 140) + 96 * c;
    for (int32_t i = three ? 0 : 1; i < 3; ++i, x += kDigitWidth)
        target->BlitMasked(x, y, sheet, &kDigitColour, sheet, maskX + kDigitWidth * digits[i], kDigitMaskY);
}

std::string PageSheetName(const char* prefix, int32_t page) {
    const int32_t n = page + 1;
    std::string name(prefix);
    // Page 0 gives "01" and page 11 gives "12"; just the last two digits of n are kept.
    name += char('0' + n / 10 % 10);
    name += char('0' + n % 10);
    return name;
}

int32_t WrapPage(int32_t page, int32_t pages) {
    if (pages <= 0)
        return 0;
    // The remainder keeps the sign of page, so with 12 pages -1 stays -1 and needs the added 12 to
    // become 11; page 12 becomes 0.
    const int32_t m = page % pages;
    return m < 0 ? m + pages : m;
}

HitRect GridItemRect(const GridLayout& layout, int32_t item) {
    // The rectangle reaches 3 pixels past the 80 by 60 picture on each side: cell 0 starts at 117,
    // 127 while its picture starts at 120, 130.
    if (item >= 0 && item < layout.cells)
        return HitRect{117 + 96 * (item % layout.columns), 127 + 76 * (item / layout.columns), 86, 66, 1, 0};
    if (item >= layout.firstTab && item < layout.firstTab + layout.tabCount)
        return HitRect{kTabX + kTabStep * (item - layout.firstTab), kTabScreenY, 32, 32, 1, 0};
    if (item == layout.back)
        return HitRect{kBackX, kBackY, 76, 36, 1, 0};
    return HitRect{};
}

int32_t GridArrowTarget(const GridLayout& layout, int32_t current, int32_t key, bool shortPage) {
    const int32_t i = current;
    const int32_t lastTab = layout.firstTab + layout.tabCount - 1;
    if (i >= 0 && i < layout.cells) {
        // Left from the first cell wraps to the last one, which on the short page is
        // shortPageCells - 1.
        if (key == 37)
            return i == 0 ? (shortPage ? layout.shortPageCells - 1 : layout.cells - 1) : i - 1;
        if (key == 39) {
            if (shortPage && i == layout.shortPageCells - 1)
                return 0;
            return i == layout.cells - 1 ? 0 : i + 1;
        }
        // With 5 columns, cell 7 goes up to cell 2, and cell 3 in the top row goes to the back
        // button.
        if (key == 38)
            return i < layout.columns ? layout.back : i - layout.columns;
    } else if (i >= layout.firstTab && i <= lastTab) {
        if (key == 37)
            return i == layout.firstTab ? lastTab : i - 1;
        if (key == 39)
            return i == lastTab ? layout.firstTab : i + 1;
    }
    return -1;
}

}  // namespace gallery

ThumbnailGridScreen::~ThumbnailGridScreen() = default;

void ThumbnailGridScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(work);
    calls.ReleaseSurface(sheet);
    calls.ReleaseSurface(pageSheet);
    // Null pointers make CreateSurfaces build the surfaces again on the next visit.
    work = sheet = pageSheet = nullptr;
}

// Integer division: 130 entries at 25 cells give 5 + 1 = 6 pages, and no entries still give one.
// The layout's cells must not be 0.
int32_t ThumbnailGridScreen::PageCount() const { return EntryCount() / grid.cells + 1; }

void ThumbnailGridScreen::CreateSurfaces() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!work)
        work = calls.CreateSurface(0, kScreenRect.right, kScreenRect.bottom);
    if (!sheet) {
        sheet = calls.CreateSurface(0, 0, 0);
        // A sheet that fails to load is given back, so a non-null sheet means a loaded image and a
        // later call tries again.
        if (sheet && !calls.LoadImage(sheet, grid.sheetName)) {
            calls.ReleaseSurface(sheet);
            sheet = nullptr;
        }
    }
}

void ThumbnailGridScreen::RestoreWork() {
    if (!work || !sheet)
        return;
    work->Blit(0, 0, sheet, &kScreenRect);
    // The page's own band, so the grid keeps it after every reset of the work surface.
    if (page == grid.shortPage)
        work->Blit(0, grid.band.top, sheet, &grid.shortPageBand);
}

void ThumbnailGridScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    // Old rectangles go first, since numbers that name no item are skipped below and would keep
    // what they held. The loop ends at back, so back has to be the highest item number.
    in.ClearHitRects();
    for (int32_t i = 0; i <= grid.back; ++i)
        if (const HitRect r = gallery::GridItemRect(grid, i); r.enabled)
            in.hitRects[i] = r;
}

void ThumbnailGridScreen::LoadPageSheet() {
    ScreenCalls& calls = CurrentScreenCalls();
    // The previous page's sheet is given back before its pointer is overwritten. If the new one
    // does not load, pageSheet stays null and open cells are drawn without a thumbnail.
    calls.ReleaseSurface(pageSheet);
    pageSheet = calls.CreateSurface(0, 0, 0);
    if (pageSheet && !calls.LoadImage(pageSheet, gallery::PageSheetName(grid.pageSheetPrefix, page).c_str())) {
        calls.ReleaseSurface(pageSheet);
        pageSheet = nullptr;
    }
}

void ThumbnailGridScreen::DrawPage(DrawingSurface* target) {
    if (!target)
        return;
    // Copying the background wipes the cells drawn before; it is left out when the work surface is
    // itself the target.
    if (work && target != work)
        target->Blit(kGridRect.left, kGridRect.top, work, &kGridRect);
    const int32_t count = EntryCount();
    for (int32_t i = 0; i < grid.cells; ++i) {
        const int32_t c = i % grid.columns, r = i / grid.columns;
        const int32_t n = grid.cells * page + i;
        // Asked before n is compared with count, so IsOpen has to accept indexes past the last
        // entry. With 25 cells, cell 3 of page 2 is entry 53 and shows number 54 while closed;
        // cells past the end stay empty.
        if (IsOpen(n)) {
            if (pageSheet) {
                const Rect from = ThumbSource(c, r, 0);
                target->Blit(gallery::CellX(c), gallery::CellY(r), pageSheet, &from);
            }
        } else if (n < count) {
            gallery::DrawNumber(target, sheet, n + 1, c, r, false);
        }
    }
}

void ThumbnailGridScreen::DrawPageTab(DrawingSurface* target) {
    if (!target || !sheet)
        return;
    const Rect tab = TabSource(page);
    target->BlitMaskedOpacity(kTabX + kTabStep * page, kTabScreenY, sheet, &tab, sheet, gallery::kTabMaskX,
                              gallery::kTabY, kTabOpacity);
}

void ThumbnailGridScreen::DrawHover(DrawingSurface* target) {
    if (!target || !sheet)
        return;
    // The sheet covers the whole target, so the page and its tab must follow, and the hovered item
    // comes last to lie on top of its plain picture.
    target->Blit(0, 0, sheet, &kScreenRect);
    DrawPage(target);
    DrawPageTab(target);
    const int32_t item = hovered;
    if (item >= 0 && item < grid.cells) {
        const int32_t c = item % grid.columns, r = item / grid.columns;
        const int32_t n = grid.cells * page + item;
        if (IsOpen(n)) {
            if (pageSheet) {
                const Rect from = ThumbSource(c, r, grid.litThumbOffset);
                target->Blit(gallery::CellX(c), gallery::CellY(r), pageSheet, &from);
            }
            DrawOpenHover(target, n);
        } else if (n < EntryCount()) {
            gallery::DrawNumber(target, sheet, n + 1, c, r, true);
            target->BlitMultiply(gallery::CellX(c), gallery::CellY(r), sheet, &gallery::kCellHighlight);
        }
    } else if (item >= grid.firstTab && item < grid.firstTab + grid.tabCount) {
        const int32_t t = item - grid.firstTab;
        const Rect tab = TabSource(t);
        target->BlitMasked(kTabX + kTabStep * t, kTabScreenY, sheet, &tab, sheet, gallery::kTabMaskX, gallery::kTabY);
    } else if (item == grid.back) {
        target->BlitMasked(kBackX, kBackY, sheet, &gallery::kBackButton, sheet, gallery::kBackMaskX,
                           gallery::kBackMaskY);
    }
}

void ThumbnailGridScreen::Redraw() { DrawHover(CurrentScreenCalls().BackBuffer()); }

void ThumbnailGridScreen::ShowPage() {
    // Callers may step page past either end; it is wrapped before LoadPageSheet builds a file name
    // from it.
    page = gallery::WrapPage(page, PageCount());
    LoadPageSheet();
    DrawPageTab(CurrentScreenCalls().BackBuffer());
    // Swaps the background band in the work surface, where the next DrawPage picks it up. The
    // cells themselves are not drawn here, so a Redraw has to follow.
    if (work && sheet)
        work->Blit(0, grid.band.top, sheet, page == grid.shortPage ? &grid.shortPageBand : &grid.band);
}

void ThumbnailGridScreen::ShowGrid(int32_t transition) {
    SetHitAreas();
    LoadPageSheet();
    DrawPage(work);
    DrawPageTab(work);
    CurrentScreenCalls().StartTransition(work, transition);
    // Takes the page's cells out of the work surface again; otherwise they would show through as
    // background under the next page.
    RestoreWork();
    hovered = -1;
    state = kStateIdle;
}

int32_t ThumbnailGridScreen::EndStep() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.Present(nullptr);
    // The step may have switched screens, so the surfaces are given back after the last use of
    // them.
    if (calls.CurrentScreen() != grid.screen)
        Release();
    return 0;
}

void ThumbnailGridScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    const platform::WindowHandle window = calls.MainWindow();
    in.Update();
    if (in.CursorMoved(window)) {
        if (screen_input::FollowCursor(in, window, {hovered, keyItem, previous}))
            Redraw();
        return;
    }
    switch (const InputCode code = in.GetCode()) {
    case kInputLeftButton:
    case 13:
        ChooseItem(hovered);
        in.Consume();
        // ChooseItem may have changed the state, and the grid is redrawn only if it is still idle.
        if (state == kStateIdle)
            Redraw();
        return;
    case kInputRightButton:
    case 27:
        calls.SetScreen(kScreenTitle);
        calls.FadeMusic(1);
        in.Consume();
        // The next visit starts from set-up.
        state = kStateSetUp;
        return;
    case 33:
    case kInputWheelUp:
    case 34:
    case kInputWheelDown:
        page += code == 33 || code == kInputWheelUp ? -1 : 1;
        ShowPage();
        in.Consume();
        Redraw();
        return;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        return;
    case 37:
    case 38:
    case 39:
    case 40:
        // The old item is saved first. ArrowTarget works from keyItem, and hovered follows it so
        // that Enter chooses the item the arrows lit.
        previous = keyItem;
        keyItem = ArrowTarget(code);
        hovered = keyItem;
        Redraw();
        return;
    default:
        return;
    }
}
