// Glyph masks, rendering the runs into the text surface, and the typewriter.
#include <cstring>
#include <vector>

#include "engine/DrawingSurface.h"
#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/Sjis.h"

namespace {

// 1 / 255, which turns an opacity byte into a factor: 255 gives about 1.0 and 128 about 0.5.
constexpr float kOpacityScale = 0.003921569f;

} // namespace

// Writes coverage values, not colours; DrawGlyph later uses them as the mask through which a fill
// colour is blended. A missing font, text or target, or a failed lock, draws nothing.
void MessageWindow::DrawGlyphString(platform::FontHandle font, int32_t x, int32_t y, const char* text,
                                    DrawingSurface* target) {
    if (!font || !text || !target) return;
    void* pixels = target->LockPixels();
    if (!pixels) return;
    const bool wide = target->GetFormat() != kPixelFormatRgb555 && target->GetFormat() != kPixelFormatRgb565;
    // The pitch counts pixels, not bytes, because the pointer is cast to the pixel type before it
    // is indexed.
    const int32_t width = target->GetWidth(), height = target->GetHeight(), pitch = target->GetPitch();
    platform::TextMetrics tm;
    platform::GetTextMetrics(font, &tm);
    std::vector<uint8_t> buffer;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length;) {
        uint32_t code = uint8_t(text[i]);
        size_t n = 1;
        if (platform::IsSjisLeadByte(uint8_t(text[i]))) {
            if (i + 1 >= length) break;  // a lone lead byte ends the text
            code = SjisCharCode(&text[i]);
            n = 2;
        }
        i += n;
        platform::AbcWidths abc;
        platform::GetCharAbcWidths(font, code, &abc);
        platform::GlyphMetrics gm;
        // The first call, with no buffer, asks for the mask's size; the second fills a buffer of
        // that size.
        const uint32_t size = platform::GetGlyphOutlineGray8(font, code, &gm, nullptr, 0);
        int32_t advance = abc.a + int32_t(abc.b) + abc.c;
        if (gm.blackBoxX > abc.b) advance = abc.a + abc.c + int32_t(gm.blackBoxX);
        // A blank such as a space has no mask worth drawing but must still move x, or the rest of
        // the run would shift left.
        if (size == 0 || (gm.blackBoxX <= 1 && gm.blackBoxY <= 1)) {
            x += abc.a + int32_t(abc.b) + abc.c;
            continue;
        }
        buffer.assign(size, 0);
        platform::GetGlyphOutlineGray8(font, code, &gm, buffer.data(), size);
        // Mask rows are padded to four bytes: a box 13 wide has rows of 16.
        const uint32_t stride = (gm.blackBoxX + 3) & ~3u;
        // y is the top of the line, so the ascent leads to the baseline and originY back up to the
        // mask's top. With y 0, ascent 20 and originY 18 the first row is 2.
        const int32_t left = x + abc.a, top = y + tm.ascent - gm.originY;
        for (uint32_t r = 0; r < gm.blackBoxY; ++r) {
            const int64_t py = int64_t(top) + r;
            if (py < 0 || py >= height) continue;
            for (uint32_t c = 0; c < gm.blackBoxX; ++c) {
                const size_t at = size_t(r) * stride + c;
                if (at >= buffer.size()) break;
                // Gray8 coverage runs from 0 to 64. Zero is skipped instead of written, so a
                // glyph's empty corner does not wipe out a neighbour it overlaps.
                const uint32_t v = buffer[at] > 64 ? 64 : buffer[at];
                const int64_t px = int64_t(left) + c;
                if (v == 0 || px < 0 || px >= width) continue;
                if (wide)
                    static_cast<uint32_t*>(pixels)[py * pitch + px] = MaskPixel32(v);
                else
                    static_cast<uint16_t*>(pixels)[py * pitch + px] = MaskPixel16(v);
            }
        }
        x += advance;
    }
    target->UnlockPixels();
}

