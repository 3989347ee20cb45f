/*
 * Runs a choice menu from opening to closing. Open copies the screen, prepares text styles and
 * surfaces and fixes the number of rows; SetChoice then gives a row its text, position and click
 * rectangle. Draw rebuilds the picture from the screen copy, lighting the row whose rectangle
 * number matches the hover, and Close drops the surfaces and turns the rectangles off. Surfaces,
 * images and rectangles come through the host, so SetHost belongs before Open.
 */
#include "message/SelectWindow.h"

#include <algorithm>

#include "app/HitRect.h"
#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "message/FontFaceNames.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"

namespace {

// {first y, step} per choice count. Two to four choices are the game's own rows; one,
// five and six keep every frame inside the interpreter's area (60, 100)-(700, 500) with
// the click rectangles apart.
constexpr int32_t kChoiceRows[SelectWindow::kMaxChoices + 1][2] = {
    {0, 0}, {220, 0}, {140, 170}, {120, 100}, {90, 90}, {120, 75}, {120, 64},
};

constexpr uint32_t kKey = 0xff00ff;

} // namespace

// The presenter may already be gone at the program's end: only the texts are freed.
SelectWindow::~SelectWindow() {
    for (Choice& c : choices) c.text.reset();
}

void SelectWindow::SetHost(MessageWindowHost* h) { host = h; }

MessageWindowHost& SelectWindow::Host() const { return host ? *host : GameMessageWindowHost(); }

void SelectWindow::ChoiceRow(int32_t n, int32_t* first, int32_t* step) {
    // The clamp keeps the table index in range: 9 choices read the row for 6, a negative count the
    // zero row.
    n = std::clamp(n, 0, kMaxChoices);
    *first = kChoiceRows[n][0];
    *step = kChoiceRows[n][1];
}

void SelectWindow::ReleaseSurfaces() {
    Presenter* presenter = Host().GetPresenter();
    // Clearing each pointer lets Open, Close and repeated calls share this routine without
    // releasing a surface twice.
    for (DrawingSurface** s : {&background, &textSurface, &fillSurface, &sheet}) {
        if (*s && presenter) presenter->ReleaseSurface(*s);
        *s = nullptr;
    }
}

void SelectWindow::DisableHitRects() {
    int32_t n = 0;
    HitRect* rects = Host().HitRects(&n);
    if (!rects) return;
    // The host reports how many rectangles it has, so a shorter array ends the loop early.
    for (int32_t i = kFirstHitRect; i < kFirstHitRect + kMaxChoices && i < n; ++i) rects[i].enabled = 0;
}

void SelectWindow::Open(DrawingSurface* screen, const Rect* a, int32_t n, int32_t unused) {
    // Bad arguments return before anything changes, so a menu already open stays as it was.
    if (!screen || !a || n <= 0) return;
    n = std::min(n, kMaxChoices);
    MessageWindowHost& h = Host();
    area = *a;
    const int32_t w = area.right - area.left, ah = area.bottom - area.top;
    typesetter.Release();
    typesetter.Attach(h.GetPresenter(), w, ah);
    if (typesetter.GetDefaultStyle(&normalStyle) != 0) return;
    normalStyle.font.font.height = 24;
    normalStyle.font.font.width = 12;
    normalStyle.font.doubleDraw = 1;
    normalStyle.font.shadow = 1;
    normalStyle.font.textColour = 0xffffff;
    normalStyle.font.shadowColour = 0;
    CopyFaceName(normalStyle.font.font.faceName, g_MessageWindow.faces[0].c_str());
    typesetter.SetStyle(&normalStyle);
    // Copied once the normal style is complete, so the lit style differs in text colour alone.
    litStyle = normalStyle;
    litStyle.font.textColour = 0xffff;

    // Surfaces from an earlier Open go back to the presenter before their pointers are
    // overwritten.
    ReleaseSurfaces();
    if (Presenter* presenter = h.GetPresenter()) {
        textSurface = presenter->CreateDrawingSurface(kSurfaceKindDib);
        // DrawText uses this surface as a mask and expects it to be cleared before the first
        // glyphs arrive.
        if (textSurface && textSurface->Create(w, ah) == 0) textSurface->FillRect(0xff000000, nullptr);
        fillSurface = presenter->CreateDrawingSurface(kSurfaceKindMemory);
        if (fillSurface) fillSurface->Create(w, ah);
        sheet = presenter->CreateDrawingSurface(kSurfaceKindMemory);
        if (sheet) h.LoadImage(sheet, "p_select");
        background = presenter->CreateDrawingSurface(kSurfaceKindMemory);
        // This copy is what Draw puts back before each repaint, which wipes the previous
        // highlight. Without it Draw does nothing.
        if (background && background->Create(800, 600) == 0) background->Blit(0, 0, screen, nullptr);
    }
    for (Choice& c : choices) c = Choice();
    count = n;
    open = 1;
    DisableHitRects();
    // Neither -1 nor a choice's rectangle number, so the first hover on a choice is not taken for
    // a repeat.
    lastHover = -3;
}

