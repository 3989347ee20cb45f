/*
 * Shows the save slots page by page and saves, loads or clears them through SaveLoadCalls, a
 * replaceable layer over the store. Run sets up and draws the page in one call, then waits in
 * idle, where HandleInput passes a choice to ChooseItem. A choice that needs an answer opens the
 * confirm box and changes state; the answer comes back through HandleConfirmInput and BackToIdle.
 * Between draws workSurface holds the bare sheet picture, which DrawPage copies to the target
 * before adding tab and captions.
 */
#include "screens/SaveLoadScreen.h"

#include <cstdio>
#include <cstring>

#include "app/AppContext.h"
#include "app/InputState.h"
#include "app/ScreenIndex.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "message/MessageWindow.h"
#include "message/SelectWindow.h"
#include "screens/ScreenCalls.h"
#include "screens/ScreenInput.h"
#include "screens/TitleScreen.h"
#include "script/SaveData.h"
#include "script/SaveRecord.h"
#include "script/Scenario.h"

// --- the game's binding

SaveData& SaveLoadCalls::Store() { return store ? *store : g_SaveData; }

// An index outside the file gives null, which the caption and click code treat as an empty slot.
// The record still belongs to the store.
const SaveRecord* SaveLoadCalls::Slot(int32_t i) {
    return i >= 0 && i < kSaveSlotCount ? &Store().Slot(i) : nullptr;
}
const SaveRecord& SaveLoadCalls::Current() { return Store().Current(); }
int32_t SaveLoadCalls::SaveToSlot(int32_t i) { return Store().SaveToSlot(i); }
int32_t SaveLoadCalls::LoadFromSlot(int32_t i) { return Store().LoadFromSlot(i); }

void SaveLoadCalls::ResetAllSlots() {
    // Every slot of the file, also those no page shows.
    for (int i = 0; i < kSaveSlotCount; ++i) Store().ResetSlot(i);
    // Written once, after the loop has reset all the slots.
    Store().WriteFile();
}

void SaveLoadCalls::DrawWindowOnChoiceBackground() {
    // With no background copy the window falls back to the back buffer.
    g_MessageWindow.DrawWindow(g_SelectWindow.background);
}

int32_t SaveLoadCalls::MoviesSkipped() { return g_SystemData.block.globalFlags[10]; }
void SaveLoadCalls::SetMessageFrameStyle(int32_t style) { g_Scenario.SetMessageFrameStyle(style); }

// rect holds x, y, width and height, not a right and a bottom edge.
void SaveLoadCalls::PlayMovieRemember(const char* name, const int32_t rect[4]) {
    MovieRect r;
    r.x = rect[0];
    r.y = rect[1];
    r.width = rect[2];
    r.height = rect[3];
    g_AppContext.PlayMovieRemember(name, &r, 0);
}