// Fills the text surface in one of two forms: coverage masks with anti-aliasing on, finished
// coloured text with it off. DrawGlyph checks the same setting, so the runs must be rendered again
// after it changes.
void MessageWindow::RenderRuns(int32_t entry) {
    DrawingSurface* ts = surfaces[kText];
    if (!ts) return;
    const bool antiAlias = Host().AntiAliasText() != 0;
    // The device context is taken just for the plain text path; the mask path locks the pixels
    // itself.
    platform::Dib* dc = antiAlias ? nullptr : ts->GetDeviceContext();
    for (const MessageTextRun& run : runs) {
        platform::FontHandle font = platform::CreateFontIndirect(run.font);
        if (antiAlias) {
            DrawGlyphString(font, run.x, run.y, run.text, ts);
        } else if (dc) {
            // Backlog entries are drawn cyan on blue whatever the message colours.
            const uint32_t shadow = entry > 0 ? 0xff0000 : run.shadowColour;
            const uint32_t colour = entry > 0 ? 0xffff00 : run.textColour;
            const int32_t n = int32_t(std::strlen(run.text));
            // The shadow goes down first, one pixel right and below, so that the text covers it.
            // Bold is made by drawing the same string again one pixel further right.
            platform::TextOut(dc, font, run.x + 1, run.y + 1, run.text, n, shadow);
            if (run.bold) platform::TextOut(dc, font, run.x + 2, run.y + 1, run.text, n, shadow);
            platform::TextOut(dc, font, run.x, run.y, run.text, n, colour);
            if (run.bold) platform::TextOut(dc, font, run.x + 1, run.y, run.text, n, colour);
        }
        platform::DeleteFont(font);
    }
}

void MessageWindow::ClearTextSurface() {
    // Drawing adds to what the surface holds and does not erase it, so old text stays until this
    // fill.
    if (surfaces[kText]) surfaces[kText]->FillRect(clearColour, nullptr);
}

void MessageWindow::RestartText(DrawingSurface* target) {
    // Typing starts over at the first glyph, or counts as finished at once when there is none.
    cursor = glyphs.empty() ? -1 : 0;
    DrawWindow(target);
}

// Glyphs in a row mostly share a colour, so remembering the last one saves a fill for each glyph.
// Code that fills these surfaces directly must update the remembered colour too, as DrawNextGlyphs
// does.
void MessageWindow::FillIfChanged(int32_t which, uint32_t colour) {
    uint32_t& remembered = which == kShadowFill ? shadowFillColour : textFillColour;
    if (colour == remembered) return;
    if (surfaces[which]) surfaces[which]->FillRect(colour, nullptr);
    remembered = colour;
}

void MessageWindow::DrawGlyph(DrawingSurface* target, const MessageGlyph& g, int32_t entry, uint8_t refill) {
    DrawingSurface* ts = surfaces[kText];
    if (!target || !ts) return;
    const int32_t x = textRect.left + g.destX, y = textRect.top + g.destY;
    const Rect cell{g.sourceX, g.sourceY, g.sourceX + g.width, g.sourceY + g.height};
    MessageWindowHost& h = Host();
    if (!h.AntiAliasText()) {
        // Here the surface already holds shadow and text in their colours, so one keyed copy of
        // the cell is enough.
        target->BlitKeyed(x, y, ts, &cell, kColourKey);
        return;
    }
    const SystemDataBlock& s = h.Settings();
    uint32_t shadow = g.shadowColour, colour = g.textColour;
    // A colour set by "@cc" or "@cs" that differs from the base colour is kept.
    if (refill) {
        // In the backlog the message's own colours read as the backlog colours.
        if (shadow == baseShadowColour) shadow = s.backlogShadowColour.ToColorRef();
        if (colour == baseTextColour) colour = s.backlogTextColour.ToColorRef();
    }
    const bool current = entry == 0;
    // Opacity follows the entry, while the colour swap above follows refill; the two are
    // independent.
    const uint8_t shadowOpacity = current ? s.shadowColour.opacity : s.backlogShadowColour.opacity;
    const uint8_t textOpacity = current ? s.textColour.opacity : s.backlogTextColour.opacity;
    const Rect fill{0, 0, g.width, g.height};
    // The shadow is blended before the text so that the text lies on top. Both use the same mask
    // cell, the shadow one pixel right and down.
    FillIfChanged(kShadowFill, shadow);
    if (surfaces[kShadowFill])
        target->BlitMaskedOpacity(x + 1, y + 1, surfaces[kShadowFill], &fill, ts, g.sourceX, g.sourceY,
                                  float(shadowOpacity) * kOpacityScale);
    FillIfChanged(kTextFill, colour);
    if (surfaces[kTextFill])
        target->BlitMaskedOpacity(x, y, surfaces[kTextFill], &fill, ts, g.sourceX, g.sourceY,
                                  float(textOpacity) * kOpacityScale);
}

