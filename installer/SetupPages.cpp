// Pages, menus and panes at run time: the markup of each region, the clickable areas
// and what each input does.
#include <algorithm>
#include <string>

#include "installer/SetupController.h"
#include "installer/SetupTextBox.h"
#include "installer/SetupTexts.h"
#include "installer/SubProg.h"
#include "installer/SetupUtil.h"
#include "platform/Volumes.h"

namespace {

// Turns the page chosen by the history and the installer state into marked-up text, clickable
// areas and drawn panes, and turns input back into changes of that page. MenuTick receives an area
// code, moves the focus and passes activations to the menu, option, preset and component handlers,
// which change the records and redraw them. The focus holds an area number, and its range decides
// which region is repainted, framed and explained in the help. Areas must be registered before a
// page is drawn, because registration also tints images[0] and computes the preset and component
// columns.
constexpr int kMenuArea = 15, kYesArea = 45, kNoArea = 50, kPresetArea = 60, kComponentArea = 75, kEscapeArea = 91;
// Five options use areas 45 to 49 for yes and 50 to 54 for no; the yes area of a sixth would be
// 50, which is already the no area of the first.
constexpr int kMaxOptionAreas = 5;  // yes and no numbers of a sixth option would overlap

// Both ends belong to the range, so the test relies on the order of the state constants: a state
// inserted between these two counts as in progress.
bool InProgress(int32_t state) { return state >= kStateCopyDisc1 && state <= kStateLargeFile; }
// The script parser adds 50 or 100 to the ids of the sized component directives, so 0 to 9 as
// written in a script is mandatory in all three forms. An id 3 stored as 53 is mandatory, an id 12
// stored as 62 is not.
bool Mandatory(int32_t id) { return (id >= 0 && id <= 9) || (id >= 50 && id <= 59) || (id >= 100 && id <= 109); }
int32_t Width(const SetupRect& r) { return r.right - r.left; }
int32_t Height(const SetupRect& r) { return r.bottom - r.top; }
// The argument has to be the bare digits of the colour: "ff8000" becomes "@cff8000".
std::string C(std::string_view colour) { return "@c" + std::string(colour); }

}  // namespace

// The search runs from the last page back, so of two pages with the same id the one registered
// later is found.
int SetupController::FindPageIndex(int32_t id) const {
    for (int i = lastPage; i >= 0; --i)
        if (pages[i].id == id) return i;
    return -1;
}

// Gives -1 while files are being processed, so callers that change a page's options or components
// do nothing then. Code that also has to draw the progress page uses ShownPage().
int SetupController::CurrentPageIndex() const {
    if (historyDepth < 0 || historyDepth >= int32_t(history.size())) return -1;
    // Ids up to 9 are not shown as pages: SelectStartPage() replaces such an entry by a start
    // page, and the script parser rejects pages that carry one.
    const int32_t id = history[historyDepth];
    if (id <= 9 || InProgress(state)) return -1;
    return FindPageIndex(id);
}

// The progress page lies outside the pages array and has no index, which is why this returns a
// pointer and CurrentPageIndex() cannot stand in for it.
SetupPage* SetupController::ShownPage() {
    if (InProgress(state)) return &progressPage;
    const int i = CurrentPageIndex();
    return i < 0 ? nullptr : &pages[i];
}

// The cast lets both overloads share one lookup; that lookup changes nothing, and the result is
// handed out as const again.
const SetupPage* SetupController::ShownPage() const { return const_cast<SetupController*>(this)->ShownPage(); }

// The kinds are 3 for progress, 2 for an install block, 1 for options that can be clicked, 0 for
// plain text and -1 for nothing to show. Progress is tested first because CurrentPageIndex() gives
// -1 in those states.
int SetupController::GetPaneKind() const {
    if (InProgress(state)) return 3;
    const int i = CurrentPageIndex();
    if (i < 0 || pages[i].title.empty()) return -1;
    const SetupPage& p = pages[i];
    if (p.install) return 2;
    if (p.divide < 0) return 0;
    // The silent path option has empty texts and nothing to click, so a pane that ends with it is
    // treated as plain text and gets no option areas.
    if (p.options && p.options->lastOption >= 0 && p.options->options[p.options->lastOption].kind == kOptionPathSilent) return 0;
    return 1;
}

// Looks through the pages and their options from the end, so the option registered last decides
// when a kind occurs twice. A kind no page offers reads as off.
int SetupController::GetOption(int32_t kind) const {
    for (int i = lastPage; i >= 0; --i) {
        const OptionBlock* b = pages[i].options.get();
        if (!b) continue;
        for (int k = b->lastOption; k >= 0; --k)
            if (b->options[k].kind == kind) return b->options[k].on;
    }
    return 0;
}

