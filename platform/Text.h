#pragma once

// GDI-style text: fonts made from a LOGFONTA-shaped record, text drawn into a DIB's
// drawing context, metrics, ABC widths, 65-level grey glyph outlines and font families.
// Two backends: FreeType with fontconfig (the default), and a deterministic test font
// with fixed advances and a known glyph pattern, so layouts can be tested anywhere.
//
// Character codes are Shift-JIS: a single byte, or lead * 256 + trail.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Dib.h"

namespace platform {

// The LOGFONTA layout: 60 bytes on every target (int32_t, never long).
struct LogFont {
    int32_t height = 0;  // > 0 cell height, < 0 em height, 0 a default size
    int32_t width = 0;   // > 0: a single-byte character advances exactly this many pixels
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;  // 600 and above is bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};  // Shift-JIS, at most 31 bytes and a NUL
};
static_assert(sizeof(LogFont) == 60);

inline constexpr uint8_t kShiftJisCharset = 128;
inline constexpr int32_t kBoldWeight = 600;

struct TextFont;
using FontHandle = TextFont*;

// Never null: a face that cannot be found gives the best match for the character set
// (Japanese-capable for charset 128), as a font mapper does.
FontHandle CreateFontIndirect(const LogFont& font);
void DeleteFont(FontHandle font);
// The record the font was made from.
const LogFont* GetLogFont(FontHandle font);

struct TextMetrics {
    int32_t height = 0;  // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underlined = 0;
    uint8_t struckOut = 0;
    uint8_t charSet = 0;
};
bool GetTextMetrics(FontHandle font, TextMetrics* metrics);

// a + b + c is the advance; a and b are the grey outline's origin and black-box width
// (b is 1 for a blank glyph).
struct AbcWidths {
    int32_t a = 0;
    uint32_t b = 0;
    int32_t c = 0;
};
bool GetCharAbcWidths(FontHandle font, uint32_t code, AbcWidths* abc);

struct GlyphMetrics {
    uint32_t blackBoxX = 0;
    uint32_t blackBoxY = 0;
    int32_t originX = 0;  // left of the black box, from the pen
    int32_t originY = 0;  // top of the black box, upwards from the baseline
    int16_t cellIncX = 0;
    int16_t cellIncY = 0;
};
// The glyph as grey levels 0..64, one byte each, rows top-down and padded to 4 bytes.
// Returns the bytes the bitmap needs; a null buffer (or one too small) asks for the size
// only and copies nothing. A blank or missing glyph is a 1 x 1 box and needs 0 bytes.
uint32_t GetGlyphOutlineGray8(FontHandle font, uint32_t code, GlyphMetrics* metrics, void* buffer,
                              uint32_t bufferSize);

// The advance of a Shift-JIS text in pixels.
int32_t GetTextExtent(FontHandle font, const char* text, int32_t length);

// Draws length bytes of Shift-JIS text with the cell's top-left at (x, y): transparent
// background, aliased coverage (every pixel written is exactly the colour), underline and
// strike-out when the font has them. colour is a COLORREF 0x00BBGGRR, converted to the
// context's family as the fills convert it. Clipped to the context's width and height.
// A lone lead byte at the end counts as one byte.
bool TextOut(Dib* dc, FontHandle font, int32_t x, int32_t y, const char* text, int32_t length,
             uint32_t colour);

inline constexpr uint32_t kFontTypeRaster = 1;
inline constexpr uint32_t kFontTypeDevice = 2;
inline constexpr uint32_t kFontTypeTrueType = 4;

struct FontFamily {
    std::string name;  // Shift-JIS
    uint32_t type = 0;
};
// Each installed family once, names in Shift-JIS (a Japanese name where there is one;
// names that Shift-JIS cannot hold are left out), sorted by name.
std::vector<FontFamily> EnumFontFamilies();

// Forgets the rendered glyphs and sized faces of fonts made later (benchmarks).
void ClearGlyphCaches();

enum class TextBackendKind { FreeType, Test };
// The backend fonts are made with from now on; fonts already made keep theirs.
void UseTextBackend(TextBackendKind kind);
TextBackendKind CurrentTextBackend();

// Tests: every TextOut while recording is on is kept, in call order.
struct TextOutRecord {
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
    uint32_t colour = 0;
    LogFont font;
};
void SetTextOutRecording(bool on);
std::vector<TextOutRecord> TakeTextOutRecords();

} // namespace platform