namespace {

SaveLoadCalls g_GameSaveLoadCalls;
// Null selects the game's own binding above.
SaveLoadCalls* g_BoundSaveLoadCalls = nullptr;

constexpr int32_t kRowX = 40, kRowY = 110, kRowStep = 42, kRowWidth = 720, kRowHeight = 31;
constexpr int32_t kTabX = 179, kTabY = 534, kTabStep = 40, kTabSize = 32;
constexpr HitRect kBackRect{694, 64, 76, 36, 1, 0};

// Sheet regions.
constexpr int32_t kTabSheetY = 631, kTabMaskX = 192;
// The light is 714 by 25 and is drawn at 43, 113: 3 pixels inside each edge of the 720 by 31 row
// at 40, 110.
constexpr Rect kRowLight{0, 667, 714, 692};
constexpr int32_t kRowLightX = 43, kRowLightY = 113;
constexpr int32_t kCaptionX = 48, kCaptionY = 117;
constexpr Rect kCaptionRegion{0, 0, 700, 80};
constexpr int32_t kCaptionWidth = 800, kCaptionHeight = 60;

// The lit pictures of the items without a row or tab.
struct ItemLight {
    int32_t item;
    // Picture and mask both lie in pageSheet: source is the picture's area, maskX and maskY the
    // corner of its mask, x and y the place on the screen.
    Rect source;
    int32_t maskX, maskY;
    int32_t x, y;
};
// The load page and save page buttons light the same place on the screen. The pictures come from
// whichever sheet LoadSheet has put into pageSheet for the mode.
constexpr ItemLight kItemLights[] = {
    {SaveLoadScreen::kLoadPage, {120, 626, 240, 652}, 600, 626, 650, 18},
    {SaveLoadScreen::kSavePage, {120, 600, 240, 626}, 600, 600, 650, 18},
    {SaveLoadScreen::kDeleteAll, {120, 600, 240, 626}, 600, 600, 519, 18},
    {SaveLoadScreen::kBack, {558, 631, 634, 667}, 634, 631, 694, 64},
};

// Arrow keys: item -> Left, Right, Up, Down. Up from nothing goes to the back button
// and Down from the last row to the first tab, so no key lands on an unused index.
struct ArrowRow {
    int32_t item, left, right, up, down;
};
// The row for -1 must stay first, because ArrowTarget falls back to the first row for an item it
// does not find. The tabs form a ring: Left from 15 gives 20 and Right from 20 gives 15.
constexpr ArrowRow kArrowMap[] = {
    {-1, 0, 0, 33, 0},
    {0, 0, 0, 15, 1},
    {1, 1, 1, 0, 2},
    {2, 2, 2, 1, 3},
    {3, 3, 3, 2, 33},
    {4, 4, 4, 3, 5},
    {5, 5, 5, 4, 6},
    {6, 6, 6, 5, 7},
    {7, 7, 7, 6, 8},
    {8, 8, 8, 7, 9},
    {9, 9, 9, 8, 15},
    {15, 20, 16, 32, 0},
    {16, 15, 17, 32, 0},
    {17, 16, 18, 32, 0},
    {18, 17, 19, 32, 0},
    {19, 18, 20, 32, 0},
    {20, 19, 15, 32, 0},
    {30, 32, 32, 33, 15},
    {31, 31, 31, 33, 15},
    {32, 30, 30, 33, 15},
    {33, 33, 33, 3, 32},
};

// "NO DATA"; " － " and "　" in Shift-JIS.
constexpr char kNoData[] = "NO DATA";
constexpr char kDash[] = "\x20\x81\x7C\x20";
constexpr char kWideSpace[] = "\x81\x40";

}  // namespace

// The pointer is kept and not owned, so the object must live as long as it is bound. Null goes
// back to the game's binding.
void SetSaveLoadCalls(SaveLoadCalls* calls) { g_BoundSaveLoadCalls = calls; }
SaveLoadCalls& CurrentSaveLoadCalls() { return g_BoundSaveLoadCalls ? *g_BoundSaveLoadCalls : g_GameSaveLoadCalls; }

// --- the screen

Rect SaveLoadScreen::RowRect(int32_t row) {
    // Row 2 starts at 110 + 42 * 2 = 194 and ends at 225.
    const int32_t y = kRowY + kRowStep * row;
    return Rect{kRowX, y, kRowX + kRowWidth, y + kRowHeight};
}

Rect SaveLoadScreen::TabRect(int32_t tab) {
    // Takes the item index of the tab, not the page number: kFirstTab + 2 lies at x 179 + 40 * 2 =
    // 259.
    const int32_t x = kTabX + kTabStep * (tab - kFirstTab);
    return Rect{x, kTabY, x + kTabSize, kTabY + kTabSize};
}

int32_t SaveLoadScreen::ArrowTarget(int32_t current, int32_t code) {
    const ArrowRow* row = &kArrowMap[0];
    for (const ArrowRow& r : kArrowMap)
        if (r.item == current)
            row = &r;
    // The codes run left, up, right, down, while the table's columns run left, right, up, down.
    switch (code) {
    case 37: return row->left;
    case 38: return row->up;
    case 39: return row->right;
    case 40: return row->down;
    default: return current;
    }
}

// Just the value 1 marks a slot as used; anything else shows and behaves as empty.
int32_t SaveLoadScreen::IsSlotUsed(const SaveRecord& record) { return record.used == 1 ? 1 : 0; }