// --- markup

std::string SetupController::ComposeMenu() const {
    const SetupPage* shown = ShownPage();
    if (!shown) return {};
    const SetupPage& p = *shown;
    std::string s = "@s018" + C(menuColour.view()) + std::string(p.title.view()) + "@cffffff@s020@n" + "@s016";
    for (int k = 0; k <= p.lastItem; ++k) {
        const SetupMenuItem& item = p.items[k];
        const bool focused = focus == kMenuArea + k;
        if (focused) s += C(selectColour.view());
        s += " ";
        // With three parts the counter is 3 before reading, 2 and 1 while parts remain, and 0
        // after the last. The prompt to read on therefore replaces the label at 2 and 1, while 3
        // and 0 show the label.
        const int parts = item.textId >= 0 ? CountTextParts(item.textId) : 0;
        if (item.partCounter != 0 && item.partCounter != parts)
            s += C(selectColour.view()) + SJ("次を読む>>") + "@cffffff";
        else
            s += std::string(item.label.view());
        if (focused) s += "@cffffff";
        s += "@n";
    }
    return s + "@s020";
}

// A negative index gives the page's own pane text, another index the text of that menu item.
// Composing a part of a numbered text also advances the item's counter, so calling this twice
// shows two different parts.
std::string SetupController::ComposePaneText(int index) {
    SetupPage* shown = ShownPage();
    if (!shown) return {};
    SetupPage& p = *shown;
    std::string body;
    if (index < 0) {
        if (p.paneText) body = std::string(p.paneText->paneText.view());
    } else if (index <= p.lastItem) {
        SetupMenuItem& item = p.items[index];
        // A text stored in the item itself wins; a spent counter also ends here, so the search
        // below runs just while parts are left.
        if (item.partCounter <= 0 || !item.text.empty()) {
            body = std::string(item.text.view());
        } else {
            // Counting back from the last entry of the id: the counter names the part.
            int position = 0;
            for (int t = lastText; t >= 0; --t) {
                if (texts[t].id != item.textId) continue;
                // Entries with the same id stand in reading order. With three of them and a
                // counter of 3, the third match from the end is the first part; at 2 it is the
                // second part, and at 1 the last.
                if (++position == item.partCounter) {
                    body = std::string(texts[t].text.view());
                    break;
                }
            }
            --item.partCounter;
        }
    }
    std::string s = "@s018" + body + "@s020";
    // The placeholder is resolved at each composing, so a folder chosen later appears without
    // touching the stored text. The first occurrence is replaced.
    const std::size_t at = s.find("#DISPLAYPATH");
    if (at != std::string::npos) {
        std::string path(installRoot.view());
        // Uninstalling, the root already is the recorded destination: the folder removed.
        if (!uninstallMode && (GetOption(kOptionPath) || GetOption(kOptionPathSilent))) {
            // The part that will be added to the chosen folder is coloured differently from the
            // folder itself; after it the text returns to white.
            path = WithSeparator(path) + C(opSelectColour.view()) + std::string(WithoutSeparator(installSubFolder.view())) +
                   "@cffffff";
        }
        // 12 is the length of "#DISPLAYPATH" and has to change together with that word.
        s.replace(at, 12, path);
    }
    return s;
}

std::string SetupController::ComposeOptions() const {
    const int i = CurrentPageIndex();
    std::string s = "@s018";
    if (i >= 0 && pages[i].options) {
        const OptionBlock& b = *pages[i].options;
        const std::string space = SJ("　　");
        for (int k = 0; k <= b.lastOption; ++k) {
            const SetupOption& o = b.options[k];
            s += C(opTitleColour.view()) + std::string(o.label.view()) + "@cffffff@n" + space;
            // Focus outranks the stored choice: a focused answer takes the select colour even if
            // it is the one in force. Without focus the chosen answer is highlighted and the other
            // one is grey.
            s += focus == kYesArea + k ? C(selectColour.view()) : (o.on ? C(opSelectColour.view()) : "@ccacaca");
            s += std::string(o.yes.view()) + "@cffffff" + space;
            s += focus == kNoArea + k ? C(selectColour.view()) : (!o.on ? C(opSelectColour.view()) : "@ccacaca");
            s += std::string(o.no.view()) + "@cffffff" + "@n@n";
        }
    }
    return s + "@s020";
}

