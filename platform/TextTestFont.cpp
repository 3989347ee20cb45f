// The deterministic test font. Cell height h (the record's height, its magnitude for a
// negative one, 16 for 0), single-byte advance w (the record's width, else h / 2),
// double-byte advance 2w, ascent h - h / 4. Every printable glyph is a hollow box one
// pixel inside its cell: columns 1 .. advance - 2 and rows 1 .. h - 2 of the cell, solid
// on its edge and empty inside, so a drawn glyph shows where each character went.
// Blank: codes below 0x21, 0x7F, the ideographic space 0x8140, and codes 0xFFxx.

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/Sjis.h"
#include "platform/TextBackend.h"

namespace platform::text {

namespace {

class TestFont final : public SizedFont {
public:
    explicit TestFont(const LogFont& f) {
        m_height = f.height > 0 ? f.height : f.height < 0 ? -int64_t(f.height) : 16;
        m_height = std::min<int64_t>(m_height, 4096);
        m_width = f.width > 0 ? std::min<int64_t>(f.width, 4096) : m_height / 2;
        m_metrics.ascent = static_cast<int32_t>(m_height - m_height / 4);
        m_metrics.descent = static_cast<int32_t>(m_height / 4);
        m_metrics.aveCharWidth = static_cast<int32_t>(m_width);
        m_metrics.maxCharWidth = static_cast<int32_t>(2 * m_width);
        m_metrics.underlinePosition = 1;
        m_metrics.underlineThickness = 1;
        m_metrics.strikeOutPosition = m_metrics.ascent / 2;
        m_metrics.strikeOutThickness = 1;
    }
    const FontMetricsData& Metrics() const override { return m_metrics; }
    const GlyphImage& Glyph(uint32_t code, bool mono) override {
        auto it = m_glyphs.find(code);
        if (it != m_glyphs.end()) return it->second;
        GlyphImage& g = m_glyphs[code];
        const bool wide = code > 0xFF;
        g.advance = static_cast<int32_t>(wide ? 2 * m_width : m_width);
        const bool blank = code < 0x21 || code == 0x7F || code == 0x8140 || (code >> 8) == 0xFF;
        if (blank || g.advance < 3 || m_height < 3) return g;
        g.blank = false;
        g.left = 1;
        g.top = m_metrics.ascent - 1;
        g.width = g.advance - 2;
        g.rows = static_cast<int32_t>(m_height - 2);
        g.coverage.assign(size_t(g.width) * size_t(g.rows), 0);
        for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.width; ++x)
                if (x == 0 || y == 0 || x == g.width - 1 || y == g.rows - 1)
                    g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = 255;
        return g;
    }

private:
    int64_t m_height = 16;
    int64_t m_width = 8;
    FontMetricsData m_metrics;
    std::map<uint32_t, GlyphImage> m_glyphs;
};

class TestBackendImpl final : public Backend {
public:
    std::shared_ptr<SizedFont> Create(const LogFont& font) override {
        // Only the cell size shapes the glyphs.
        const uint64_t key = (uint64_t(uint32_t(font.height)) << 32) | uint32_t(font.width);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end()) return it->second;
        if (m_fonts.size() >= 64) m_fonts.clear();
        auto made = std::make_shared<TestFont>(font);
        m_fonts.emplace(key, made);
        return made;
    }
    void ClearGlyphCache() override { m_fonts.clear(); }
    std::vector<FontFamily> Families() override {
        // What a Japanese desktop lists, including the faces the message window skips.
        return {
            {Sjis("@ＭＳ ゴシック"), kFontTypeTrueType},
            {"Fixedsys", kFontTypeRaster},
            {"Symbol", kFontTypeTrueType},
            {Sjis("ＭＳ ゴシック"), kFontTypeTrueType},
            {Sjis("ＭＳ 明朝"), kFontTypeTrueType},
        };
    }

private:
    std::map<uint64_t, std::shared_ptr<TestFont>> m_fonts;
};

} // namespace

Backend& TestBackend() {
    // Never destroyed: fonts of global objects are deleted after main returns.
    static TestBackendImpl* backend = new TestBackendImpl;
    return *backend;
}

} // namespace platform::text