std::string SaveLoadScreen::FormatSlotCaption(const SaveRecord& r) {
    if (!IsSlotUsed(r))
        return kNoData;
    // Padding makes the date and time 16 characters long for ordinary values, so the titles start
    // at the same character in each caption. Larger numbers are cut by snprintf at the size of the
    // buffer.
    char date[32];
    std::snprintf(date, sizeof date, "%04u/%02u/%02u %02u:%02u", unsigned(r.year), unsigned(r.month),
                  unsigned(r.day), unsigned(r.hour), unsigned(r.minute));
    // The texts come from the file and need not end within their fields.
    std::string out = date;
    out += kDash;
    out.append(r.title, strnlen(r.title, sizeof r.title));
    out += kWideSpace;
    out.append(r.memo, strnlen(r.memo, sizeof r.memo));
    return out;
}

void SaveLoadScreen::FormatSlotCaption(int32_t slot, std::string& out) {
    const SaveRecord* r = CurrentSaveLoadCalls().Slot(slot);
    // A slot outside the file reads as "NO DATA", and whatever out held before is replaced.
    out = r ? FormatSlotCaption(*r) : std::string(kNoData);
}

SaveLoadScreen::~SaveLoadScreen() = default;

void SaveLoadScreen::Release() {
    ScreenCalls& calls = CurrentScreenCalls();
    calls.ReleaseSurface(workSurface);
    calls.ReleaseSurface(pageSheet);
    // captionText and captionColourSurface only borrow the surfaces of the box, so they are
    // cleared here and left for box.Release to let go.
    workSurface = pageSheet = captionText = captionColourSurface = nullptr;
    box.Release(calls);
}

// Reads mode to pick the sheet, so mode must be set beforehand. An existing sheet surface is
// loaded over, and the work copy is renewed at once so that both show the same picture.
void SaveLoadScreen::LoadSheet() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!pageSheet)
        pageSheet = calls.CreateSurface(0, 0, 0);
    if (pageSheet)
        calls.LoadImage(pageSheet, mode == 1 ? kLoadSheet : kSaveSheet);
    RestoreWork();
}

// Puts the bare page back into workSurface after captions were drawn on it. Without either surface
// it does nothing.
void SaveLoadScreen::RestoreWork() {
    if (workSurface && pageSheet)
        workSurface->Blit(0, 0, pageSheet, nullptr);
}

void SaveLoadScreen::Init() {
    ScreenCalls& calls = CurrentScreenCalls();
    if (!workSurface)
        workSurface = calls.CreateSurface(0, 800, 600);
    // The captions and the box text share one text surface and one colour surface.
    box.Init(calls, kCaptionWidth, kCaptionHeight);
    captionText = box.textSurface;
    captionColourSurface = box.colourSurface;
    LoadSheet();
    // The face stays blank here; DrawPage fills it in from the settings on a copy.
    font = ScreenFont{"", 20, 10};
}

void SaveLoadScreen::SetHitAreas() {
    InputState& in = CurrentScreenCalls().Input();
    // Cleared first so that no area from the previous state can still be hit.
    in.ClearHitRects();
    // While a box is open, Yes and No are the only areas, so the page behind it does not react.
    // Both boxes use the rectangles of the overwrite box.
    if (state == kStateOverwriteBox || state == kStateDeleteBox) {
        in.hitRects[kYes] = kSaveOverwriteBox.yesRect;
        in.hitRects[kNo] = kSaveOverwriteBox.noRect;
        return;
    }
    for (int32_t r = 0; r < kRowCount; ++r) {
        const Rect rc = RowRect(r);
        // RowRect gives edges, but a hit rectangle wants width and height.
        in.hitRects[r] = HitRect{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, 1, 0};
    }
    for (int32_t t = kFirstTab; t < kFirstTab + kPageCount; ++t) {
        const Rect rc = TabRect(t);
        in.hitRects[t] = HitRect{rc.left, rc.top, kTabSize, kTabSize, 1, 0};
    }
    in.hitRects[kBack] = kBackRect;
}

