// The backlog: three history entries at a time over the dimmed scene, with a scrollbar
// and voice replay.
#include "app/HitRect.h"
#include "engine/DrawingSurface.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"

namespace {

// Shows up to three neighbouring history entries as rows, the newest lowest, with a scrollbar and
// voice icons. OpenBacklog has to run first: it stores the dimmed scene in the page surface, sets
// the hit rectangles and takes backlogCount, on which the other calls rely. Scrolling and dragging
// move backlogPosition, the history index of the bottom row, and DrawBacklogPage paints from it.
// The rows go through the normal text pipeline, so painting a page replaces the window's layout,
// cursor, textRect and shownEntry.
constexpr int32_t kTrackX = 757;
constexpr int32_t kTrackTop = 60;
constexpr int32_t kTrackHeight = 480;

bool Empty(const char* s) { return !s || !*s; }

} // namespace

void MessageWindow::BacklogThumb(int32_t count, int32_t position, double* height, int32_t* top) {
    // The track is divided among the count - 2 possible positions. With 10 entries the thumb is 60
    // high: position 0 (newest) gives top 60 + 60 * 7 = 480, the lower end, and position 7 gives
    // 60, the upper end.
    const double h = double(kTrackHeight) / double(count - 2);
    *height = h;
    *top = kTrackTop + int32_t(h * double(count - position - 3));
}

int32_t MessageWindow::BacklogDragPosition(int32_t count, int32_t y) {
    if (y < kTrackTop) y = kTrackTop;
    // Stopping at 539 keeps the result from going below 0: with 10 entries, 539 gives 7 - int(479
    // / 60) = 0, while 540 would give -1.
    if (y > 538) y = 539;
    return count - 3 - int32_t(double(y - kTrackTop) / (double(kTrackHeight) / double(count - 2)));
}

int32_t MessageWindow::CountBacklogEntries() const {
    // Counting stops at the first entry without voice, speaker and text; entries behind such a gap
    // are not reached.
    int32_t n = 0;
    while (n < kHistorySize && !(Empty(Voice(n)) && Empty(Speaker(n)) && Empty(Text(n)))) ++n;
    return n;
}

void MessageWindow::OpenBacklog() {
    MessageWindowHost& h = Host();
    DrawingSurface* bb = h.BackBuffer();
    DrawingSurface* sheet = surfaces[kLogSheet];
    if (bb) {
        if (surfaces[kBackground]) bb->Blit(windowRect.left, windowRect.top, surfaces[kBackground], nullptr);
        bb->MultiplyColour(0x88888888, nullptr);
        // Saved before the scrollbar and text are drawn, so this copy can later erase rows and
        // icons.
        if (surfaces[kLogPage]) surfaces[kLogPage]->Blit(0, 0, bb, nullptr);
        if (sheet) {
            const Rect track{0, 0, 32, kTrackHeight}, up{96, 66, 128, 82}, down{96, 82, 128, 98};
            bb->Blit(kTrackX, kTrackTop, sheet, &track);
            bb->BlitMasked(kTrackX, 40, sheet, &up, sheet, 96, 98);
            bb->BlitMasked(kTrackX, 544, sheet, &down, sheet, 96, 114);
        }
    }
    int32_t n = 0;
    if (HitRect* rects = h.HitRects(&n)) {
        // Every rectangle is switched off first, so the game screen's own areas do not react; then
        // 4 becomes the track and 5 to 7 the voice icons from the bottom row up. Each keeps its
        // flag value.
        for (int32_t i = 0; i < n; ++i) rects[i].enabled = 0;
        auto set = [&](int32_t i, int32_t x, int32_t y, int32_t w, int32_t hh) {
            if (i < n) rects[i] = HitRect{x, y, w, hh, 1, rects[i].flag};
        };
        set(4, kTrackX, kTrackTop, 32, kTrackHeight);
        set(5, 160, 400, 22, 22);
        set(6, 160, 250, 22, 22);
        set(7, 160, 100, 22, 22);
    }
    backlogCount = CountBacklogEntries();
    backlogPosition = 0;
}

