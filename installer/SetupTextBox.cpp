/*
 * Typesets marked-up Shift-JIS text in a fixed rectangle of a surface. DrawMarkup restores the
 * background and then runs three nested loops: lines, segments of one style, and characters or
 * codes. Layout holds the read position and decodes operands, while NextPrintable looks ahead
 * without moving it, so that a line can break before the character that would not fit. Text
 * gathers in a segment and is drawn when a code changes the style or ends the line, so the
 * surface's font must be set before the segment is drawn.
 */
#include "installer/SetupTextBox.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "installer/SetupImageBuffer.h"
#include "installer/SetupSurface.h"

namespace {

// Closing marks that may stand one character beyond the right edge.
constexpr std::array<std::string_view, 13> kHanging = {
    ".", ",", "\"", ")",
    "\x81\x42",  // 。
    "\x81\x41",  // 、
    "\x81\x76",  // 」
    "\x81\x6A",  // ）
    "\x81\x78",  // 』
    "\x81\x68",  // ”
    "\x81\x74",  // 》
    "\x81\x84",  // ＞
    "\x81\x63",  // …
};

// Bytes 0xA0 to 0xDF are excluded because half-width katakana take a single byte there.
bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// Operand kinds of the codes, by lower-case letter.
enum class Operand { None, Number, Colour, Unknown };
Operand OperandOf(char c) {
    switch (c) {
    case '@': case '!': case 'b': case 'e': case 'i': case 'm': case 'n': case 'r': return Operand::None;
    case 'a': case 'd': case 'h': case 'k': case 'l': case 's': case 't': case 'w': case 'x': case 'y': return Operand::Number;
    case 'c': return Operand::Colour;
    default: return Operand::Unknown;
    }
}

// Sizes stay within what a font can be asked for.
int64_t Size(int64_t v) { return v < -4096 ? -4096 : (v > 4096 ? 4096 : v); }
int32_t Clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : int32_t(v)); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

class Layout {
public:
    Layout(SetupSurface& s, std::string_view text) : s_(s), t_(text) {
        // The text ends at a NUL as well.
        const std::size_t nul = t_.find('\0');
        if (nul != std::string_view::npos) t_ = t_.substr(0, nul);
    }

    SetupSurface& s_;
    std::string_view t_;
    std::size_t pos = 0;

    bool AtEnd() const { return pos >= t_.size(); }
    uint8_t At(std::size_t i) const { return uint8_t(t_[i]); }
    std::size_t CharBytes(std::size_t i) const { return IsLead(At(i)) && i + 1 < t_.size() ? 2 : 1; }

    // Bytes of the character that the text shows next, looking past codes that neither
    // print nor end the line; 0 when the line or text ends before one.
    std::size_t NextPrintable(std::size_t i, bool* direct) const {
        *direct = true;
        // Must agree with the parsing in DrawMarkup: the steps of 5 and 8 are '@' and a letter
        // plus three or six operand characters.
        while (i < t_.size()) {
            if (At(i) != '@' || i + 1 >= t_.size()) return CharBytes(i);
            const char code = Lower(t_[i + 1]);
            switch (OperandOf(code)) {
            case Operand::Unknown: return 1;
            case Operand::None:
                if (code == '@') return 1;
                // Codes that end the line need no room. Reporting 0 stops append from breaking a
                // full line just before @n, which would leave a blank line.
                if (code == 'm' || code == 'n' || code == 'r') return 0;
                i += 2;
                break;
            case Operand::Number:
                if (code == 'a') return 0;
                i += 5;
                break;
            case Operand::Colour: i += 8; break;
            }
            *direct = false;
        }
        return 0;
    }