// Returns an empty string for a page without an install block. The markup and the area spacing in
// RegisterPaneHotSpots() describe the same rows and must be changed together.
std::string SetupController::ComposePresets() const {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].install) return {};
    const InstallBlock& b = *pages[i].install;
    std::string s = "@s018" + C(installColour.view()) + std::string(b.title.view()) + "@cffffff@s014@n@n";
    for (int k = 0; k <= b.lastPreset; ++k) {
        const SetupPreset& p = b.presets[k];
        const bool focused = focus == kPresetArea + k;
        s += SJ("　");
        // The four combinations of focus and selection put the same number of full-width
        // characters before the name, a star or a blank and then a blank, so names do not shift
        // when the focus moves.
        if (focused)
            s += (p.selected ? SJ("@c00ffff★　") : SJ("　　")) + C(selectColour.view());
        else
            s += p.selected ? SJ("@c00ffff★@cffffff　") : SJ("　@ccacaca　");
        s += std::string(p.name.view());
        if (focused) s += "@cffffff";
        s += "@n";
        // One or two line breaks per row correspond to the area pitch of 19 or 38 pixels.
        if (!reduce) s += "@n";
    }
    return s + "@s020";
}

std::string SetupController::ComposeComponents() const {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].install) return {};
    const InstallBlock& b = *pages[i].install;
    std::string s = "@s018" + C(installColour.view()) + std::string(b.subtitle.view()) + "@cffffff@s014@n@n";
    for (int k = 0; k <= b.lastComponent; ++k) {
        const SetupComponent& c = b.components[k];
        const bool focused = focus == kComponentArea + k;
        const bool mandatory = Mandatory(c.id);
        // A mandatory component is shown as selected whatever its flag says, so the row is right
        // even before DrawComponents() has set the flag.
        const bool selected = mandatory || c.selected;
        if (mandatory)
            s += SJ("@cff0000　■　");
        else
            s += selected ? SJ("@cffffff　◎　") : SJ("@ccacaca　×　");
        s += focused ? C(selectColour.view()) : (selected ? std::string("@cffffff") : std::string("@ccacaca"));
        s += std::string(c.name.view());
        if (focused) s += "@cffffff";
        s += "@n";
        if (!reduce) s += "@n";
    }
    return s + "@s020";
}

// The focus number is turned into an index by subtracting the start of its range: focus 62 gives
// the help of preset 2. A focus outside the ranges, such as -1 or the Escape area, leaves the help
// empty.
std::string SetupController::ComposeHelp() const {
    const SetupPage* shown = ShownPage();
    std::string help;
    if (shown == &progressPage) {
        // Its only entry has no area to take the focus: its help stands.
        if (progressPage.lastItem >= 0) help = std::string(progressPage.items[0].help.view());
    } else if (shown) {
        const SetupPage& p = *shown;
        if (focus >= kMenuArea && focus <= kMenuArea + p.lastItem) {
            help = std::string(p.items[focus - kMenuArea].help.view());
        } else if (p.install && focus >= kPresetArea && focus <= kPresetArea + p.install->lastPreset) {
            help = std::string(p.install->presets[focus - kPresetArea].help.view());
        } else if (p.install && focus >= kComponentArea && focus <= kComponentArea + p.install->lastComponent) {
            help = std::string(p.install->components[focus - kComponentArea].help.view());
        }
    }
    return "@s016" + help + "@s020";
}

// --- drawing

void SetupController::DrawWholePage() { DrawPage(); }

// Prepares images[0] completely before copying it to the surface, then lets the regions draw their
// text on top. Page changes call DrawBackground() first, so the tint is laid on a fresh copy of
// the picture.
int SetupController::DrawPage() {
    RegisterMenuHotSpots();
    // Without a page to show, drawing stops here and the surface keeps what it had.
    if (!RegisterPaneHotSpots()) return 0;
    images[0].Tint(helpRect.left, helpRect.top, Width(helpRect), Height(helpRect), windowTint);
    images[0].CopyToSurface(surface, 0, 0, windowWidth, windowHeight, 0, 0);
    DrawMenu();
    RedrawPane();
    DrawHelp();
    return 1;
}

// Redraws the text of the whole menu rather than one row, which also removes the frame colouring
// of the item that lost the focus. The help follows because it depends on the focus as well.
void SetupController::DrawMenu() {
    if (!ShownPage()) return;
    SetupTextBox box(surface, images[0], menuRect.left + 6, menuRect.top + 6, Width(menuRect) - 6, Height(menuRect) - 6);
    box.DrawMarkup(ComposeMenu());
    // The menu owns areas 15 to 29; a focus elsewhere gets its frame from the method that draws
    // its region.
    if (focus >= kMenuArea && focus < kMenuArea + 15) {
        const SetupHotSpots::Box r = hotSpots.AreaRect(focus);
        // A negative x is taken as the sign that there is no rectangle to frame.
        if (r.x >= 0) {
            surface.Frame(r.x, r.y, r.w, r.h, cursorColour);
            surface.ShowAll();
        }
    }
    DrawHelp();
}