void MessageWindow::DrawThumb(DrawingSurface* target, int32_t lit, int32_t full) {
    DrawingSurface* sheet = surfaces[kLogSheet];
    if (!target || !sheet) return;
    const int32_t column = lit ? 64 : 32;
    int32_t height = kTrackHeight, top = kTrackTop;
    // A full thumb skips BacklogThumb, which would divide by zero at two entries.
    if (!full) {
        double h = 0;
        BacklogThumb(backlogCount, backlogPosition, &h, &top);
        height = int32_t(h);
    }
    // The piece is cut from the middle of the 480-high column: a height of 60 takes rows 210 to
    // 270.
    const int32_t first = 240 - height / 2;
    const Rect source{column, first, column + 32, first + height};
    target->Blit(kTrackX, top, sheet, &source);
}

void MessageWindow::DrawVoiceIcon(DrawingSurface* target, int32_t row, int32_t lit) {
    DrawingSurface* sheet = surfaces[kLogSheet];
    if (!target || !sheet) return;
    const int32_t y = 401 - 150 * row;
    const Rect area{160, y, 182, y + 22}, icon{96, 0, 118, 22};
    // The clean page goes under the icon first, since the masked blit need not cover what the
    // other state left there.
    if (surfaces[kLogPage]) target->Blit(160, y, surfaces[kLogPage], &area);
    target->BlitMasked(160, y, sheet, &icon, sheet, 96, lit ? 44 : 22);
}

void MessageWindow::DrawBacklogPage(int32_t dragging) {
    DrawingSurface* bb = Host().BackBuffer();
    if (!bb) return;
    const Rect page{20, 50, 755, 500};
    if (surfaces[kLogPage]) bb->Blit(20, 50, surfaces[kLogPage], &page);
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t e = backlogPosition + k;
        if (e >= backlogCount) continue;
        // An entry with nothing to lay out draws no glyphs (none of the previous row's).
        if (RenderEntry(e) == 1) {
            // Row 0 sits at y 400, row 1 at 250 and row 2 at 100. textRect stays on the last row
            // drawn until ResetTextRect is called.
            textRect = Rect{20, 400 - 150 * k, 790, 422 - 150 * k};
            cursor = glyphs.empty() ? -1 : 0;
            // Runs the typewriter to its end at once, so the row appears complete.
            while (DrawNextGlyphs(bb, e, 1)) {
            }
        }
        if (!Empty(Voice(e))) DrawVoiceIcon(bb, k, 0);
    }
    if (backlogCount < 3) return;
    if (surfaces[kLogSheet]) {
        const Rect track{0, 0, 32, kTrackHeight};
        bb->Blit(kTrackX, kTrackTop, surfaces[kLogSheet], &track);
    }
    DrawThumb(bb, dragging, 0);
}

void MessageWindow::DrawBacklogControl(DrawingSurface* target, int32_t hovered) {
    if (!target) target = Host().BackBuffer();
    if (!target) return;
    const bool full = backlogCount <= 3;
    auto rowHasVoice = [&](int32_t row) {
        const int32_t e = backlogPosition + row;
        return e < backlogCount && !Empty(Voice(e));
    };
    // The hovered control is drawn lit and the others unlit, so one call also clears the previous
    // highlight.
    if (hovered == 4) DrawThumb(target, 1, full);
    if (hovered >= 5 && hovered <= 7 && rowHasVoice(hovered - 5)) DrawVoiceIcon(target, hovered - 5, 1);
    if (hovered == 8 && surfaces[kLogSheet]) {
        const Rect close{226, 872, 408, 906};
        target->BlitMasked(590, 511, surfaces[kLogSheet], &close, surfaces[kLogSheet], 226, 1246);
    }
    if (hovered != 4) DrawThumb(target, 0, full);
    for (int32_t row = 0; row < 3; ++row)
        if (hovered != 5 + row && rowHasVoice(row)) DrawVoiceIcon(target, row, 0);
}

void MessageWindow::ScrollBacklogBack() {
    // The last position is count - 3, which keeps three rows filled: 10 entries stop at 7. With
    // three or fewer nothing moves. The caller has to redraw.
    if (backlogPosition + 1 < backlogCount - 2) ++backlogPosition;
}

void MessageWindow::DragBacklogScrollbar() {
    // Below three entries there is no position to choose, and the division by count - 2 would
    // fail.
    if (backlogCount < 3) return;
    backlogPosition = BacklogDragPosition(backlogCount, Host().CursorClientY());
    DrawBacklogPage(1);
}

void MessageWindow::PlayBacklogVoice(int32_t rect) {
    if (rect < 5 || rect > 7) return;
    const char* v = Voice(backlogPosition + rect - 5);
    if (!Empty(v)) Host().PlayVoice(v);
}
