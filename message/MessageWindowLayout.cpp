// The message window's own text layout: "@" codes, 600-pixel lines, hanging
// punctuation and single-byte word wrap, giving the run list and the glyph list.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message/MessageWindow.h"
#include "message/MessageWindowHost.h"
#include "platform/Sjis.h"
#include "script/LocalFlags.h"
#include "script/SaveRecord.h"
#include "script/StringFlags.h"

namespace {

bool IsLead(char c) { return platform::IsSjisLeadByte(static_cast<uint8_t>(c)); }

// Closing marks that may hang past the end of a full line, in the order they are tested.
constexpr uint16_t kHangingMarks[] = {0x8176, 0x8142, 0x816A, 0x82C1, 0x8362, 0x82E1, 0x8383, 0x82E3,
                                      0x8385, 0x8178, 0x8140, 0x8148, 0x8149, 0x81F4, 0x8141};

// Compares the whole two-byte code, so single-byte punctuation does not match and gets no hanging.
bool IsHangingMark(uint32_t code) {
    return std::find(std::begin(kHangingMarks), std::end(kHangingMarks), code) != std::end(kHangingMarks);
}

// References inserted into one layout; a flag text that names itself stops here.
constexpr int kMaxInsertions = 64;

// n characters at text[at] as a decimal number; a character that is not a digit counts 0
// and the text's end ends the number. *used receives the characters read.
int32_t FixedDigits(const std::string& text, size_t at, size_t n, size_t* used) {
    int32_t v = 0;
    size_t k = 0;
    for (; k < n && at + k < text.size(); ++k) {
        const char c = text[at + k];
        // A bad character still takes up its decimal place: "1x3" gives 103, not 13.
        v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    }
    *used = k;
    return v;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Six hex digits RRGGBB at text[at] as a COLORREF.
uint32_t HexColour(const std::string& text, size_t at, size_t* used) {
    // Digits missing at the end of the text stay 0, so "12" alone gives red 0x12 with green and
    // blue 0.
    uint32_t d[6] = {};
    size_t k = 0;
    for (; k < 6 && at + k < text.size(); ++k) d[k] = uint32_t(HexDigit(text[at + k]));
    *used = k;
    const uint32_t r = d[0] << 4 | d[1], g = d[2] << 4 | d[3], b = d[4] << 4 | d[5];
    // A COLORREF keeps red in the low byte: "FF8000" becomes 0x0080FF.
    return r | g << 8 | b << 16;
}

} // namespace

// Gives the distance from this character to the next. DrawGlyphString uses the same rule for its
// advance; if the two differed, the cells recorded by AddGlyph would drift away from the glyphs
// drawn in the text surface. The buffer size stays 0 when anti-aliasing is off.
int32_t MessageWindow::MeasureChar(platform::FontHandle font, uint32_t code, platform::AbcWidths* abc,
                                   uint32_t* bufferSize, int32_t singleByte) {
    *abc = platform::AbcWidths();
    *bufferSize = 0;
    platform::GetCharAbcWidths(font, code, abc);
    int32_t w = abc->a + int32_t(abc->b) + abc->c;
    if (Host().AntiAliasText()) {
        platform::GlyphMetrics gm;
        *bufferSize = platform::GetGlyphOutlineGray8(font, code, &gm, nullptr, 0);
        // The grey mask can be wider than the font's own black width. With a 1, b 10, c 1 and a
        // mask 12 wide, the width is 14 instead of 12, so the next glyph does not cut into this
        // one.
        if (gm.blackBoxX > abc->b) w = abc->a + abc->c + int32_t(gm.blackBoxX);
    }
    return w;
}

// Stores the text gathered so far with the style and row in force now. It therefore has to run
// before a code changes the colour, font, size or surfaceY, or the earlier text would take on the
// new values.
void MessageWindow::CloseRun(std::string& open) {
    // An empty run draws nothing, so none is kept.
    if (!open.empty()) {
        MessageTextRun r;
        r.x = runStartX;
        r.y = surfaceY;
        r.textColour = currentTextColour;
        r.shadowColour = currentShadowColour;
        std::memcpy(r.text, open.data(), std::min(open.size(), sizeof(r.text) - 1));
        BuildRunFont(&r.font);
        r.bold = bold;
        runs.push_back(r);
    }
    // The next run starts where this one ended, which lets several styles share one line.
    runStartX = lineX;
    open.clear();
}

// Shifts a resized glyph so that it sits near the foot of a default-size line. With default 24,
// size 16 moves down by 8, while size 30 moves up by 6 and back down by 30 / 10, so 3 up in total.
int32_t MessageWindow::GlyphDestY() const {
    if (sizeChanged && currentSize != defaultSize) {
        if (currentSize > defaultSize) return displayY - (currentSize - defaultSize) + currentSize / 10;
        return displayY + (defaultSize - currentSize);
    }
    return displayY;
}

// Records where the glyph lies in the text surface and where it goes in the window. The indent is
// added to the destination alone, since runs are rendered from x 0. It reads lineX as the left
// edge, so it must be called before lineX advances.
void MessageWindow::AddGlyph(uint32_t code, int32_t width, int32_t destY) {
    MessageGlyph g;
    g.sourceX = lineX;
    g.sourceY = surfaceY;
    g.width = width;
    g.height = currentSize;
    g.destX = lineX + indent;
    g.destY = destY;
    g.instant = namePart;
    g.textColour = currentTextColour;
    g.shadowColour = currentShadowColour;
    g.glyphWait = glyphWait;
    g.kind = nextGlyphKind;
    // The key-wait mark is used up by one glyph; those after it are normal again.
    nextGlyphKind = kGlyphKindNormal;
    glyphs.push_back(g);
}

// Walks the text once and fills runs for rendering and glyphs for typing. Both lists are emptied
// first, but surfaceY, displayY, indent and the current style are taken as they stand, so the
// caller must have set them beforehand.
void MessageWindow::LayoutText(const char* source, int32_t nameFlag) {
    std::string t = source ? source : "";
    t.resize(strnlen(t.c_str(), t.size()));
    const size_t limit = kWorkBufferSize - 1;
    if (t.size() > limit) t.resize(limit);
    runs.clear();
    glyphs.clear();
    cursor = -1;
    // A font that is already selected is used and left in place; one selected here is released at
    // the end.
    const bool ownFont = measureFont == nullptr;
    if (ownFont) SelectTextFont(textFont);

    auto measure = [&](uint32_t code, bool single) {
        platform::AbcWidths abc;
        uint32_t size = 0;
        return MeasureChar(measureFont, code, &abc, &size, single ? 1 : 0);
    };
    // 0x8175 is the opening corner bracket. With nameFlag 1, wrapped lines are indented by its
    // width, so they line up with the text after the bracket.
    auto continuationIndent = [&]() { return nameFlag == 1 ? measure(0x8175, false) : 0; };
    auto rebuildFont = [&]() {
        platform::LogFont f;
        BuildRunFont(&f);
        ChangeTextFont(f);
    };

    std::string open;
    size_t p = 0;
    int insertions = 0;
    auto emit = [&](size_t n, int32_t destY) {
        const uint32_t code = n == 2 ? SjisCharCode(&t[p]) : uint8_t(t[p]);
        // Closes the run early so its text fits the fixed field with a terminator. At 118 bytes a
        // double-byte character would make 120, so it opens a new run whole instead of being
        // split.
        if (open.size() + n > 119) CloseRun(open);
        open.append(&t[p], n);
        const int32_t w = measure(code, n == 1);
        AddGlyph(code, w, destY);
        lineX += w;
        p += n;
    };
    // Replaces the reference t[p, p + length) with its value, cut to fit the buffer.
    auto insert = [&](size_t length, const std::string& value) {
        // Past the limit the reference is replaced by nothing. It still leaves the text, so a flag
        // that names itself cannot keep the loop going.
        std::string v = insertions++ < kMaxInsertions ? value : std::string();
        // The reference's own bytes count as free: a text 10 bytes below the limit with a 5-byte
        // reference has room for 15.
        const size_t room = limit - (t.size() - length);
        if (v.size() > room) {
            size_t k = 0;
            while (k < room) {
                // Steps by whole characters, so the cut does not leave half of a double-byte one.
                const size_t step = IsLead(v[k]) && k + 1 < v.size() ? 2 : 1;
                if (k + step > room) break;
                k += step;
            }
            v.resize(k);
        }
        // p stays where it is, so the inserted value is scanned next and any "@" codes in it take
        // effect.
        t.replace(p, length, v);
    };

    enum class LineEnd { Text, Full, Next };
    for (;;) {
        runStartX = 0;
        lineX = 0;
        open.clear();
        LineEnd end = LineEnd::Text;
        for (;;) {
            if (p >= t.size()) { end = LineEnd::Text; break; }
            // Tests the left edge of the next character, not its right. A 24-pixel character
            // starting at 590 is still placed and reaches 614; the line is full after it.
            if (indent + lineX >= kLineWidth) { end = LineEnd::Full; break; }
            const char c = t[p];
            if (IsLead(c)) {
                if (p + 1 >= t.size()) {  // a lone lead byte ends the text
                    t.resize(p);
                    continue;
                }
                emit(2, GlyphDestY());
                continue;
            }
            if (c == '@') {
                const char k = p + 1 < t.size() ? t[p + 1] : 0;
                const char k2 = p + 2 < t.size() ? t[p + 2] : 0;
                size_t used = 0;
                bool lineDone = false;
                switch (k) {
                // The line codes differ in how far displayY moves: at size 24, "@n" gives 25, "@m"
                // 24, "@h" 12 and "@p" 8. surfaceY moves by the full size in each, so rows stay
                // apart in the text surface even when they overlap on screen.
                case 'n':
                    CloseRun(open);
                    surfaceY += currentSize;
                    displayY += currentSize + 1;
                    indent = continuationIndent();
                    p += 2;
                    lineDone = true;
                    break;
                case 'm':
                    CloseRun(open);
                    // "@ms0050" sets a glyph wait of 50 and stays on the line. A plain "@m" ends
                    // the line and also ends the name part, so the glyphs that follow are typed
                    // instead of appearing at once.
                    if (k2 == 's') {
                        glyphWait = FixedDigits(t, p + 3, 4, &used);
                        p += 3 + used;
                    } else {
                        surfaceY += currentSize;
                        displayY += currentSize;
                        namePart = 0;
                        p += 2;
                        lineDone = true;
                    }
                    break;
                case 'h':
                    CloseRun(open);
                    surfaceY += currentSize;
                    displayY += currentSize / 2;
                    p += 2;
                    lineDone = true;
                    break;
                case 'p':
                    CloseRun(open);
                    surfaceY += currentSize;
                    displayY += int32_t(float(currentSize) * 0.33333334f);
                    p += 2;
                    lineDone = true;
                    break;
                case 'k':
                    if (k2 == 'w') {
                        CloseRun(open);
                        nextGlyphKind = kGlyphKindKeyWait;
                        p += 3;
                    } else {
                        p += 1;
                    }
                    break;
                case 'l': {
                    CloseRun(open);
                    const int32_t v = FixedDigits(t, p + 2, 2, &used);
                    // A face number out of range keeps the present face, but the code and its
                    // digits are still consumed.
                    if (v >= 0 && v < faceCount) faceIndex = v;
                    p += 2 + used;
                    rebuildFont();
                    break;
                }
                case 'b':
                    CloseRun(open);
                    bold = 1;
                    p += 2;
                    rebuildFont();
                    break;
                case 'i':
                    CloseRun(open);
                    italic = 1;
                    p += 2;
                    break;
                case 'c':
                    CloseRun(open);
                    if (k2 == 'c' || k2 == 's') {
                        const uint32_t colour = HexColour(t, p + 3, &used);
                        (k2 == 'c' ? currentTextColour : currentShadowColour) = colour;
                        p += 3 + used;
                    } else {
                        p += 1;
                    }
                    break;
                case 'w':
                    if (k2 == 'h') {
                        // Later glyphs move to a lower row of the text surface but stay on the
                        // same display line, where GlyphDestY corrects their height. The run must
                        // be closed first, because it is stored with the old size and row.
                        CloseRun(open);
                        currentSize = FixedDigits(t, p + 3, 2, &used);
                        surfaceY += currentSize;
                        sizeChanged = 1;
                        p += 3 + used;
                        rebuildFont();
                    } else {
                        p += 1;
                    }
                    break;
                case 's':
                case 'f':
                case 'g': {
                    CloseRun(open);
                    // Three digits give 0 to 999, so only the upper bound needs a check. With no
                    // record or an index too high the value stays empty and the reference vanishes
                    // from the text.
                    const int32_t v = FixedDigits(t, p + 2, 3, &used);
                    std::string value;
                    SaveRecord* record = Host().CurrentRecord();
                    if (k == 's' && record && v < kStringFlagCount)
                        value.assign(record->stringFlags[v], strnlen(record->stringFlags[v], kStringFlagSize));
                    else if (k == 'f' && record && v < kLocalFlagCount)
                        value = std::to_string(record->localFlags[v]);
                    else if (k == 'g' && v < kGlobalFlagCount)
                        value = std::to_string(Host().GlobalFlag(v));
                    insert(2 + used, value);
                    break;
                }
                case 'r':
                    CloseRun(open);
                    // Uses the old size, so it must come before the reset to the default size. The
                    // display line does not change.
                    surfaceY += currentSize;
                    currentTextColour = baseTextColour;
                    currentShadowColour = baseShadowColour;
                    currentSize = defaultSize;
                    bold = 0;
                    italic = 0;
                    glyphWait = 0;
                    sizeChanged = 0;
                    faceIndex = 0;
                    nextGlyphKind = kGlyphKindNormal;
                    p += 2;
                    rebuildFont();
                    break;
                default:
                    p += 1;  // the "@" is dropped, what follows is laid out as text
                    break;
                }
                if (lineDone) { end = LineEnd::Next; break; }
                continue;
            }
            // A single-byte word: up to a space, an "@", a double-byte character or the end.
            size_t q = p;
            // The word is measured whole before any of it is placed, without its trailing space.
            int32_t wordWidth = 0;
            while (q < t.size() && t[q] != ' ' && t[q] != '@' && !IsLead(t[q]))
                wordWidth += measure(uint8_t(t[q++]), true);
            // At 560 a word 60 wide would end at 620, so it moves down. p is left at its start and
            // the next line lays it out.
            if (indent + lineX + wordWidth > kLineWidth) {
                // At the start of a line wrapping would gain nothing and repeat forever, so such a
                // word is split instead. At least one character is placed even if it does not fit.
                if (lineX > 0) {
                    CloseRun(open);
                    surfaceY += currentSize;
                    displayY += currentSize;
                    indent = continuationIndent();
                    end = LineEnd::Next;
                    break;
                }
                // A word wider than a whole line is broken after the last character that fits.
                do emit(1, GlyphDestY());
                while (p < q && indent + lineX + measure(uint8_t(t[p]), true) <= kLineWidth);
                continue;
            }
            while (p < q) emit(1, GlyphDestY());
            // The space is placed without a width check, so it may pass the edge but does not
            // start the next line.
            if (p < t.size() && t[p] == ' ') emit(1, GlyphDestY());
        }
        if (end == LineEnd::Text) {
            CloseRun(open);
            surfaceY += currentSize;
            displayY += currentSize;
            break;
        }
        if (end == LineEnd::Full) {
            // Up to two closing marks stay on the full line, so a full stop followed by a closing
            // bracket does not open the next one. A third mark wraps.
            for (int k = 0; k < 2; ++k) {
                if (p + 1 < t.size() && IsLead(t[p]) && IsHangingMark(SjisCharCode(&t[p])))
                    emit(2, displayY);
                else
                    break;
            }
            CloseRun(open);
            surfaceY += currentSize;
            displayY += currentSize + 2;
            indent = continuationIndent();
        }
    }
    if (ownFont) ReleaseTextFont();
}
