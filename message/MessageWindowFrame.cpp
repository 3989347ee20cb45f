// The message window's surfaces, frame, visibility, colours and button panel.
#include <algorithm>

#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"

namespace {
// Owns the window's surfaces and paints the frame, the button panel and the hidden state from
// them. Init creates and fills the surfaces, and Release gives them back. CaptureBackground takes
// two copies of the scene under the window: one stays plain for hiding the window, the other gets
// the frame from ComposeFrame. DrawWindow and DrawButtonPanel paint from that second copy, so a
// capture has to come before them whenever the scene changes.
constexpr int32_t kFrameHeight = 142;
constexpr int32_t kButtonCount = 8;
constexpr int32_t kCellWidth = 69;
constexpr int32_t kCellHeight = 13;
// 284 is 2 * 142: the sheet holds the frame picture, then its mask, then the button cells.
constexpr int32_t kCellRow = 284;
} // namespace

int32_t MessageWindow::Init() {
    // Makes a second Init possible without leaking surfaces; it also empties the message history.
    Release();
    MessageWindowHost& h = Host();
    Presenter* presenter = h.GetPresenter();
    if (!presenter) return 0;
    // Covers the five frame surfaces, both scene copies, the log sheet and the log page. Of the
    // frames, only number 0 gets its picture here.
    for (int32_t i = 0; i <= kLogPage; ++i) surfaces[i] = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    surfaces[kText] = presenter->CreateDrawingSurface(kSurfaceKindDib);
    surfaces[kTextFill] = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    surfaces[kShadowFill] = presenter->CreateDrawingSurface(kSurfaceKindMemory);
    if (surfaces[kFrame0]) h.LoadImage(surfaces[kFrame0], "p_message");
    if (surfaces[kLogSheet]) h.LoadImage(surfaces[kLogSheet], "p_message_log");
    const int32_t w = windowRect.right - windowRect.left, wh = windowRect.bottom - windowRect.top;
    if (surfaces[kBackground]) surfaces[kBackground]->Create(w, wh);
    if (surfaces[kComposed]) surfaces[kComposed]->Create(w, wh);
    if (surfaces[kLogPage]) surfaces[kLogPage]->Create(800, 600);
    if (surfaces[kText])
        surfaces[kText]->Create(textRect.right - textRect.left, 3 * (textRect.bottom - textRect.top));
    ClearTextSurface();
    // Create returns 0 on success, so a failed surface is not filled.
    if (surfaces[kTextFill] && surfaces[kTextFill]->Create(100, 100) == 0)
        surfaces[kTextFill]->FillRect(0xffffffff, nullptr);
    if (surfaces[kShadowFill] && surfaces[kShadowFill]->Create(100, 100) == 0)
        surfaces[kShadowFill]->FillRect(0xff444444, nullptr);
    runs.reserve(16);
    glyphs.reserve(128);
    cursor = -1;
    italic = 0;
    ReadFontSettings();
    // These record the colours the two fill surfaces were just given and have to stay in step with
    // them.
    textFillColour = 0xffffff;
    shadowFillColour = 0x444444;
    frameStyle = 0;
    return 1;
}

void MessageWindow::Release() {
    Presenter* presenter = Host().GetPresenter();
    for (DrawingSurface*& s : surfaces) {
        // Without a presenter the pointers are only dropped, so no stale surface is used
        // afterwards.
        if (s && presenter) presenter->ReleaseSurface(s);
        s = nullptr;
    }
    ClearHistory();
    runs.clear();
    runs.shrink_to_fit();
    glyphs.clear();
    glyphs.shrink_to_fit();
    cursor = -1;
    ReleaseTextFont();
}

void MessageWindow::SetFrameStyle(int32_t style) {
    // The style is used directly as a surface index; 5 and above are not frames. Nothing is
    // redrawn until the frame is composed again.
    if (style >= 0 && style <= 4) frameStyle = style;
}

int32_t MessageWindow::CaptureBackground(DrawingSurface* stage) {
    if (!stage) return 0;
    // windowRect's corner becomes (0, 0) in both copies, which later blits have to allow for.
    if (surfaces[kBackground]) surfaces[kBackground]->Blit(0, 0, stage, &windowRect);
    if (surfaces[kComposed]) surfaces[kComposed]->Blit(0, 0, stage, &windowRect);
    ComposeFrame();
    return 1;
}