// One typewriter step: draws the pending instant glyphs and then one typed glyph. Returns 1 while
// glyphs remain, so the caller can repeat it after the wait, and 0 once the text is finished or
// the window is hidden.
int32_t MessageWindow::DrawNextGlyphs(DrawingSurface* target, int32_t entry, uint8_t refill) {
    if (!visible) return 0;
    MessageWindowHost& h = Host();
    if (!target) target = h.BackBuffer();
    // Mode and icon changes belong to the game screen's current message only: not to the
    // backlog, nor to a recomposition of the scene for another screen.
    const bool current = entry == 0 && !refill && h.GameScreenIsCurrent();
    // A negative entry stands for the one now shown. It does not count as current above, so it
    // changes no screen mode.
    const int32_t shown = entry < 0 ? shownEntry : entry;
    const SystemDataBlock& s = h.Settings();
    if (h.AntiAliasText() && refill) {
        const uint32_t text = s.backlogTextColour.ToColorRef(), shadow = s.backlogShadowColour.ToColorRef();
        if (surfaces[kTextFill]) surfaces[kTextFill]->FillRect(text, nullptr);
        if (surfaces[kShadowFill]) surfaces[kShadowFill]->FillRect(shadow, nullptr);
        textFillColour = text;
        shadowFillColour = shadow;
    }
    const int32_t count = int32_t(glyphs.size());
    if (cursor < 0 || cursor >= count) {
        cursor = -1;
        return 0;
    }
    const MessageGlyph* last = nullptr;
    // A name of three instant glyphs appears in a single call together with the first typed glyph.
    // If the whole text is instant, the cursor ends at -1 and the typed step is passed over.
    while (cursor >= 0 && glyphs[cursor].instant) {
        last = &glyphs[cursor];
        DrawGlyph(target, *last, shown, refill);
        cursor = cursor + 1 < count ? cursor + 1 : -1;
    }
    auto iconAt = [&](const MessageGlyph& g) {
        // The icon goes at the glyph's right edge, measured up from its foot: top 400, destY 50
        // and height 24 give y 451.
        h.SetWaitIconPos(textRect.left + g.destX + g.width, textRect.top + g.destY + g.height - 23);
    };
    if (cursor >= 0) {
        last = &glyphs[cursor];
        DrawGlyph(target, *last, shown, refill);
        h.SetGameLineWait(last->glyphWait);
        if (current && last->kind == kGlyphKindKeyWait) {
            h.SetCurrentScreenMode(12);
            // Auto and skip go on through the mark: an icon shown here would stay drawn
            // over the text that follows.
            if (h.CurrentScreenMode() == 12) {
                iconAt(*last);
                h.RestartWaitIcon();
            }
        }
        // The cursor moves on after a key-wait glyph too, so typing resumes with the one behind
        // it.
        if (cursor + 1 < count) {
            ++cursor;
            return 1;
        }
    }
    // Reached when the last glyph has been drawn, typed or instant. A key-wait mark on that glyph
    // has already asked for mode 12, and mode 13 now follows it.
    if (current && last) {
        h.SetCurrentScreenMode(13);
        iconAt(*last);
        h.ShowWaitIcon(h.BackBuffer());
    }
    // The next call then returns 0 near the top, without asking for the mode or showing the icon
    // again.
    cursor = -1;
    return 0;
}
