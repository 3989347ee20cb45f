/*
 * Paints a modal yes/no box over the back buffer and turns input into a chosen item id. Open dims
 * the page, draws the frame and message, keeps a copy of the result in the sheet and then adds the
 * buttons. DrawButtons restores that copy and repaints both buttons, so a change of hover needs no
 * redraw of the page below. HandleInput works on the use that Open stored and only reports the
 * choice; closing the box is left to the caller. Init must run before Open, and Release must be
 * called explicitly because the destructor frees nothing.
 */
#include "screens/ConfirmBox.h"

#include <cstring>

#include "app/InputState.h"
#include "app/SystemData.h"
#include "engine/DrawingSurface.h"
#include "screens/ScreenInput.h"

namespace {

// "ＭＳ ゴシック"
constexpr char kDefaultFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
constexpr size_t kFaceFieldSize = 32;

constexpr HitRect Rect4(int32_t x, int32_t y, int32_t w, int32_t h) { return HitRect{x, y, w, h, 1, 0}; }
constexpr HitRect kBoxYes = Rect4(298, 317, 97, 33);
constexpr HitRect kBoxNo = Rect4(407, 317, 97, 33);
constexpr HitRect kSaveYes = Rect4(304, 307, 90, 36);
constexpr HitRect kSaveNo = Rect4(406, 307, 90, 36);

// Sheet regions.
constexpr Rect kFrame{0, 0, 286, 120};
constexpr int32_t kFrameMaskY = 120;
// Scratch space in the sheet: Open overwrites it with the finished frame and text, still without
// buttons.
constexpr Rect kKept{286, 0, 572, 120};
constexpr int32_t kButtonWidth = 97;
constexpr int32_t kButtonHeight = 33;
constexpr int32_t kYesNormalTop = 240, kNoNormalTop = 273, kYesLitTop = 306, kNoLitTop = 339;
// Yes and No share one mask per look, to the right of the colour pictures. A lit No takes its
// colours from (0, 339) and its mask from (97, 273).
constexpr int32_t kMaskX = 97, kNormalMaskY = 240, kLitMaskY = 273;
// Room for four lines at the step of 20; text drawn lower is not copied to the screen.
constexpr Rect kTextRegion{0, 0, 400, 80};

}  // namespace

//                                  msg state yes no  noX  textX indent yesRect   noRect   face  now  page f102
const ConfirmBoxUse kGameTitleBox{0, 11, 19, 20, 407, 302, 16, kBoxYes, kBoxNo, 1, 0, 0, 0};
const ConfirmBoxUse kGameReplayBox{1, 11, 19, 20, 407, 302, 16, kBoxYes, kBoxNo, 1, 0, 0, 0};
const ConfirmBoxUse kGameQuitBox{2, 10, 19, 20, 407, 308, 0, kBoxYes, kBoxNo, 1, 0, 0, 0};
const ConfirmBoxUse kTitleQuitBox{2, 33, 7, 8, 407, 308, 0, kBoxYes, kBoxNo, 1, 0, 1, 0};
const ConfirmBoxUse kConfigResetBox{3, 4, 49, 48, 407, 298, 20, kBoxYes, kBoxNo, 0, 0, 1, 1};
const ConfirmBoxUse kConfigDeleteBox{4, 6, 49, 48, 407, 298, 20, kBoxYes, kBoxNo, 0, 0, 1, 1};
const ConfirmBoxUse kSaveOverwriteBox{5, 4, 35, 34, 398, 298, 20, kSaveYes, kSaveNo, 1, 1, 0, 0};
const ConfirmBoxUse kSaveDeleteBox{9, 5, 35, 34, 398, 298, 20, kSaveYes, kSaveNo, 1, 1, 0, 0};

// An empty name also gives the default face. A longer terminated name is cut to 31 bytes, which
// leaves room for the terminator in a 32-byte field.
std::string BoxFontFace(const SystemDataBlock& settings) {
    const size_t n = strnlen(settings.fontFace, sizeof settings.fontFace);
    if (n == sizeof settings.fontFace || n == 0)
        return kDefaultFace;
    return std::string(settings.fontFace, n < kFaceFieldSize - 1 ? n : kFaceFieldSize - 1);
}

// Each surface is made only while its pointer is null, so a repeated call keeps what exists.
void ConfirmBox::Init(ScreenCalls& calls, int32_t textWidth, int32_t textHeight) {
    if (!sheet) {
        sheet = calls.CreateSurface(0, 0, 0);
        if (sheet)
            calls.LoadImage(sheet, kSheetName);
    }
    if (!textSurface) {
        textSurface = calls.CreateSurface(1, textWidth, textHeight);
        if (textSurface)
            textSurface->FillRect(0xFF000000, nullptr);
    }
    if (!colourSurface)
        colourSurface = calls.CreateSurface(0, textWidth, textHeight);
}

void ConfirmBox::Release(ScreenCalls& calls) {
    calls.ReleaseSurface(textSurface);
    calls.ReleaseSurface(colourSurface);
    calls.ReleaseSurface(sheet);
    // Null pointers let a later Init build everything again.
    textSurface = colourSurface = sheet = nullptr;
}

void ConfirmBox::DrawButton(DrawingSurface* back, int32_t x, int32_t normalTop, int32_t litTop, bool lit) {
    const int32_t top = lit ? litTop : normalTop;
    const Rect src{0, top, kButtonWidth, top + kButtonHeight};
    back->BlitMasked(x, kButtonY, sheet, &src, sheet, kMaskX, lit ? kLitMaskY : kNormalMaskY);
}

