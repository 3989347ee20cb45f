/*
 * Typesets Shift-JIS text with inline commands as a series of runs, each in one style. SetText
 * substitutes the variables, BuildLine executes the commands at the read position and collects the
 * characters that fit, and DrawLine, or TypeNextChar one character at a time, puts them on the
 * surface and moves the pen. These stages share the read position, the working style and the
 * pending-newline flag. Rewind copies the base style into the working style, so Print and
 * StartTyping begin afresh while a bare Typeset carries on. Attach has to come first for anything
 * to be drawn.
 */
#include "engine/TextTypesetter.h"

#include <algorithm>
#include <cstring>

#include "engine/DrawingSurface.h"
#include "engine/Presenter.h"
#include "platform/Sjis.h"

namespace {

// "、。！？）」"
constexpr char kDefaultKinsoku[] = "\x81\x41\x81\x42\x81\x49\x81\x48\x81\x6A\x81\x76";

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAlnum(uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A character that is no hex digit counts as 0, so a malformed colour still yields a value.
uint32_t HexValue(uint8_t c) {
    if (IsDigit(c)) return c - '0';
    c = Upper(c);
    return c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10) : 0;
}
bool IsLead(uint8_t c) { return platform::IsSjisLeadByte(c); }

} // namespace

TextTypesetter::TextTypesetter()
    : m_kinsoku(kDefaultKinsoku), m_line(String::StringWithCapacity(300)) {
    // There is no surface yet, so the right margin comes out as 0; Attach resets the base style
    // once the width is known.
    GetDefaultStyle(&m_baseStyle);
    m_style = m_baseStyle;
}

TextTypesetter::~TextTypesetter() { Release(); }

// The 0 outside the text lets callers look ahead, as ExecCommand does by three bytes, and ends
// their loops without separate bounds checks.
uint8_t TextTypesetter::At(int32_t i) const {
    if (i < 0 || i >= m_text.GetLength()) return 0;
    return static_cast<uint8_t>(m_text.c_str()[i]);
}

// Commands of a fixed size never move the read position past the terminator.
void TextTypesetter::Skip(int32_t n) { m_readPos = std::min(m_readPos + n, m_text.GetLength()); }

int32_t TextTypesetter::SurfaceWidth() const { return m_surface ? m_surface->GetWidth() : 0; }

// Hanging keeps two character widths, one double-byte character, free before the right margin: a
// margin of 640 and a width of 10 give a limit of 620. BuildLine may place one kinsoku character
// in that gap.
int32_t TextTypesetter::Limit() const {
    return m_style.rightMargin - ((m_flags & kFlagHanging) ? 2 * CharWidth() : 0);
}

bool TextTypesetter::IsKinsoku(uint8_t lead, uint8_t trail) const {
    // Steps by whole pairs, so the trail byte of one entry and the lead byte of the next cannot
    // match together.
    for (size_t i = 0; i + 1 < m_kinsoku.size(); i += 2)
        if (static_cast<uint8_t>(m_kinsoku[i]) == lead && static_cast<uint8_t>(m_kinsoku[i + 1]) == trail) return true;
    return false;
}

const std::string* TextTypesetter::GetVariable(int32_t n) const {
    if (n < 0 || n >= kVariableCount || !m_variables[n]) return nullptr;
    return &*m_variables[n];
}

// One left-to-right pass: each reference with a value is replaced by that value, expanded
// in turn; a variable is never expanded inside its own expansion, and expansion stops
// growing the text at kMaxExpandedLength. References that stay are dropped when typeset.
void TextTypesetter::AppendExpanded(std::string& out, const char* text, size_t length, bool* active,
                                    int32_t depth) const {
    size_t i = 0;
    while (i < length) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '@' && i + 3 < length && (text[i + 1] == 'z' || text[i + 1] == 'Z') &&
            IsDigit(static_cast<uint8_t>(text[i + 2])) && IsDigit(static_cast<uint8_t>(text[i + 3]))) {
            // Two digits give 0 to 99, which fits m_variables and active without a further range
            // check.
            const int32_t n = (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
            if (m_variables[n] && !active[n] && depth < kVariableCount &&
                out.size() + m_variables[n]->size() <= size_t(kMaxExpandedLength)) {
                // The flag covers only the current chain of expansion. If variable 1 holds "@Z02"
                // and variable 2 holds "@Z01", the inner "@Z01" is kept as it stands, yet
                // "@Z01@Z01" in the text expands both times.
                active[n] = true;
                AppendExpanded(out, m_variables[n]->data(), m_variables[n]->size(), active, depth + 1);
                active[n] = false;
            } else {
                out.append(text + i, 4);
            }
            i += 4;
            continue;
        }
        // A Shift-JIS trail byte can be 0x40, the code of "@", so a double-byte character is
        // copied whole and its second byte is not tested as the start of a reference.
        const size_t n = IsLead(c) && i + 1 < length ? 2 : 1;
        out.append(text + i, n);
        i += n;
    }
}