void SetupController::DrawTextPane(int index) {
    const SetupPage* p = ShownPage();
    if (!p) return;
    // With options below, the text must end above the dividing line: a divide of 100 leaves 88
    // pixels after the top margin of 12.
    const int32_t height = p->options ? p->divide - 12 : Height(paneRect) - 12;
    SetupTextBox box(surface, images[0], paneRect.left + 12, paneRect.top + 12, Width(paneRect) - 20, height);
    box.DrawMarkup(ComposePaneText(index));
}

void SetupController::DrawOptions() {
    const int i = CurrentPageIndex();
    if (i < 0) return;
    // The options get the rest of the pane: for a height of 324 and a divide of 100 the box starts
    // 112 pixels below the pane's top and is 212 high.
    const int32_t d = pages[i].divide;
    SetupTextBox box(surface, images[0], paneRect.left + 12, paneRect.top + d + 12, Width(paneRect) - 20,
                     Height(paneRect) - d - 12);
    box.DrawMarkup(ComposeOptions());
}

// Its first call after a script with an install block also applies the starting preset, so this
// can change the component selection and spaceTotal, not just draw.
void SetupController::DrawPresets() {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].install) return;
    InstallBlock& b = *pages[i].install;
    if (firstPreset >= 0) {
        const int first = firstPreset;
        // The request must be cleared before SelectPreset(), which calls DrawPresets() again;
        // otherwise the two would call each other without end.
        firstPreset = -1;
        SelectPreset(first);
        // SelectPreset() has already drawn both columns at this point.
        return;
    }
    const SetupColumn& c = b.presetColumn;
    SetupTextBox box(surface, images[0], c.x + 12, c.y + 12, c.width - 12, c.height - 12);
    box.DrawMarkup(ComposePresets());
    if (focus >= kPresetArea && focus <= kPresetArea + b.lastPreset) {
        const SetupHotSpots::Box r = hotSpots.AreaRect(focus);
        if (r.x >= 0) {
            surface.Frame(r.x, r.y, r.w, r.h, cursorColour);
            surface.ShowAll();
        }
    }
    DrawHelp();
}

void SetupController::DrawComponents() {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].install) return;
    InstallBlock& b = *pages[i].install;
    // Mandatory components are always part of the installation.
    for (int k = 0; k <= b.lastComponent; ++k)
        if (Mandatory(b.components[k].id)) b.components[k].selected = 1;
    // The column was computed by RegisterPaneHotSpots(), so that method has to run for this page
    // before the column is drawn.
    const SetupColumn& c = b.componentColumn;
    SetupTextBox box(surface, images[0], c.x + 12, c.y + 12, c.width - 12, c.height - 12);
    box.DrawMarkup(ComposeComponents());
    if (focus >= kComponentArea && focus <= kComponentArea + b.lastComponent) {
        const SetupHotSpots::Box r = hotSpots.AreaRect(focus);
        if (r.x >= 0) {
            surface.Frame(r.x, r.y, r.w, r.h, cursorColour);
            surface.ShowAll();
        }
    }
    DrawHelp();
}

// Chooses the drawing by the page's content: an install block fills the whole pane, a negative
// divide means text alone, and anything else means options with text above them if there is room.
void SetupController::RedrawPane() {
    const SetupPage* shown = ShownPage();
    if (!shown) return;
    const SetupPage& p = *shown;
    if (p.install) {
        DrawComponents();
        // Presets come second because the first call may apply the starting preset and then
        // redraws the components itself.
        DrawPresets();
        return;
    }
    if (p.divide < 0) {
        DrawTextPane(-1);
        return;
    }
    // A divide of 0 gives the whole pane to the options, so there is no text part to draw.
    if (p.divide > 0) DrawTextPane(-1);
    DrawOptions();
    if (focus >= kYesArea && focus <= kPresetArea) {
        const SetupHotSpots::Box r = hotSpots.AreaRect(focus);
        if (r.x >= 0) {
            surface.Frame(r.x, r.y, r.w, r.h, cursorColour);
            surface.ShowAll();
        }
    }
    DrawHelp();
}

void SetupController::DrawHelp() {
    SetupTextBox box(surface, images[0], helpRect.left + 12, helpRect.top + 12, Width(helpRect) - 20, Height(helpRect) - 12);
    box.DrawMarkup(ComposeHelp());
}

// --- clickable areas

void SetupController::RegisterEscapeHotSpot() {
    // Group 0: arrows never land on it, only Escape does.
    hotSpots.SetArea(kEscapeArea, 0, 0, 0, 0, 0, int32_t(platform::VK_ESCAPE), -1, -1, -1, -1);
}