void ConfirmBox::Open(ScreenCalls& calls, const ConfirmBoxUse& u, const std::string& message, const ScreenFont& font,
                      ConfirmItems& items) {
    // Only the address is kept, and it is read on later frames, so the row must outlive its use
    // here; the rows above are constants and do.
    use = &u;
    DrawingSurface* back = calls.BackBuffer();
    if (back) {
        back->MultiplyColour(kDimColour, nullptr);
        if (sheet)
            back->BlitMasked(kBoxX, kBoxY, sheet, &kFrame, sheet, 0, kFrameMaskY);
    }
    // A copy, so that the caller's font keeps its own face.
    ScreenFont f = font;
    f.face = BoxFontFace(calls.Settings());
    if (u.selectFace)
        calls.SelectInstalledFace(f.face.c_str());
    if (textSurface) {
        // Lines before each "@n" at x 0; the last at the indent.
        std::string rest = message;
        int32_t line = 0;
        // With an indent of 20, "A@nB" puts A at (0, 0) and B at (20, 20). A message that ends in
        // "@n" has no last line to indent.
        for (size_t at; (at = rest.find("@n")) != std::string::npos; ++line) {
            calls.DrawGlyphString(textSurface, f, 0, kLineStep * line, rest.substr(0, at));
            rest.erase(0, at + 2);
        }
        if (!rest.empty())
            calls.DrawGlyphString(textSurface, f, u.lastLineIndent, kLineStep * line, rest);
        // The glyphs serve as the mask and the colour surface supplies the ink. The shadow goes
        // first, one pixel lower, so that the text covers it.
        if (back && colourSurface) {
            colourSurface->FillRect(kShadowColour, nullptr);
            back->BlitMasked(u.textX, kTextY + 1, colourSurface, &kTextRegion, textSurface, 0, 0);
            colourSurface->FillRect(kTextColour, nullptr);
            back->BlitMasked(u.textX, kTextY, colourSurface, &kTextRegion, textSurface, 0, 0);
        }
        // Back to black, or this message would show through the next one.
        textSurface->FillRect(0xFF000000, nullptr);
    }
    // The copy must be taken after the text and before the buttons; otherwise restoring it would
    // lose the message or leave an old lit button behind.
    if (back && sheet) {
        const Rect box{kBoxX, kBoxY, kBoxX + (kKept.right - kKept.left), kBoxY + (kKept.bottom - kKept.top)};
        sheet->Blit(kKept.left, kKept.top, back, &box);
        DrawButton(back, kYesX, kYesNormalTop, kYesLitTop, false);
        DrawButton(back, u.noX, kNoNormalTop, kNoLitTop, false);
    }
    InputState& in = calls.Input();
    in.ClearHitRects();
    in.hitRects[u.yesId] = u.yesRect;
    in.hitRects[u.noId] = u.noRect;
    // With no hover, a click or Enter chooses nothing until a cursor move, an arrow key or the hit
    // test below has set one.
    items.hover = -1;
    if (u.presentAtOnce)
        calls.Present(nullptr);
}

void ConfirmBox::DrawButtons(ScreenCalls& calls, int32_t hovered) {
    DrawingSurface* back = calls.BackBuffer();
    if (!back || !use)
        return;
    if (sheet) {
        back->Blit(kBoxX, kBoxY, sheet, &kKept);
        DrawButton(back, kYesX, kYesNormalTop, kYesLitTop, hovered == use->yesId);
        DrawButton(back, use->noX, kNoNormalTop, kNoLitTop, hovered == use->noId);
    }
    if (use->presentAtOnce)
        calls.Present(nullptr);
}

// Cursor movement is handled first and ends the step, so the input code is read only on a frame
// where the cursor stayed still.
int32_t ConfirmBox::HandleInput(ScreenCalls& calls, ConfirmItems& items) {
    if (!use)
        return -1;
    InputState& in = calls.Input();
    in.Update();
    const platform::WindowHandle window = calls.MainWindow();
    if (in.CursorMoved(window)) {
        if (screen_input::FollowCursor(in, window, items))
            DrawButtons(calls, items.hover);
        return -1;
    }
    const InputCode code = in.GetCode();
    switch (code) {
    case kInputNone:
        return -1;
    case kInputLeftButton:
    case 13:
        // The hover may be -1 or another item of the screen; only the two button ids count as an
        // answer.
        return items.hover == use->yesId || items.hover == use->noId ? items.hover : -1;
    case kInputRightButton:
    case 27:
        return use->noId;
    case 37:
    case 38:
    case 39:
    case 40:
        items.previous = items.keyIndex;
        // All four arrows toggle. An index other than Yes, including -1, goes to Yes, so the first
        // arrow press without a key selection lands there.
        items.keyIndex = items.hover = items.keyIndex == use->yesId ? use->noId : use->yesId;
        DrawButtons(calls, items.hover);
        return -1;
    case 'F':
    case 'W':
        screen_input::SwitchDisplay(calls, code);
        return -1;
    default:
        break;
    }
    if (code == 102 && use->code102IsF) {
        calls.SetFullScreen(1);
        return -1;
    }
    if (use->pageKeysRedraw && (code == 33 || code == 34 || code == kInputWheelUp || code == kInputWheelDown)) {
        DrawButtons(calls, items.hover);
        return -1;
    }
    // Reached only by codes not handled above. An item selected by key keeps its hover, and the
    // cursor position is not consulted.
    if (items.keyIndex != -1) {
        items.previous = items.keyIndex;
        return -1;
    }
    // Unlike the pages' input steps the previous item is not moved on first: the new
    // hover is compared with the previous item as the last move or key left it.
    items.hover = items.keyIndex = in.HitTest(window);
    if (items.hover != items.previous)
        DrawButtons(calls, items.hover);
    return -1;
}