// Uses the values held at this moment: a variable defined by "@ZS" inside this text is stored only
// when ExecCommand reaches it, so it serves later texts. The read position is left alone.
EngineError TextTypesetter::SetText(const char* text) {
    if (!text) return kEngineErrorNullPointer;
    std::string out;
    bool active[kVariableCount] = {};
    AppendExpanded(out, text, std::strlen(text), active, 0);
    m_text.Assign(out.c_str());
    return kEngineOk;
}

// Takes a fixed number of bytes, and a non-digit counts as 0: "045" gives 45 and "1x5" gives 105.
// At the end of the text the position stays and zeros fill up, so "12" read with a count of 3
// gives 120.
int32_t TextTypesetter::ReadNumber(int32_t count) {
    uint32_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t c = At(m_readPos);
        value = value * 10u + (IsDigit(c) ? uint32_t(c - '0') : 0u);
        if (c) ++m_readPos;
    }
    return static_cast<int32_t>(value);
}

// Reads six hex digits in the order red, green, blue and packs them as a COLORREF with red in the
// low byte: "FF8000" becomes 0x0080FF.
uint32_t TextTypesetter::ReadColour() {
    uint32_t v[6];
    for (uint32_t& d : v) {
        const uint8_t c = At(m_readPos);
        d = HexValue(c);
        if (c) ++m_readPos;
    }
    const uint32_t r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
    return r | (g << 8) | (b << 16);
}