void SelectWindow::SetChoice(int32_t i, const char* text) {
    // Open must come first: it sets the count that bounds i and the area that gives x.
    if (i < 0 || i >= count || !text) return;
    int32_t first = 0, step = 0;
    ChoiceRow(count, &first, &step);
    Choice& c = choices[i];
    c.x = area.left + 70;
    // Rows are spaced by the count given to Open, not by the texts set so far. With three choices
    // they lie at 120, 220 and 320, and their rectangles start 20 higher, at 100, 200 and 300.
    c.y = first + i * step;
    c.text = std::string(text);
    int32_t n = 0;
    HitRect* rects = Host().HitRects(&n);
    if (rects && kFirstHitRect + i < n) rects[kFirstHitRect + i] = HitRect{c.x, c.y - 20, 590, 50, 1, 0};
}

// Replaces the rectangles made by SetChoice with ones that start at the text's own y and use 20
// instead of 50, matching the 20-pixel line that TypesetText copies.
void SelectWindow::RegisterHotSpots() {
    int32_t n = 0;
    HitRect* rects = Host().HitRects(&n);
    if (!rects) return;
    for (int32_t i = 0; i < count && kFirstHitRect + i < n; ++i)
        rects[kFirstHitRect + i] = HitRect{choices[i].x, choices[i].y, 590, 20, 1, 0};
}

void SelectWindow::DrawText(DrawingSurface* target, const Choice& c, const TextStyle& style) {
    // Returning before the font is created leaves nothing to delete on this path.
    if (!textSurface || !fillSurface || !c.text) return;
    platform::FontHandle font = platform::CreateFontIndirect(style.font.font);
    MessageWindow::DrawGlyphString(font, 0, 0, c.text->c_str(), textSurface);
    // Text beyond 400 pixels is cut off; 24 is the font height set in Open.
    const Rect mask{0, 0, 400, 24};
    fillSurface->FillRect(0xff444444, nullptr);
    // The glyphs serve as a mask for a plain colour: first the shadow, one pixel right and down,
    // then the text over it.
    target->BlitMasked(c.x + 1, c.y - 4, fillSurface, &mask, textSurface, 0, 0);
    fillSurface->FillRect(style.font.textColour, nullptr);
    target->BlitMasked(c.x, c.y - 5, fillSurface, &mask, textSurface, 0, 0);
    // Wipes the glyphs so that the next choice's mask does not contain this one's text.
    textSurface->FillRect(0xff000000, nullptr);
    platform::DeleteFont(font);
}

void SelectWindow::TypesetText(DrawingSurface* target, const Choice& c, const TextStyle& style) {
    DrawingSurface* surface = typesetter.GetSurface();
    if (!surface || !c.text) return;
    // One typesetter serves lit and normal rows, so the style is set again for each text.
    typesetter.SetStyle(&style);
    typesetter.ClearAndPrint(c.text->c_str());
    const Rect line{0, 0, area.right - area.left, 20};
    target->BlitKeyed(c.x, c.y, surface, &line, kKey);
}

void SelectWindow::Draw(DrawingSurface* target, int32_t hover) {
    if (!target || !background || count <= 0) return;
    // An unchanged hover needs no repaint, but -1 repaints on each call. A text changed by
    // SetChoice therefore waits for a Draw that passes this test.
    if (hover == lastHover && hover != -1) return;
    lastHover = hover;
    ++drawCount;
    target->Blit(0, 0, background, nullptr);
    const bool antiAlias = Host().AntiAliasText() != 0;
    for (int32_t i = 0; i < count; ++i) {
        const Choice& c = choices[i];
        // Hover is a rectangle number, not a choice index: 12 lights choice 1.
        const bool lit = hover == kFirstHitRect + i;
        if (!antiAlias) {
            TypesetText(target, c, lit ? litStyle : normalStyle);
            continue;
        }
        if (sheet) {
            const Rect frame{0, 0, 586, 56};
            // Picture and mask share the sheet: the frame is in rows 0 to 56, its mask starts at
            // row 56.
            target->BlitMasked(c.x - 30, c.y - 19, sheet, &frame, sheet, 0, 56);
            if (lit) {
                // The source is inset by 3 pixels, and so is the target: -27 and -16 against the
                // frame's -30 and -19.
                const Rect highlight{3, 171, 583, 224};
                target->BlitMultiply(c.x - 27, c.y - 16, sheet, &highlight);
            } else {
                const Rect overlay{0, 112, 586, 168};
                target->BlitMasked(c.x - 30, c.y - 19, sheet, &overlay, sheet, 0, 224);
            }
        }
        DrawText(target, c, lit ? litStyle : normalStyle);
    }
}

void SelectWindow::Close() {
    for (Choice& c : choices) c = Choice();
    // The count is kept, but with the background gone Draw returns at once.
    ReleaseSurfaces();
    typesetter.Release();
    open = 0;
    DisableHitRects();
}
