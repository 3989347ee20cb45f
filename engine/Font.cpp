/*
 * Draws text with a platform font built from one heap-held descriptor. The setters only edit that
 * record, so a change shows at the next DrawText, which creates the font, makes up to four passes
 * and deletes it. DrawOnSurface borrows a drawing context from a surface around the same call.
 * FillDefaults serves the constructor and Reset, and can also prepare a caller's record for
 * SetDescriptor.
 */
#include "engine/Font.h"

#include <cstring>
#include <new>

#include "engine/Surface.h"
#include "platform/Sjis.h"

namespace {

// The longest prefix of at most max bytes that ends on a character boundary.
size_t CutOnCharacter(const char* name, size_t max) {
    size_t i = 0;
    while (name[i] && i < max) {
        // A lead byte directly before the NUL counts as one byte, so the scan can't step over the
        // terminator. With max = 31, sixteen double-byte characters stop at i = 30, because 30 + 2
        // would pass the limit.
        const size_t n = platform::IsSjisLeadByte(static_cast<uint8_t>(name[i])) && name[i + 1] ? 2 : 1;
        if (i + n > max) break;
        i += n;
    }
    return i;
}

} // namespace

const char* Font::DefaultFaceName() {
    // 82 6C 82 72 20 83 53 83 56 83 62 83 4E
    return "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
}

Font::Font() : m_descriptor(new FontDescriptor) { FillDefaults(m_descriptor); }

Font::~Font() { delete m_descriptor; }

EngineError Font::DrawText(platform::Dib* dc, int32_t x, int32_t y, const char* text) {
    if (!dc || !text) return kEngineErrorNullPointer;
    platform::FontHandle font = platform::CreateFontIndirect(m_descriptor->font);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const FontDescriptor& d = *m_descriptor;
    // The shadow goes first so that the text covers it where they overlap. With both options on,
    // the passes land at (x+1, y+1), (x+2, y+1), (x+1, y) and (x, y). Only the value 1 switches an
    // option on; the setters store other bytes unchanged, and they act as off.
    if (d.shadow == 1) {
        platform::TextOut(dc, font, x + 1, y + 1, text, length, d.shadowColour);
        if (d.doubleDraw == 1) platform::TextOut(dc, font, x + 2, y + 1, text, length, d.shadowColour);
    }
    if (d.doubleDraw == 1) platform::TextOut(dc, font, x + 1, y, text, length, d.textColour);
    platform::TextOut(dc, font, x, y, text, length, d.textColour);
    platform::DeleteFont(font);
    return kEngineOk;
}

EngineError Font::DrawOnSurface(Surface* surface, int32_t x, int32_t y, const char* text) {
    if (!surface || !text) return kEngineErrorNullPointer;
    if (!(surface->GetFlags() & Surface::kFlagDeviceContext)) return kEngineErrorNoDc;
    platform::Dib* dc = surface->GetDC();
    if (!dc) return kEngineErrorNoDc;
    const EngineError drawn = DrawText(dc, x, y, text);
    // The context is given back even when drawing failed; the drawing error then takes precedence
    // over the release result.
    const EngineError released = surface->ReleaseDC();
    return drawn ? drawn : released;
}

EngineError Font::FillDefaults(FontDescriptor* descriptor) {
    if (!descriptor) return kEngineErrorNullPointer;
    *descriptor = FontDescriptor{};
    // SetDescriptor rejects a record without this value, so a caller's record filled here passes
    // its check.
    descriptor->size = kFontDescriptorSize;
    descriptor->font.height = 16;
    descriptor->font.width = 8;
    descriptor->font.weight = 400;
    descriptor->font.charSet = platform::kShiftJisCharset;
    std::strcpy(descriptor->font.faceName, DefaultFaceName());
    descriptor->textColour = 0xFFFFFF;
    descriptor->shadowColour = 0;
    descriptor->shadow = 0;
    descriptor->doubleDraw = 1;
    return kEngineOk;
}

void Font::Reset() { FillDefaults(m_descriptor); }

EngineError Font::SetDescriptor(const FontDescriptor* descriptor) {
    if (!descriptor) return kEngineErrorNullPointer;
    // Tested before the copy, so a rejected record leaves the current settings whole.
    if (descriptor->size != kFontDescriptorSize) return kEngineErrorRecordSize;
    *m_descriptor = *descriptor;
    return kEngineOk;
}

void Font::SetSize(int32_t n) {
    if (n > 0) m_descriptor->font.height = n;
    // The width follows at half the height, rounded down: 17 gives 8. For n = 1 the half would be
    // 0, so the height becomes 1 and the old width stays.
    if (n > 1) m_descriptor->font.width = n / 2;
}

void Font::SetCellSize(int32_t width, int32_t height) {
    if (width > 0) m_descriptor->font.width = width;
    if (height > 0) m_descriptor->font.height = height;
}

void Font::SetFaceName(const char* name) {
    if (!name) return;
    // At most 31 bytes, and never half of a double-byte character.
    const size_t n = CutOnCharacter(name, sizeof m_descriptor->font.faceName - 1);
    std::memcpy(m_descriptor->font.faceName, name, n);
    // Zeroing the rest terminates the name and removes the tail of a longer earlier one.
    std::memset(m_descriptor->font.faceName + n, 0, sizeof m_descriptor->font.faceName - n);
}

void Font::SetItalic(uint8_t value) { m_descriptor->font.italic = value; }
void Font::SetDoubleDraw(uint8_t value) { m_descriptor->doubleDraw = value; }
void Font::SetShadow(uint8_t value) { m_descriptor->shadow = value; }
void Font::SetTextColour(uint32_t colour) { m_descriptor->textColour = colour; }
void Font::SetShadowColour(uint32_t colour) { m_descriptor->shadowColour = colour; }
// Hands out the live record, not a copy: edits through it reach the next drawing without the size
// check, and the pointer dies with the Font.
FontDescriptor* Font::GetDescriptor() { return m_descriptor; }