// Each command moves the read position on by at least one byte, which is what ends the command
// loop in BuildLine. Letters match in either case. Style changes go to the working style only, so
// "@R" or Rewind can restore the base.
EngineError TextTypesetter::ExecCommand() {
    if (At(m_readPos) != '@') return kEngineErrorNotSupported;
    const uint8_t c1 = Upper(At(m_readPos + 1)), c2 = Upper(At(m_readPos + 2));
    FontDescriptor& f = m_style.font;
    switch (c1) {
    case 'A': {
        uint8_t* attribute = nullptr;
        switch (c2) {
        case 'B': attribute = &f.doubleDraw; break;
        case 'I': attribute = &f.font.italic; break;
        case 'S': attribute = &f.shadow; break;
        case 'U': attribute = &f.font.underline; break;
        case 'E':
            f.doubleDraw = f.font.italic = f.shadow = f.font.underline = 0;
            Skip(3);
            return kEngineOk;
        default: Skip(1); return kEngineOk;
        }
        // A following E switches the attribute off: "@AB" turns doubleDraw on, "@ABE" turns it
        // off.
        if (Upper(At(m_readPos + 3)) == 'E') {
            *attribute = 0;
            Skip(4);
        } else {
            *attribute = 1;
            Skip(3);
        }
        return kEngineOk;
    }
    case 'C':
        if (c2 == 'S') {
            Skip(3);
            f.shadowColour = ReadColour();
        } else {
            Skip(2);
            f.textColour = ReadColour();
        }
        return kEngineOk;
    case 'L':
        if (c2 != 'C' && c2 != 'D' && c2 != 'H') break;
        Skip(3);
        {
            const int32_t n = ReadNumber(3);
            // Columns count from the surface's left edge, not from the left margin: 5 at a width
            // of 10 puts the pen at 50.
            if (c2 == 'C') m_style.penX = static_cast<int16_t>(n * CharWidth());
            else if (c2 == 'D') m_style.lineGap = static_cast<int16_t>(n);
            else m_style.lineHeight = static_cast<int16_t>(n);
        }
        return kEngineOk;
    case 'M':
        if (c2 == 'E') {
            Skip(3);
            m_style.leftMargin = 0;
            m_style.rightMargin = static_cast<int16_t>(SurfaceWidth());
            return kEngineOk;
        }
        if (c2 != 'L' && c2 != 'R') break;
        Skip(3);
        (c2 == 'L' ? m_style.leftMargin : m_style.rightMargin) = static_cast<int16_t>(ReadNumber(3));
        return kEngineOk;
    case 'N':
        switch (c2) {
        case 'A':
            Skip(3);
            m_extraGap = ReadNumber(3);
            break;
        case 'H':
            Skip(3);
            m_extraGap = CharHeight() / 2;
            break;
        case 'C':
        case 'M':
        case 'R': {
            // The aligned pen is overwritten by the new line that follows: as the
            // authored texts were seen, these commands only break the line.
            Skip(3);
            const int32_t span = m_text.GetLength() * CharWidth();
            if (c2 == 'C') m_style.penX = static_cast<int16_t>((m_style.rightMargin + m_style.penX) / 2 - span / 2);
            else if (c2 == 'M') m_style.penX = static_cast<int16_t>((m_style.rightMargin - CharWidth() + m_style.penX) / 2 - span / 2);
            else m_style.penX = static_cast<int16_t>(m_style.rightMargin - span);
            break;
        }
        default: Skip(2); break;
        }
        // The break itself waits for the next BuildLine; the current one sees the flag and
        // collects no characters.
        m_pendingNewLine = true;
        return kEngineOk;
    case 'P':
        Skip(3);
        if (c2 == 'D' || c2 == 'U' || c2 == 'R' || c2 == 'L') {
            const int32_t n = ReadNumber(3);
            if (c2 == 'D') m_style.penY = static_cast<int16_t>(m_style.penY + n);
            else if (c2 == 'U') m_style.penY = static_cast<int16_t>(m_style.penY - n);
            else if (c2 == 'R') m_style.penX = static_cast<int16_t>(m_style.penX + n);
            else m_style.penX = static_cast<int16_t>(m_style.penX - n);
        }
        return kEngineOk;
    case 'R': {
        Skip(2);
        // The pen is kept because the reset can come in the middle of a line.
        const int16_t x = m_style.penX, y = m_style.penY;
        m_style = m_baseStyle;
        m_style.penX = x;
        m_style.penY = y;
        return kEngineOk;
    }
    case 'S':
        if (c2 == 'H' || c2 == 'W') {
            Skip(3);
            (c2 == 'H' ? f.font.height : f.font.width) = ReadNumber(3);
        } else {
            Skip(2);
            const int32_t n = ReadNumber(3);
            // One number sets both sizes, the width being half the height: "@S024" gives 24 by 12.
            f.font.height = n;
            f.font.width = n / 2;
        }
        return kEngineOk;
    case 'Z':
        if (c2 == 'S') {
            Skip(3);
            const int32_t n = ReadNumber(2);
            const int32_t start = m_readPos;
            int32_t end = start;
            // Moves by whole characters so that a trail byte equal to "@" does not end the value.
            // Without a closing "@ZE" the value runs to the end of the text.
            while (At(end) && !(At(end) == '@' && Upper(At(end + 1)) == 'Z' && Upper(At(end + 2)) == 'E'))
                end += IsLead(At(end)) && At(end + 1) ? 2 : 1;
            m_variables[n] = std::string(m_text.c_str() + start, size_t(end - start));
            m_readPos = end;
            if (At(end)) Skip(3);
        } else {
            // Drops a reference that SetText left in place, digits included, or a stray "@ZE".
            Skip(c2 == 'E' ? 3 : 4);
        }
        return kEngineOk;
    default: break;
    }
    // "@" and a character the table does not know: the "@" alone is dropped.
    Skip(1);
    return kEngineOk;
}

// Answers once per word, at its first character: m_wordEnd remembers how far the word reaches, and
// positions before it return 0. A word must start with a letter or digit but may contain
// apostrophes and hyphens.
int32_t TextTypesetter::WordOverflows() {
    if (m_readPos < m_wordEnd) return 0;
    if (!IsAlnum(At(m_readPos))) return 0;
    int32_t end = m_readPos;
    while (IsAlnum(At(end)) || At(end) == '\'' || At(end) == '-') ++end;
    m_wordEnd = end;
    // Allows one extra pixel per character: with the pen at 0, 10 bytes on the line, a 5-letter
    // word and a width of 10, the span is 15 * 11 = 165, which overflows a limit of 165 or less.
    const int64_t span = int64_t(m_line.GetLength() + (end - m_readPos)) * (CharWidth() + 1) + m_style.penX;
    return span >= Limit() ? 1 : 0;
}