    // Three characters, each its code less 48; false when the text ends inside them.
    bool Number(int32_t* out) {
        // Nothing is consumed on failure. Characters that are not digits are taken as they come,
        // but three bytes cannot leave the range -5328 to 22977.
        if (pos + 3 > t_.size()) return false;
        *out = (At(pos) - 48) * 100 + (At(pos + 1) - 48) * 10 + (At(pos + 2) - 48);
        pos += 3;
        return true;
    }
    bool Colour(uint32_t* out) {
        if (pos + 6 > t_.size()) return false;
        uint32_t v[6];
        for (int i = 0; i < 6; ++i) v[i] = uint32_t(HexDigit(t_[pos + i]));
        pos += 6;
        // Red goes into the lowest byte: "FF8000" gives 0x0080FF. Characters that are no hex digit
        // count as 0.
        const uint32_t r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
        *out = r | g << 8 | b << 16;
        return true;
    }
};

}  // namespace

bool SetupTextBox::IsHanging(std::string_view character) {
    for (std::string_view h : kHanging)
        if (h == character) return true;
    return false;
}

SetupTextBox::SetupTextBox(SetupSurface& surface, const SetupImageBuffer& background, int32_t x, int32_t y,
                           int32_t width, int32_t height)
    : surface_(surface), background_(background), x_(x), y_(y), width_(width), height_(height) {}

