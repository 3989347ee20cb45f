#pragma once

// What a text backend gives the shared drawing code: a sized font's metrics and its
// glyphs as coverage bitmaps. Internal to platform/.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Sjis.h"
#include "platform/Text.h"

namespace platform::text {

struct FontMetricsData {
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t underlinePosition = 0;  // top of the line, in pixels below the baseline
    int32_t underlineThickness = 1;
    int32_t strikeOutPosition = 0;  // top of the line, in pixels above the baseline
    int32_t strikeOutThickness = 1;
};

// Coverage 0..255, width * rows bytes, rows top-down.
struct GlyphImage {
    bool blank = true;  // nothing to draw (space, control or missing glyph)
    int32_t left = 0;   // from the pen
    int32_t top = 0;    // rows above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage;
};

class SizedFont {
public:
    virtual ~SizedFont() = default;
    virtual const FontMetricsData& Metrics() const = 0;
    // mono: the aliased image TextOut draws; otherwise the grey one for outlines.
    // The reference stays valid for the life of the font.
    virtual const GlyphImage& Glyph(uint32_t code, bool mono) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::shared_ptr<SizedFont> Create(const LogFont& font) = 0;
    virtual std::vector<FontFamily> Families() = 0;
    virtual void ClearGlyphCache() = 0;
};

Backend& FreeTypeBackend();
Backend& TestBackend();

// The byte count of the character at text[i] (2 for a lead byte followed by another byte).
inline int CharBytes(const char* text, int32_t i, int32_t length) {
    return IsSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < length ? 2 : 1;
}

} // namespace platform::text

// The handle behind FontHandle.
struct platform::TextFont {
    LogFont logFont;
    std::shared_ptr<text::SizedFont> sized;
};