// Rows are 21 pixels apart and 19 high, starting 27 below the top of the menu. The last four
// values of an area are the areas the arrows lead to: left, right, up and down, with -1 for none.
void SetupController::RegisterMenuHotSpots() {
    if (state != kStateFailure) images[0].Tint(menuRect.left, menuRect.top, Width(menuRect), Height(menuRect), windowTint);
    const int kind = GetPaneKind();
    const int i = CurrentPageIndex();
    if (kind == 3 || i < 0) return;
    const SetupPage& p = pages[i];
    const int n = p.lastItem + 1;
    // The menu is the first column of a ring. Going left from it reaches the far column,
    // components or the no answers, and going right reaches the near one, presets or the yes
    // answers.
    const int32_t left = kind == 2 ? kComponentArea : (kind == 1 ? kNoArea : -1);
    const int32_t right = kind == 2 ? kPresetArea : (kind == 1 ? kYesArea : -1);
    for (int k = 0; k < n; ++k) {
        // Up and down wrap around: with three items, up from area 15 leads to 17 and down from 17
        // to 15. A single item would lead to itself and gets -1 instead.
        const int32_t up = kMenuArea + (k + n - 1) % n, down = kMenuArea + (k + 1) % n;
        hotSpots.SetArea(kMenuArea + k, menuRect.left + 7, menuRect.top + 27 + 21 * k, Width(menuRect) - 15, 19, 1, -1,
                         left, right, up == kMenuArea + k ? -1 : up, down == kMenuArea + k ? -1 : down);
    }
}

// Returns 0 when there is no page to show, which makes DrawPage() stop. Progress and plain text
// panes get no areas but are still tinted.
int SetupController::RegisterPaneHotSpots() {
    const int kind = GetPaneKind();
    if (kind == -1) return 0;
    const int i = CurrentPageIndex();
    if (kind == 2 && i >= 0) {
        InstallBlock& b = *pages[i].install;
        // Two columns with a gap of 12 pixels: a pane 442 wide gives columns of 215. They are
        // stored in the block because the drawing methods need them later.
        const int32_t width = Width(paneRect) / 2 - 6;
        b.presetColumn = {paneRect.left, paneRect.top, width, Height(paneRect)};
        b.componentColumn = {paneRect.right - width, paneRect.top, width, Height(paneRect)};
        // The pitch must match the line breaks the preset and component markup puts after a row.
        const int32_t pitch = reduce ? 19 : 38;
        const int np = b.lastPreset + 1, nc = b.lastComponent + 1;
        for (int k = 0; k < np; ++k)
            hotSpots.SetArea(kPresetArea + k, paneRect.left + 43, 67 + pitch * k, width - 60, 19, 1, -1, kMenuArea,
                             presetOnly ? kMenuArea : kComponentArea, kPresetArea + (k + np - 1) % np,
                             kPresetArea + (k + 1) % np);
        if (!presetOnly)
            for (int k = 0; k < nc; ++k)
                hotSpots.SetArea(kComponentArea + k, paneRect.right - width + 43, 67 + pitch * k, width - 60, 19, 1, -1,
                                 kPresetArea, kMenuArea, kComponentArea + (k + nc - 1) % nc, kComponentArea + (k + 1) % nc);
        images[0].Tint(b.presetColumn.x, b.presetColumn.y, b.presetColumn.width, b.presetColumn.height, windowTint);
        images[0].Tint(b.componentColumn.x, b.componentColumn.y, b.componentColumn.width, b.componentColumn.height,
                       windowTint);
        return 1;
    }
    if (kind == 1 && i >= 0) {
        const OptionBlock& b = *pages[i].options;
        // Options beyond the fifth are drawn but get no areas, which keeps the yes and no numbers
        // apart.
        const int n = std::min(b.lastOption + 1, kMaxOptionAreas);
        const int32_t d = pages[i].divide;
        for (int k = 0; k < n; ++k) {
            // For a divide of 100 the first pair of answers lies at y 150 and the second at 219.
            const int32_t y = d + 50 + 69 * k;
            const int prev = (k + n - 1) % n, next = (k + 1) % n;
            hotSpots.SetArea(kYesArea + k, paneRect.left + 35, y, 100, 19, 1, -1, kMenuArea, kNoArea + k, kYesArea + prev,
                             kYesArea + next);
            hotSpots.SetArea(kNoArea + k, paneRect.left + 150, y, 100, 19, 1, -1, kYesArea + k, kMenuArea, kNoArea + prev,
                             kNoArea + next);
        }
    }
    images[0].Tint(paneRect.left, paneRect.top, Width(paneRect), Height(paneRect), windowTint);
    return 1;
}