void MessageWindow::ComposeFrame() {
    DrawingSurface* frame = surfaces[frameStyle];
    if (!frame || !surfaces[kComposed]) return;
    const Rect source{0, 0, 800, kFrameHeight};
    // The mask lies in the same sheet, directly below the 142-row picture. The frame goes over
    // whatever the composed copy holds, so changing style without a new capture would draw it over
    // the old frame.
    surfaces[kComposed]->BlitMasked(0, 0, frame, &source, frame, 0, kFrameHeight);
}

void MessageWindow::DrawWindow(DrawingSurface* target) {
    if (!target) target = Host().BackBuffer();
    if (target && surfaces[kComposed]) target->Blit(windowRect.left, windowRect.top, surfaces[kComposed], nullptr);
}

void MessageWindow::ToggleVisible(DrawingSurface* target) {
    if (visible) {
        if (!target) target = Host().BackBuffer();
        // Hiding paints the plain scene at once. Showing only sets the flag, and the caller has to
        // draw the window and text again.
        if (target && surfaces[kBackground])
            target->Blit(windowRect.left, windowRect.top, surfaces[kBackground], nullptr);
        visible = 0;
    } else {
        visible = 1;
    }
}

void MessageWindow::ApplyTextColors() {
    const SystemDataBlock& s = Host().Settings();
    currentTextColour = s.textColour.ToColorRef();
    currentShadowColour = s.shadowColour.ToColorRef();
    // The fills are remembered as what they now hold, so later glyphs refill correctly.
    if (surfaces[kTextFill]) surfaces[kTextFill]->FillRect(currentTextColour, nullptr);
    if (surfaces[kShadowFill]) surfaces[kShadowFill]->FillRect(currentShadowColour, nullptr);
    textFillColour = currentTextColour;
    shadowFillColour = currentShadowColour;
}

// Undoes the row rectangles the backlog sets. The values must match the member's initial ones,
// from which Init sizes the text surface: 750 wide and 3 * 117 = 351 high.
void MessageWindow::ResetTextRect() { textRect = Rect{30, 473, 780, 590}; }

void MessageWindow::DrawButtonPanel(DrawingSurface* target, int32_t hover, int32_t keyIndex, int32_t previous,
                                    uint8_t autoLight) {
    if (!visible) return;
    MessageWindowHost& h = Host();
    if (!target) target = h.BackBuffer();
    DrawingSurface* sheet = surfaces[kFrame0];
    if (!target || !sheet) return;
    if (surfaces[kComposed]) {
        // Screen rows become rows of the composed copy: 464 - 458 = 6 at the top and 712 - 458 =
        // 254 at the bottom, then cut to the surface height of 142.
        Rect under{panelRect.left, panelRect.top - windowRect.top, panelRect.right, panelRect.bottom - windowRect.top};
        under.bottom = std::min(under.bottom, surfaces[kComposed]->GetHeight());
        target->Blit(panelRect.left, panelRect.top, surfaces[kComposed], &under);
    }
    const bool choices = h.SelectWindowOpen() != 0;
    // Buttons 3 to 5 do not light under the pointer while a choice is open; they are drawn normal
    // instead.
    auto lightable = [&](int32_t i) { return !(choices && i >= 3 && i <= 5); };
    const Rect normal{0, kCellRow, kCellWidth, kCellRow + kCellHeight};
    const Rect lit{kCellWidth, kCellRow, 2 * kCellWidth, kCellRow + kCellHeight};
    // All buttons share one normal and one lit cell. Their shapes come from the masks, which start
    // at column 138 (2 * 69), one cell per button. A hover of -1 draws all eight normal.
    for (int32_t i = 0; i < kButtonCount; ++i)
        if (i != hover || !lightable(i))
            target->BlitMasked(713, 464 + 15 * i, sheet, &normal, sheet, 138 + kCellWidth * i, kCellRow);
    if (hover >= 0 && hover < kButtonCount && lightable(hover))
        target->BlitMasked(713, 464 + 15 * hover, sheet, &lit, sheet, 138 + kCellWidth * hover, kCellRow);
    // Button 5 written out: y is 464 + 15 * 5 = 539 and the mask column 138 + 69 * 5 = 483.
    if (autoLight == 1 && hover != 5) target->BlitMasked(713, 539, sheet, &lit, sheet, 483, kCellRow);
}