void SaveLoadScreen::DrawPage(DrawingSurface* target) {
    if (!target)
        return;
    ScreenCalls& calls = CurrentScreenCalls();
    // When the target is workSurface itself, the background is already there and the copy is
    // skipped.
    if (workSurface && target != workSurface)
        target->Blit(0, 0, workSurface, nullptr);
    if (pageSheet) {
        // The tab pictures lie side by side, 32 pixels apart, so page 2 is cut from x 64 to 96.
        // The current tab is blended in at kTabOpacity, unlike the hovered one in DrawHover.
        const Rect tab{32 * page, kTabSheetY, 32 * page + 32, kTabSheetY + 32};
        const Rect at = TabRect(kFirstTab + page);
        target->BlitMaskedOpacity(at.left, at.top, pageSheet, &tab, pageSheet, kTabMaskX, kTabSheetY, kTabOpacity);
    }
    // Without the caption surfaces the page still appears, just without text.
    if (!captionText || !captionColourSurface)
        return;
    std::string caption;
    for (int32_t r = 0; r < kRowCount; ++r) {
        FormatSlotCaption(kRowCount * page + r, caption);
        // A fresh copy for each caption takes its face from the current settings and leaves the
        // member untouched.
        ScreenFont f = font;
        f.face = BoxFontFace(calls.Settings());
        calls.SelectInstalledFace(f.face.c_str());
        // The caption is drawn once and then used as the mask for two colour fills: the shadow one
        // pixel lower, then the text over it.
        calls.DrawGlyphString(captionText, f, 0, 0, caption);
        const int32_t y = kCaptionY + kRowStep * r;
        captionColourSurface->FillRect(kCaptionShadow, nullptr);
        target->BlitMasked(kCaptionX, y + 1, captionColourSurface, &kCaptionRegion, captionText, 0, 0);
        captionColourSurface->FillRect(kCaptionColour, nullptr);
        target->BlitMasked(kCaptionX, y, captionColourSurface, &kCaptionRegion, captionText, 0, 0);
        // All rows share the text surface, so it is wiped here or the next caption would be drawn
        // over the last.
        captionText->FillRect(0xFF000000, nullptr);
    }
}

void SaveLoadScreen::DrawHover() {
    ScreenCalls& calls = CurrentScreenCalls();
    DrawingSurface* back = calls.BackBuffer();
    if (!back)
        return;
    // The whole page is redrawn first, which removes the old highlight and also shows a changed
    // page number.
    DrawPage(back);
    if (!pageSheet)
        return;
    const int32_t h = items.hover;
    if (h >= 0 && h < kRowCount) {
        back->BlitMultiply(kRowLightX, kRowLightY + kRowStep * h, pageSheet, &kRowLight);
        return;
    }
    if (h >= kFirstTab && h < kFirstTab + kPageCount) {
        const int32_t t = h - kFirstTab;
        const Rect src{32 * t, kTabSheetY, 32 * t + 32, kTabSheetY + 32};
        const Rect at = TabRect(h);
        back->BlitMasked(at.left, at.top, pageSheet, &src, pageSheet, kTabMaskX, kTabSheetY);
        return;
    }
    // Saving is refused when the title opened the screen, so the button does not light up either.
    if (h == kSavePage && returnScreen == kScreenTitle)
        return;
    // An item without an entry, such as -1, matches nothing and leaves the plain page.
    for (const ItemLight& l : kItemLights)
        if (l.item == h)
            back->BlitMasked(l.x, l.y, pageSheet, &l.source, pageSheet, l.maskX, l.maskY);
}

void SaveLoadScreen::ShowHover() {
    DrawHover();
    CurrentScreenCalls().Present(nullptr);
}

void SaveLoadScreen::FullRedraw(int32_t transition) {
    ScreenCalls& calls = CurrentScreenCalls();
    SetHitAreas();
    // Only the hover is dropped; the keyboard item survives, so the arrow keys go on from where
    // they were.
    items.hover = -1;
    chosenRow = -1;
    // The captions go onto workSurface just for the transition. RestoreWork then takes them off
    // again, or a later DrawPage would put new captions over the old ones.
    DrawPage(workSurface);
    calls.StartTransition(workSurface, transition);
    RestoreWork();
    state = kStateIdle;
}

void SaveLoadScreen::BackToIdle() {
    ScreenCalls& calls = CurrentScreenCalls();
    // Set before SetHitAreas, which reads the state and would otherwise lay out the Yes and No
    // areas again.
    state = kStateIdle;
    SetHitAreas();
    // Drops the keyboard item as well as the hover, unlike FullRedraw.
    items = ConfirmItems();
    DrawPage(workSurface);
    calls.StartTransition(workSurface, 0);
    RestoreWork();
    chosenRow = -1;
}