// --- input

void SetupController::RefreshFocus() {
    // The region that lost the focus is repainted first to remove its frame, then the one that
    // gained it. Moving from area 16 to 61 runs DrawMenu() and then DrawPresets().
    if (focus != -1) {
        if (previousFocus >= kComponentArea) DrawComponents();
        else if (previousFocus >= kPresetArea) DrawPresets();
        else if (previousFocus >= 30) RedrawPane();
        else if (previousFocus >= kMenuArea) DrawMenu();
    }
    // When the focus goes to nothing, the block above is skipped and the region it left is
    // repainted here, once.
    const int f = focus != -1 ? focus : previousFocus;
    if (f < 0) return;
    // Numbers below the menu range belong to no region, so the whole page is rebuilt from the
    // background.
    if (f < kMenuArea) {
        DrawBackground(1);
        DrawPage();
    } else if (f < 30) {
        DrawMenu();
    } else if (f < kPresetArea) {
        RedrawPane();
    } else if (f < kComponentArea) {
        DrawPresets();
    } else if (f < 90) {
        DrawComponents();
    } else {
        DrawHelp();
    }
}

// Handles one round of input: the focus is brought up to date first, then an activation is carried
// out, so the redraw it causes already uses the new focus.
void SetupController::MenuTick() {
    const int c = hotSpots.QueryAtPointer(inputWord, lastKey);
    // The remainder is the area and the thousands tell what happened: 16 just moves the focus to
    // the second menu item, 1016 also activates it.
    const int f = c < 0 ? -1 : c % 1000;
    if (f != focus) {
        previousFocus = focus;
        focus = f;
        RefreshFocus();
    }
    if (c >= 1000 && c < 2000) {
        const int e = c - 1000;
        lastHotSpotCode = e;
        const int i = CurrentPageIndex();
        const SetupPage* p = i >= 0 ? &pages[i] : nullptr;
        // Escape is tested before the page is looked at, so it works without a current page as
        // well.
        if (e == kEscapeArea) {
            ConfirmQuit(0);
        } else if (p && e >= kMenuArea && e <= kMenuArea + p->lastItem) {
            ActivateMenuItem(e - kMenuArea);
        } else if (p && (p->divide < 0 || e > kPresetArea)) {
            if (p->install) {
                if (e >= kPresetArea && e <= kPresetArea + p->install->lastPreset)
                    SelectPreset(e - kPresetArea);
                else if (e >= kComponentArea && e <= kComponentArea + p->install->lastComponent)
                    ToggleComponent(e - kComponentArea);
            }
        } else if (p && e >= kYesArea && e < kPresetArea) {
            // The yes and no answers are passed as one number: area 46 gives 1, area 51 gives 6.
            ToggleOption(e - kYesArea);
        }
    }
    // The input is consumed here even if nothing matched, so one press is not acted on again in
    // the next round.
    inputWord = 0;
    lastKey = 0;
}

// Returns early for text, exit, game and refused jumps; the other actions fall through to the
// common end, which rebuilds the areas and redraws the page the history now points to.
int SetupController::ActivateMenuItem(int index) {
    const int i = CurrentPageIndex();
    if (i < 0 || index < 0 || index > pages[i].lastItem) return 0;
    SetupPage& page = pages[i];
    SetupMenuItem& item = page.items[index];
    // For an item that starts the installation, action holds the page for success and secondPage
    // the one for failure. It starts when nextPage is 1, the value CheckInstallPath() gives for an
    // accepted folder.
    if (item.secondPage != -1 && state == kStateReady && page.nextPage == 1) return StartInstall(item.action, item.secondPage);
    switch (item.action) {
    case kActionText:
        // A spent counter is set back to the number of parts, so choosing the item again starts
        // the text from its beginning.
        if (item.partCounter <= 0 && item.textId >= 0) item.partCounter = CountTextParts(item.textId);
        itemTextIndex = index;
        // The pane must come before the menu: composing its text lowers the counter, and the menu
        // label depends on the new value.
        DrawTextPane(index);
        DrawMenu();
        return 1;
    case kActionExit: return ConfirmQuit(0);
    case kActionReturn:
        // The first history entry is kept, so returning from the start page stays on it.
        if (historyDepth > 0) --historyDepth;
        // Leaving the page ends a text that was read halfway; otherwise the menu would still offer
        // its next part on coming back.
        if (itemTextIndex >= 0 && itemTextIndex <= page.lastItem) page.items[itemTextIndex].partCounter = 0;
        itemTextIndex = -1;
        break;
    case kActionSelect: SelectInstallFolder(); break;
    case kActionGame: return LaunchGame();
    default:
        // A full history refuses the jump rather than write past it.
        if (page.nextPage == 0 || historyDepth + 1 >= int32_t(history.size())) return 0;
        // For this case the action is the id of the page to open. A nextPage of 0, set when a
        // folder was refused, has blocked the jump above.
        history[++historyDepth] = item.action;
        if (itemTextIndex >= 0 && itemTextIndex <= page.lastItem) page.items[itemTextIndex].partCounter = 0;
        itemTextIndex = -1;
        // Puts back the pane text that CheckInstallPath() had exchanged for its message, using the
        // index of the page being left.
        if (savedPaneFlags[i] && page.paneText) {
            page.paneText->paneText.Assign(savedPaneTexts[i].view());
            savedPaneTexts[i].Clear();
            savedPaneFlags[i] = 0;
        }
        break;
    }
    // Removing the areas takes the Escape area too, so it is registered again at once; those of
    // the menu and the pane follow in DrawPage().
    hotSpots.RemoveAll();
    RegisterEscapeHotSpot();
    const int now = CurrentPageIndex();
    if (now >= 0 && pages[now].kind == kPageSelect) {
        // The file list is rebuilt and the folder checked each time a select page is entered,
        // because nextPage decides whether its menu may go on.
        ClearFileList();
        BuildFileList();
        pages[now].nextPage = CheckInstallPath(installRoot.view());
    }
    DrawBackground(0);
    DrawPage();
    return 1;
}