int SetupTextBox::DrawMarkup(std::string_view text) {
    SetupSurface& s = surface_;
    Layout L(s, text);
    // A hanging mark is drawn right of the box, so the area restored and shown is widened by one
    // default character.
    const int32_t hangExtra = hanging_ ? defaultWidth : 0;
    background_.CopyToSurface(s, x_, y_, width_ + 4 + hangExtra, height_, x_, y_);

    // 64-bit pen and sizes: operands are not checked, so long texts could go far.
    int64_t W = defaultWidth, H = defaultHeight;
    uint32_t colour = defaultColour;
    int bold = 1, italic = 0;
    int64_t Y = y_, M = firstMargin;
    bool noLimit = false;
    int64_t pendingTab = -1;
    const int64_t right = int64_t(x_) + width_;
    bool ended = false;
    int result = 1;

    while (true) {
        // Style, margin and noLimit carry over from line to line; the pen, line height and extra
        // gap start afresh.
        int64_t X = x_ + M;
        // The line height is settled while the line is empty. Later size codes leave it alone, and
        // draw sets smaller text to the bottom: LH 20 and SH 16 start 4 below Y.
        int64_t LH = H;
        bool empty = true;
        int64_t extra = 0;
        bool lineEnds = false;
        while (!lineEnds) {
            // A new segment.
            if (pendingTab >= 0) {
                X = pendingTab;
                pendingTab = -1;
            }
            s.SetTextColour(colour);
            s.SetFontSize(int32_t(W), int32_t(H));
            s.SetItalic(italic);
            const int segBold = bold;
            const int64_t SH = H;
            std::string seg;
            int64_t segW = 0;
            int64_t down = 0;
            auto draw = [&] {
                if (!seg.empty()) {
                    int64_t top = Y + LH - SH;
                    // Text below 16 is raised a little more: SH 10 in a line of 20 gives Y + 10 -
                    // 1 - 1, that is Y + 8.
                    if (SH < 16 && SH != LH) top = Y + LH - SH - int64_t(double(16 - SH) * 0.17) - 1;
                    s.DrawText(Clamp32(X), Clamp32(top), seg, segBold);
                    X += segW;
                }
                Y += down;
            };
            // Adds the character first and tests the next one afterwards, so even a box that is
            // too narrow makes progress. L.pos must already be past the added character. True
            // means the line is full.
            auto append = [&](std::size_t at, std::size_t n) {
                seg.append(L.t_.substr(at, n));
                segW += int64_t(n) * W;
                empty = false;
                // Would the next character end beyond the right edge?
                bool direct = false;
                const std::size_t next = L.NextPrintable(L.pos, &direct);
                if (next == 0 || noLimit) return false;
                // With W 10 and 30 units left, the third byte fills the line and a further byte
                // would need 40, so it breaks.
                if (X + segW + int64_t(next) * W <= right) return false;
                // A mark after a code does not hang, because it would be drawn in this segment's
                // style before that code was read.
                if (hanging_ && W <= defaultWidth && direct && IsHanging(L.t_.substr(L.pos, next))) {
                    seg.append(L.t_.substr(L.pos, next));
                    L.pos += next;
                }
                return true;
            };
            bool segmentEnds = false;
            while (!segmentEnds) {
                if (L.AtEnd()) {
                    draw();
                    ended = true;
                    lineEnds = segmentEnds = true;
                    break;
                }
                const std::size_t at = L.pos;
                if (L.At(at) == '@' && at + 1 < L.t_.size() && OperandOf(Lower(L.t_[at + 1])) != Operand::Unknown) {
                    const char code = Lower(L.t_[at + 1]);
                    L.pos += 2;
                    int32_t n = 0;
                    uint32_t c = 0;
                    const Operand kind = OperandOf(code);
                    if ((kind == Operand::Number && !L.Number(&n)) || (kind == Operand::Colour && !L.Colour(&c))) {
                        // An operand cut short by the end of the text ends it.
                        L.pos = L.t_.size();
                        continue;
                    }
                    switch (code) {
                    case '@':
                        if (append(at, 1)) {
                            draw();
                            lineEnds = segmentEnds = true;
                        }
                        continue;
                    case '!': continue;
                    case 'l': M = n; continue;
                    case 'a': extra = n; draw(); lineEnds = true; break;
                    case 'b': draw(); bold = 1; break;
                    case 'c': draw(); colour = c; break;
                    // Set before draw, which lowers Y only after drawing, so the shift affects
                    // what follows.
                    case 'd': down = n; draw(); break;
                    case 'e': draw(); bold = italic = 0; break;
                    case 'h':
                        draw();
                        H = n;
                        if (empty) LH = H;
                        break;
                    case 'i': draw(); italic = 1; break;
                    case 'k':
                        draw();
                        // Percent of the current size: 10 by 20 with @k150 becomes 15 by 30, and
                        // repeated codes multiply.
                        W = Size(W * n / 100);
                        H = Size(H * n / 100);
                        if (empty) LH = H;
                        break;
                    // Only this segment is centred, in the room from X to the right edge: X 0,
                    // width 40, right 100 gives X 30.
                    case 'm': X += (right - X - segW) / 2; draw(); lineEnds = true; break;
                    case 'n': draw(); lineEnds = true; break;
                    case 'r': X = right - segW; draw(); lineEnds = true; break;
                    case 's':
                        draw();
                        H = n;
                        W = n / 2;
                        if (empty) LH = H;
                        break;
                    case 't':
                        draw();
                        pendingTab = x_ + n;
                        if (X - x_ > width_) noLimit = true;
                        break;
                    case 'w': draw(); W = n / 2; break;
                    // n is a surface coordinate, without x_ added. It is set before draw, so text
                    // already gathered in the segment moves too. noLimit stays on for the rest of
                    // the call, which turns off both wrapping and the height check.
                    case 'x': X = n; noLimit = true; draw(); break;
                    case 'y': Y = n; noLimit = true; draw(); break;
                    default: break;
                    }
                    segmentEnds = true;
                    continue;
                }
                const std::size_t n = L.CharBytes(at);
                L.pos += n;
                if (append(at, n)) {
                    draw();
                    lineEnds = segmentEnds = true;
                }
            }
        }
        Y += LH + lineGap + extra;
        if (ended) break;
        // Checked after a line is set, so the first one is drawn in a box of any height. Height
        // 60, H 20 and gap 5 hold two lines: a third would reach 70.
        if (Y + H > int64_t(y_) + height_ && !noLimit) {
            if (!L.AtEnd()) result = 0;
            break;
        }
    }
    s.ShowRegion(x_, y_, width_ + 3 + hangExtra, height_);
    // Italic is surface state and could otherwise slant whatever is drawn next.
    s.SetItalic(0);
    return result;
}