int32_t SaveLoadScreen::Run() {
    switch (state) {
    case kStateSetUp:
        Init();
        state = kStateLayout;
        [[fallthrough]];
    case kStateLayout:
        FullRedraw(20);
        break;
    case kStateIdle:
        HandleInput();
        break;
    case kStateOverwriteBox:
    case kStateDeleteBox:
        HandleConfirmInput();
        break;
    default:
        break;
    }
    return 0;
}

void SaveLoadScreen::SwitchMode(int32_t loadMode) {
    mode = loadMode;
    LoadSheet();
    FullRedraw(20);
}

void SaveLoadScreen::OpenBox(const ConfirmBoxUse& use) {
    ScreenCalls& calls = CurrentScreenCalls();
    box.Open(calls, use, calls.SystemMessage(use.message), font, items);
    // The box supplies its own state value, by which HandleConfirmInput later knows what a Yes
    // means.
    state = use.boxState;
}

// Returns 1 when the caller should redraw the page with its hover, and 0 when the choice has taken
// care of the display itself, by opening a box, redrawing or leaving.
int32_t SaveLoadScreen::ChooseItem(int32_t item) {
    if (item >= 0 && item < kRowCount) {
        OnSlotClick(item);
        return 0;
    }
    if (item >= kFirstTab && item < kFirstTab + kPageCount) {
        page = item - kFirstTab;
        // Nothing is drawn here; the new page appears through the caller's redraw.
        return 1;
    }
    switch (item) {
    case kLoadPage:
        SwitchMode(1);
        return 1;
    case kSavePage:
        // A game can only be saved from the game.
        if (returnScreen != kScreenTitle)
            SwitchMode(0);
        return 1;
    case kDeleteAll:
        OpenBox(kSaveDeleteBox);
        return 0;
    case kBack:
        Leave(0);
        return 0;
    default:
        return 1;
    }
}

void SaveLoadScreen::OnSlotClick(int32_t row) {
    SaveLoadCalls& store = CurrentSaveLoadCalls();
    // Kept for the confirm box, whose answer arrives in a later call.
    chosenRow = row;
    const int32_t slot = kRowCount * page + row;
    const SaveRecord* record = store.Slot(slot);
    const bool used = record && IsSlotUsed(*record);
    // Mode 0 saves: an empty slot is written at once, a used one asks first. In the other mode a
    // used slot is loaded, and an empty one only redraws the page.
    if (mode == 0) {
        if (used) {
            OpenBox(kSaveOverwriteBox);
            return;
        }
        store.SaveToSlot(slot);
        BackToIdle();
        return;
    }
    if (!used) {
        BackToIdle();
        return;
    }
    Load(slot);
}

void SaveLoadScreen::Load(int32_t slot) {
    ScreenCalls& calls = CurrentScreenCalls();
    SaveLoadCalls& store = CurrentSaveLoadCalls();
    const int32_t opener = returnScreen;
    // The store sends mode 17 to the current screen, this one: it lands in returnScreen.
    const int32_t result = store.LoadFromSlot(slot);
    calls.Input().Consume();
    // Results 1 and 2 both mean that a game was loaded. They differ in what follows for the
    // windows: 1 draws the message window on the choice background.
    if (result != 1 && result != 2) {
        // Nothing was loaded: the game (or the title) goes on as it was.
        returnScreen = opener;
        BackToIdle();
        return;
    }
    if (opener == kScreenTitle) {
        if (result == 1)
            store.DrawWindowOnChoiceBackground();
        calls.SetScreen(kScreenGame);
        // The mode is set after Reset, so the reset cannot undo it.
        if (Screen* game = calls.GetScreen(kScreenGame)) {
            game->Reset();
            game->SetMode(2);
        }
        if (auto* title = dynamic_cast<TitleScreen*>(calls.GetScreen(kScreenTitle)))
            title->LeftForGame();
        // Set here because Leave puts the state back to set-up only when nothing was loaded.
        state = kStateSetUp;
        items = ConfirmItems();
        // The game is current already; leaving switches to it again, never to the 17
        // the store left in the return screen.
        returnScreen = kScreenGame;
        Leave(1);
        return;
    }
    // When the game itself opened the screen, result 2 also closes the selection through
    // SelectClose; on the title path above there is no such step.
    if (result == 2)
        calls.SelectClose();
    else
        store.DrawWindowOnChoiceBackground();
    state = kStateSetUp;
    returnScreen = kScreenGame;
    Leave(1);
}