// The column joins both answers in one number. With two options, 1 turns the second option on and
// 6 turns it off; a column that fits no option just redraws the pane.
void SetupController::ToggleOption(int column) {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].options || column < 0 || column > 14) return;
    OptionBlock& b = *pages[i].options;
    // An option with an empty label, such as the silent path, cannot be switched by the user.
    if (column <= b.lastOption && !b.options[column].label.empty())
        b.options[column].on = 1;
    else if (column >= 5 && column - 5 <= b.lastOption && !b.options[column - 5].label.empty())
        b.options[column - 5].on = 0;
    RedrawPane();
}

// An index outside the presets clears the star and leaves the components and spaceTotal alone.
// ToggleComponent() uses this with -1 for a selection that matches no preset.
void SetupController::SelectPreset(int index) {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].install) return;
    InstallBlock& b = *pages[i].install;
    for (int k = 0; k <= b.lastPreset; ++k) b.presets[k].selected = k == index ? 1 : 0;
    if (index >= 0 && index <= b.lastPreset) {
        for (auto& c : b.components) c.selected = 0;
        // The sum is built up again from zero together with the selection, since a preset replaces
        // the earlier choice completely.
        spaceTotal = 0;
        // Component 0 is selected with any preset, whether or not the preset lists it.
        for (int k = 0; k <= b.lastComponent; ++k)
            if (b.components[k].id == 0) {
                b.components[k].selected = 1;
                spaceTotal += b.components[k].size;
                break;
            }
        const SetupPreset& p = b.presets[index];
        for (int pos = 0; pos <= b.lastComponent && pos < int(p.components.size()); ++pos)
            for (int k = 0; k <= b.lastComponent; ++k) {
                SetupComponent& c = b.components[k];
                // The test for a component already selected keeps its size from being added twice,
                // for instance when the preset lists 0 or repeats an id. Several components may
                // share an id and are then selected together.
                if (!c.selected && c.id == p.components[pos]) {
                    c.selected = 1;
                    spaceTotal += c.size;
                }
            }
    }
    DrawPresets();
    DrawComponents();
}

// Switches a component and then finds out whether the new selection equals a preset, so the star
// follows what the user picks by hand.
void SetupController::ToggleComponent(int index) {
    const int i = CurrentPageIndex();
    if (i < 0 || !pages[i].install) return;
    InstallBlock& b = *pages[i].install;
    if (index < 0 || index > b.lastComponent) return;
    SetupComponent& c = b.components[index];
    // A click on a mandatory component changes nothing but still runs the comparison with the
    // presets below.
    if (c.id > 9 && !Mandatory(c.id)) {
        c.selected = !c.selected;
        // The size is widened before the sign is changed, so the subtraction is done in signed
        // 64-bit numbers.
        spaceTotal += c.selected ? c.size : -int64_t(c.size);
    }
    // This must have the same type and the same filling as a preset's list, because whole arrays
    // are compared. Selected components 0 and 10 give 0, 10 and then -1 in the remaining places.
    std::array<int32_t, 10> ids;
    ids.fill(-1);
    std::size_t n = 0;
    for (int k = 0; k <= b.lastComponent && n < ids.size(); ++k)
        if (b.components[k].selected && b.components[k].id >= 0) ids[n++] = b.components[k].id;
    int match = -1;
    // The order counts: a preset is recognised if it lists its ids in the order in which the
    // components were registered.
    for (int k = 0; k <= b.lastPreset; ++k)
        if (b.presets[k].components == ids) {
            match = k;
            break;
        }
    SelectPreset(match);
}