// Collects one run into m_line without moving the pen; whoever draws the run does that. A break
// left pending by the previous run is carried out first, then the commands at the read position,
// so the run is measured with the style it is drawn in.
void TextTypesetter::BuildLine() {
    if (!At(m_readPos)) return;
    m_line.Truncate(0);
    if (m_pendingNewLine) NewLine();
    while (At(m_readPos) == '@') ExecCommand();
    int64_t x = m_style.penX;
    const int32_t limit = Limit();
    const bool hanging = (m_flags & kFlagHanging) != 0;
    while (!m_pendingNewLine && At(m_readPos)) {
        // From the left margin or before it a new line gives no more room: what does not
        // fit there is placed anyway (an over-long word is broken at the limit), so the
        // text always moves on. Anywhere else it waits for the next line.
        const bool noRoomGained = x <= m_style.leftMargin;
        if ((m_flags & kFlagWordWrap) && WordOverflows() == 1 && !noRoomGained) {
            m_pendingNewLine = true;
            break;
        }
        const uint8_t lead = At(m_readPos);
        const int32_t n = IsLead(lead) && At(m_readPos + 1) ? 2 : 1;
        x += int64_t(n) * CharWidth();
        const char* p = m_text.c_str() + m_readPos;
        char ch[3] = {p[0], n == 2 ? p[1] : '\0', '\0'};
        // The comparison is strict: from 0 with a width of 10 and a limit of 100, nine single-byte
        // characters fit and the tenth does not.
        if (x < limit) {
            m_line.Append(ch);
            m_readPos += n;
        } else {
            m_pendingNewLine = true;
            // Setting the pending flag ends the loop, so at most one character is placed past the
            // limit per line.
            if ((hanging && n == 2 && IsKinsoku(lead, At(m_readPos + 1))) || noRoomGained) {
                m_line.Append(ch);
                m_readPos += n;
            }
        }
        // A command may change the font or the pen, so the run stops here and the next BuildLine
        // executes it.
        if (At(m_readPos) == '@') break;
    }
}

void TextTypesetter::Rewind() {
    m_style = m_baseStyle;
    // The pen's y is the bottom of the character cell, as DrawLine subtracts the height again. The
    // base style must be copied first, because CharHeight reads the working style.
    m_style.penY = static_cast<int16_t>(m_style.penY + CharHeight());
    m_readPos = 0;
    m_wordEnd = 0;
    m_finished = false;
    BeginLine();
}

void TextTypesetter::BeginLine() {
    m_style.penX = m_style.leftMargin;
    m_pendingNewLine = false;
    m_extraGap = 0;
    m_style.lineHeight = m_baseStyle.lineHeight;
}

// Moves down by gap, line height and extra gap: the defaults give 4 + 20 = 24, and "@NA010" makes
// it 34. Unlike BeginLine it keeps a line height set by "@LH". Clearing m_wordEnd has a word
// carried over measured again.
void TextTypesetter::NewLine() {
    m_style.penX = m_style.leftMargin;
    m_style.penY = static_cast<int16_t>(m_style.penY + m_style.lineGap + m_style.lineHeight + m_extraGap);
    m_extraGap = 0;
    m_wordEnd = 0;
    m_pendingNewLine = false;
}

EngineError TextTypesetter::DrawLine(const char* text) {
    m_font.SetDescriptor(&m_style.font);
    if (m_surface && text) m_font.DrawOnSurface(m_surface, m_style.penX, m_style.penY - CharHeight(), text);
    const int32_t length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    // Advances by bytes, so a double-byte character takes two widths. The pen moves without a
    // surface too, which keeps the layout the same.
    m_style.penX = static_cast<int16_t>(m_style.penX + length * CharWidth());
    return kEngineOk;
}

EngineError TextTypesetter::Attach(Presenter* presenter, int32_t width, int32_t height) {
    if (!presenter) return kEngineErrorNullPointer;
    if (width < 1 || height < 1) return kEngineErrorArgument;
    // A second attach gives the first surface back rather than leaving it registered.
    if (m_surface && m_presenter) m_presenter->ReleaseSurface(m_surface);
    m_surface = nullptr;
    m_presenter = presenter;
    DrawingSurface* surface = presenter->CreateDrawingSurface(kSurfaceKindDib);
    if (!surface) return kEngineErrorNoSurface;
    if (EngineError e = surface->Create(width, height)) {
        presenter->ReleaseSurface(surface);
        return e;
    }
    m_surface = surface;
    // Must follow the assignment of m_surface, since the default right margin is the surface
    // width. It replaces a base style set before Attach.
    ResetStyle();
    return kEngineOk;
}

// Clears the variables as well as the surface. The presenter pointer stays, and a second call
// finds no surface to give back.
void TextTypesetter::Release() {
    for (auto& v : m_variables) v.reset();
    if (m_presenter && m_surface) m_presenter->ReleaseSurface(m_surface);
    m_surface = nullptr;
}

void TextTypesetter::SetFlags(uint32_t flags) { m_flags = flags; }

DrawingSurface* TextTypesetter::GetSurface() { return m_surface; }