// Both ways out end here: 0 for leaving without a load, 1 after a load, when the record's movie
// may have to start again.
void SaveLoadScreen::Leave(int32_t afterLoad) {
    ScreenCalls& calls = CurrentScreenCalls();
    // A return screen outside the known indexes leaves the current screen as it is.
    if (returnScreen >= 0 && returnScreen <= kScreenQuit)
        calls.SetScreen(returnScreen);
    if (afterLoad == 0) {
        // Going back to the game, its picture is composed afresh and blended in; the title gets no
        // transition from here.
        if (returnScreen != kScreenTitle) {
            if (DrawingSurface* scene = calls.ComposeScreen())
                calls.StartTransition(scene, 20);
        }
        state = kStateSetUp;
    } else {
        SaveLoadCalls& store = CurrentSaveLoadCalls();
        const SaveRecord& r = store.Current();
        // The movie starts only if the skip flag is 0 and the loaded record names one; an empty
        // name means there is nothing to play.
        if (store.MoviesSkipped() == 0 && r.movieName[0]) {
            store.SetMessageFrameStyle(1);
            if (r.movieName[0]) {
                calls.MovieAttach();
                store.PlayMovieRemember(r.movieName, r.movieRect);
            }
        }
    }
    items = ConfirmItems();
    calls.Input().Consume();
}

void SaveLoadScreen::HandleInput() {
    ScreenCalls& calls = CurrentScreenCalls();
    InputState& in = calls.Input();
    in.Update();
    const platform::WindowHandle window = calls.MainWindow();
    // A moved cursor ends the step before the input code is read.
    if (in.CursorMoved(window)) {
        if (screen_input::FollowCursor(in, window, items))
            ShowHover();
        return;
    }
    const InputCode code = in.GetCode();
    switch (code) {
    case kInputLeftButton:
    case 13:
        // The state is tested after ChooseItem has run, so the hover is not drawn over a box that
        // the choice has just opened.
        if (ChooseItem(items.hover) && state == kStateIdle)
            ShowHover();
        return;
    case kInputRightButton:
    case 27:
        Leave(0);
        return;
    case 33:
    case kInputWheelUp:
    case 34:
    case kInputWheelDown: {
        const bool up = code == 33 || code == kInputWheelUp;
        // Adding kPageCount - 1 steps back without a negative remainder: up from page 0 gives the
        // last page, and down from the last page gives 0.
        page = (page + (up ? kPageCount - 1 : 1)) % kPageCount;
        chosenRow = -1;
        ShowHover();
        return;
    }
    case 37:
    case 38:
    case 39:
    case 40:
        items.previous = items.keyIndex;
        // The step starts from the keyboard item, not from the hover, and then moves both to the
        // new item.
        items.keyIndex = items.hover = ArrowTarget(items.keyIndex, code);
        ShowHover();
        return;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        return;
    default:
        break;
    }
    // Reached when no handled code came in: a set keyboard item is held, otherwise the hover may
    // follow the cursor.
    if (screen_input::HoldKeyItemOrFollow(in, window, items))
        ShowHover();
}

void SaveLoadScreen::HandleConfirmInput() {
    const int32_t chosen = box.HandleInput(CurrentScreenCalls(), items);
    // A negative value means no answer yet, so the box stays open for the next call.
    if (chosen < 0)
        return;
    if (chosen == kYes) {
        SaveLoadCalls& store = CurrentSaveLoadCalls();
        // Page, row and state still describe the question that was asked; BackToIdle resets row
        // and state, so it has to come last.
        if (state == kStateOverwriteBox && chosenRow >= 0)
            store.SaveToSlot(kRowCount * page + chosenRow);
        else if (state == kStateDeleteBox)
            store.ResetAllSlots();
    }
    // Yes and No both return this way, and the redraw shows the slots as they are after the
    // answer.
    BackToIdle();
}

void SaveLoadScreen::DrawConfirmButtons() { box.DrawButtons(CurrentScreenCalls(), items.hover); }