// Returns 0 in one case, when a running installation was broken off; closing, declining and
// refusing all return 1.
int SetupController::ConfirmQuit(int reason) {
    if (state == kStateSuccess) {
        PostInstallActions();
        platform::DestroyWindow(window);
        return 1;
    }
    if (!InProgress(state)) {
        // Outside an operation just reason 16 asks first; the menu and Escape pass 0 and close at
        // once.
        if (reason == 16 && SetupMessageBox(window, SJ("終了しますか？"), SJ("終了"), platform::MB_YESNO) != platform::IDYES)
            return 1;
        platform::DestroyWindow(window);
        return 1;
    }
    if (uninstallMode) {
        SetupMessageBox(window, SJ("アンインストールは中断できません！"), SJ("アンインストールの中断"), platform::MB_ICONERROR);
        return 1;
    }
    if (SetupMessageBox(window, SJ("中断しますか？"), SJ("インストールの中断"), platform::MB_YESNO) != platform::IDYES) return 1;
    // The installation is ended as failed before its window is destroyed.
    FinishInstall(0);
    platform::DestroyWindow(window);
    return 0;
}

// A cancelled dialog or a path too long for installRoot returns 0 and leaves the check result of
// the page as it was.
int SetupController::SelectInstallFolder() {
    std::string folder = BrowseFolder(SJ("インストールするフォルダを選択して下さい"), installRoot.view());
    if (folder.empty()) return 0;
    if (!installRoot.Assign(WithSeparator(folder))) return 0;
    const int i = CurrentPageIndex();
    const int ok = CheckInstallPath(installRoot.view());
    if (i >= 0) pages[i].nextPage = ok;
    return 1;
}

// Returns 1 for a usable folder and 0 otherwise. A refusal replaces the pane text by the current
// path and the reason, and a later success puts the page's own text back.
int SetupController::CheckInstallPath(std::string_view path) {
    const int i = CurrentPageIndex();
    if (i < 0) return 0;
    SetupPage& p = pages[i];
    if (!p.paneText) p.paneText = std::make_unique<OptionBlock>();
    SetupText& pane = p.paneText->paneText;
    // The text is saved once. Without the flag a second refusal would save the message of the
    // first, and the page's own text would be lost.
    if (!savedPaneFlags[i]) {
        savedPaneTexts[i].Assign(pane.view());
        savedPaneFlags[i] = 1;
    }
    // The placeholder is filled in by ComposePaneText() when the pane is drawn, so the message
    // shows installRoot rather than the argument.
    pane.Assign(SJ("[現在のパス]@n#DISPLAYPATH@n"));
    std::string refusal;
    if (path.size() > 260) {
        refusal = SJ("@nパスが長すぎます！");
    } else if (!path.empty() && platform::GetDriveType(path[0]) == platform::DRIVE_FIXED) {
        // Starting at 0 means that a query which writes nothing counts as a full disk.
        uint64_t kb = 0;
        GetFreeDiskKb(path[0], &kb);
        // Sizes are in KB with 1000 to spare: a selection of 500000 needs 501000 free. A value
        // beyond 32 bits is accepted without the comparison.
        if (int64_t(kb) >= spaceTotal + 1000 || (kb >> 32) != 0) {
            pane.Assign(savedPaneTexts[i].view());
            savedPaneTexts[i].Clear();
            savedPaneFlags[i] = 0;
            return 1;
        }
        refusal = SJ("@n空き容量が足りません！");
    } else {
        refusal = SJ("@nハードディスクではありません！");
    }
    pane.Append(C(errorColour.view()) + refusal + SJ("@n@cffffffもう一度インストール先を変更して下さい"));
    return 0;
}

int SetupController::SelectStartPage() {
    RegisterEscapeHotSpot();
    const int record = CheckInstallRecord();
    // A 2 ends the start before anything is drawn; 0 leads to the installation page and another
    // value to the page for uninstalling.
    if (record == 2) return 0;
    // An entry of 10 or more is a real page id and is kept; a smaller one is a placeholder for the
    // start page.
    if (history[historyDepth] < 10) history[historyDepth] = record ? uninstallStartPage : installStartPage;
    DrawBackground(1);
    DrawPage();
    return 1;
}