EngineError TextTypesetter::GetDefaultStyle(TextStyle* style) {
    if (!style) return kEngineErrorNullPointer;
    *style = TextStyle{};
    style->size = kTextStyleSize;
    m_font.FillDefaults(&style->font);
    style->keyColour = 0xFF00FF;
    style->rightMargin = static_cast<int16_t>(SurfaceWidth());
    style->lineHeight = 20;
    style->lineGap = 4;
    return kEngineOk;
}

void TextTypesetter::ResetStyle() { GetDefaultStyle(&m_baseStyle); }

// Changes the base style only; the working style takes it over at the next Rewind or "@R".
EngineError TextTypesetter::SetStyle(const TextStyle* style) {
    if (!style) return kEngineErrorNullPointer;
    if (style->size != kTextStyleSize) return kEngineErrorRecordSize;
    m_baseStyle = *style;
    return kEngineOk;
}

void TextTypesetter::SetDefaultKinsoku() { m_kinsoku = kDefaultKinsoku; }

EngineError TextTypesetter::SetKinsoku(const char* characters) {
    if (!characters) return kEngineErrorNullPointer;
    const size_t n = std::strlen(characters);
    // The set must be whole double-byte characters. It is checked in full before the assignment,
    // so a rejected one leaves the old set in force.
    if (n == 0 || n % 2) return kEngineErrorArgument;
    for (size_t i = 0; i < n; i += 2)
        if (!IsLead(static_cast<uint8_t>(characters[i]))) return kEngineErrorArgument;
    m_kinsoku.assign(characters, n);
    return kEngineOk;
}

EngineError TextTypesetter::ClearAndPrint(const char* text) {
    if (EngineError e = Clear()) return e;
    return Print(text);
}

EngineError TextTypesetter::Clear() {
    if (!m_surface) return kEngineErrorNoSurface;
    return m_surface->FillRect(m_baseStyle.keyColour, nullptr);
}

EngineError TextTypesetter::Print(const char* text) {
    if (!text) return kEngineErrorNullPointer;
    Rewind();
    return Typeset(text);
}

// Keeps the pen, the working style and a pending break from the text before; Print rewinds first
// to avoid that.
EngineError TextTypesetter::Typeset(const char* text) {
    if (EngineError e = SetText(text)) return e;
    // Without a rewind the old position indexes the new text: never past its end.
    m_readPos = std::min(m_readPos, m_text.GetLength());
    while (At(m_readPos)) {
        BuildLine();
        DrawLine(m_line.c_str());
    }
    AfterTypeset();
    return kEngineOk;
}

EngineError TextTypesetter::StartTyping(const char* text) {
    if (!text) return kEngineErrorNullPointer;
    Rewind();
    SetText(text);
    // An empty run makes the first TypeNextChar build one; nothing is drawn here.
    m_line.Truncate(0);
    m_typingLineStart = 0;
    m_typingPos = 0;
    m_finished = false;
    return kEngineOk;
}

EngineError TextTypesetter::AppendText(const char* text) {
    if (!text) return kEngineErrorNullPointer;
    // Appended as it is, without substitution: an "@Znn" in this text is dropped by ExecCommand.
    // Clearing m_finished lets typing go on.
    m_text.Append(text);
    m_finished = false;
    return kEngineOk;
}

// One character per call, drawn with the working font at the pen; the next run is built
// (its commands executed) when the characters typed so far have caught up with it.
EngineError TextTypesetter::TypeNextChar() {
    if (m_text.GetLength() == 0) return kEngineErrorNotReady;
    // A loop, because a run made only of commands or a line break has no characters to type.
    while (m_typingPos >= m_line.GetLength()) {
        if (!At(m_readPos)) {
            // Set by the call after the last character: for "ab" the third call finishes.
            m_finished = true;
            return kEngineOk;
        }
        m_typingLineStart = m_readPos;
        BuildLine();
        m_typingPos = 0;
    }
    const char* p = m_line.c_str() + m_typingPos;
    const int32_t n = IsLead(static_cast<uint8_t>(p[0])) && p[1] ? 2 : 1;
    char ch[3] = {p[0], n == 2 ? p[1] : '\0', '\0'};
    m_font.SetDescriptor(&m_style.font);
    if (m_surface) m_font.DrawOnSurface(m_surface, m_style.penX, m_style.penY - CharHeight(), ch);
    m_style.penX = static_cast<int16_t>(m_style.penX + n * CharWidth());
    m_typingPos += n;
    return kEngineOk;
}

int32_t TextTypesetter::IsFinished() { return m_finished ? 1 : 0; }
