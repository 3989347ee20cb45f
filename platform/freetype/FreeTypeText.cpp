// Fonts through fontconfig and FreeType, sized and drawn the way the game's GDI calls
// expect: a positive height is the cell (ascent + descent), a non-zero width fixes the
// advance of a single-byte character, a face that is not installed falls back to the best
// match for the character set, and every character falls back along fontconfig's sorted
// list so kana and kanji render whatever face the primary is.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELM_TEXT_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VELM_TEXT_LSAN)
#define VELM_TEXT_LSAN 1
#endif
#ifdef VELM_TEXT_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/Sjis.h"
#include "platform/TextBackend.h"

namespace platform::text {

namespace {

// Bounds the list ResolveFaces returns, and so how many files Render may open while it looks for
// one character.
constexpr size_t kMaxFallbackFaces = 8;
constexpr size_t kMaxCachedFonts = 64;
// Caps heights and forced widths alike. Products such as 2048 * 64 * units-per-em then stay far
// inside 64 bits.
constexpr int64_t kMaxPixelSize = 2048;

// One library for the whole process, made on first use. It is null when FreeType cannot start,
// which Face() checks before it opens anything.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// FcInit runs once and its result is remembered, so a failed start is not tried again for later
// fonts.
bool FontconfigReady() {
    static const bool ready = [] {
        // fontconfig loses a block of its own while it parses its configuration, once
        // per process; leak-checked runs that draw text would all fail on it.
#ifdef VELM_TEXT_LSAN
        __lsan_disable();
#endif
        const bool ok = FcInit() == FcTrue;
#ifdef VELM_TEXT_LSAN
        __lsan_enable();
#endif
        return ok;
    }();
    return ready;
}

// One font file in the fallback order. Weight and slant describe the file itself, not the request:
// Render compares the two to decide whether bold or italic must be synthesised.
struct FaceFile {
    std::string path;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// Returns the files in the order they are to be tried; the first one also supplies the font's
// metrics. The list is empty when fontconfig cannot start or finds nothing.
std::vector<FaceFile> ResolveFaces(const std::string& familyUtf8, bool japanese, bool bold, bool italic) {
    std::vector<FaceFile> files;
    if (!FontconfigReady()) return files;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return files;
    if (!familyUtf8.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    if (japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Scalable is a preference in the sort, not a filter, so bitmap-only faces can still turn up
    // and SizeFace has to cope with them.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the sort: they apply the configured aliases and fill in
    // the properties the request left open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The FcTrue argument trims fonts that add no characters to those ahead of them, so the few
    // fallback places are not spent on faces with the same coverage.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    if (set) {
        for (int i = 0; i < set->nfont && files.size() < kMaxFallbackFaces; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            FaceFile f;
            // The string belongs to the font set, which is destroyed below, so the path is copied.
            f.path = reinterpret_cast<const char*>(file);
            // A property the pattern lacks leaves the field untouched, and the defaults of
            // FaceFile stand.
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &f.index);
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &f.weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &f.slant);
            files.push_back(std::move(f));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return files;
}

// Rounds 26.6 fixed point to the nearest whole pixel: 96 (1.5 pixels) gives 2, 95 gives 1.
int32_t Round26(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

// Shift-JIS code to a Unicode scalar; 0 when code page 932 has no such character.
uint32_t ToCodepoint(uint32_t code) {
    if (code < 0x80) return code;
    char bytes[2];
    size_t n = 0;
    // Above 0xFF the high byte is the lead byte. For example 0x82A0 becomes the bytes 82 A0, in
    // UTF-8 E3 81 82, and the three-byte case below puts together 0x3000 | 0x40 | 0x02 = U+3042.
    if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
    bytes[n++] = static_cast<char>(code & 0xFF);
    const std::string u = SjisToUtf8(std::string_view(bytes, n));
    // A lone question mark counts as no character. The real one, 0x3F, never gets here because it
    // has already returned as ASCII.
    if (u.empty() || u == "?") return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(u.data());
    if (p[0] < 0x80) return u.size() == 1 ? p[0] : 0;
    if ((p[0] & 0xE0) == 0xC0 && u.size() >= 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    if ((p[0] & 0xF0) == 0xE0 && u.size() >= 3) return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if ((p[0] & 0xF8) == 0xF0 && u.size() >= 4)
        return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    return 0;
}

// One font at one size. m_files and m_faces run in parallel: entry i of m_faces is the opened form
// of entry i of m_files, null until a character needs it. Rendered glyphs are kept for as long as
// the font lives.
class FreeTypeFont final : public SizedFont {
public:
    // m_faces takes its length from m_files, not from the moved-from parameter, so m_files must
    // stay declared before it.
    FreeTypeFont(const LogFont& font, std::vector<FaceFile> files)
        : m_font(font), m_files(std::move(files)), m_faces(m_files.size(), nullptr) {
        m_bold = font.weight >= kBoldWeight;
        m_italic = font.italic != 0;
        m_forcedWidth = font.width > 0 ? std::min<int64_t>(font.width, kMaxPixelSize) : 0;
        // Must come last: it opens the first face, and sizing that face reads m_forcedWidth.
        ComputeMetrics();
    }
    ~FreeTypeFont() override {
        for (FT_Face f : m_faces)
            if (f) FT_Done_Face(f);
    }
    const FontMetricsData& Metrics() const override { return m_metrics; }

    const GlyphImage& Glyph(uint32_t code, bool mono) override {
        // The lowest bit tells the two renderings of a code apart: 0x41 is stored under 0x82 in
        // grey and under 0x83 in mono.
        const uint64_t key = (uint64_t(code) << 1) | (mono ? 1u : 0u);
        auto it = m_glyphs.find(key);
        if (it != m_glyphs.end()) return it->second;
        // References into an unordered_map survive later insertions, so a caller may hold one
        // glyph while asking for another. Blank results are stored too, and a missing character is
        // searched for only once.
        GlyphImage& g = m_glyphs[key];
        Render(code, mono, &g);
        return g;
    }

private:
    // The face at i, opened and sized on first use; null when it cannot be opened.
    FT_Face Face(size_t i) {
        // A file that failed to open is remembered in m_failed, so that it is not tried again for
        // every new character.
        if (m_faces[i] || m_failed.count(i)) return m_faces[i];
        FT_Face face = nullptr;
        if (!Library() || FT_New_Face(Library(), m_files[i].path.c_str(), m_files[i].index, &face) != 0) {
            m_failed[i] = true;
            return nullptr;
        }
        // Lookups pass Unicode values, so this map is chosen before SizeFace looks up the digit
        // zero.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        SizeFace(face);
        m_faces[i] = face;
        return face;
    }

    // Gives ascent and descent in font units, both counted as positive. The OS/2 Windows values
    // come first because GDI builds its cell from them; FreeType's own descender is negative below
    // the baseline and is turned round.
    static void CellUnits(FT_Face face, int64_t* ascent, int64_t* descent) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks an OS/2 table the font does not have with version 0xFFFF.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            *ascent = os2->usWinAscent;
            *descent = os2->usWinDescent;
        } else {
            *ascent = face->ascender;
            *descent = -face->descender;
        }
        // EmFor divides by the sum, so a face with no usable values gets a made-up split: 800 and
        // 200 for 1000 units per em.
        if (*ascent + *descent <= 0) {
            *ascent = face->units_per_EM * 4 / 5;
            *descent = face->units_per_EM / 5;
        }
    }

    // The em in 26.6 pixels that gives the record's cell height on this face.
    int64_t EmFor(FT_Face face) const {
        const int64_t upem = face->units_per_EM ? face->units_per_EM : 1000;
        int64_t asc = 0, desc = 0;
        CellUnits(face, &asc, &desc);
        // A positive height covers ascent plus descent, so the em comes out smaller: height 24 on
        // a face with 1000 units per em and a 1200-unit cell gives 24 * 64 * 1000 / 1200 = 1280,
        // or 20 pixels. A negative height is the em itself, and zero stands for a cell of 16.
        int64_t h = m_font.height;
        if (h < 0) return std::min<int64_t>(-h, kMaxPixelSize) * 64;
        if (h == 0) h = 16;
        h = std::min<int64_t>(h, kMaxPixelSize);
        return std::max<int64_t>(1, h * 64 * upem / (asc + desc));
    }

    void SizeFace(FT_Face face) {
        // A bitmap-only face cannot be scaled, so it keeps its first built-in size whatever height
        // was asked for.
        if (!FT_IS_SCALABLE(face)) {
            if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
            return;
        }
        const int64_t em = EmFor(face);
        int64_t emX = em;
        if (m_forcedWidth > 0) {
            // The single-byte digit advances exactly the width; CJK faces give it half an em.
            const int64_t upem = face->units_per_EM ? face->units_per_EM : 1000;
            FT_Fixed adv = 0;
            const FT_UInt zero = FT_Get_Char_Index(face, '0');
            // Without a digit zero, or with an advance that is not positive, half an em is
            // assumed; this also keeps the division below from dividing by zero.
            if (!zero || FT_Get_Advance(face, zero, FT_LOAD_NO_SCALE, &adv) != 0 || adv <= 0) adv = upem / 2;
            // Only the horizontal em changes, so glyphs are stretched or squeezed at the same
            // height. Width 8 with a 500-unit digit on a 1000-unit em gives 8 * 64 * 1000 / 500 =
            // 1024, an em 16 pixels wide.
            emX = std::max<int64_t>(1, m_forcedWidth * 64 * upem / adv);
        }
        // At 72 dots per inch a point is a pixel, so the 26.6 values can be passed as they are.
        FT_Set_Char_Size(face, emX, em, 72, 72);
    }

    void ComputeMetrics() {
        int64_t h = m_font.height > 0 ? std::min<int64_t>(m_font.height, kMaxPixelSize) : 0;
        FT_Face face = m_files.empty() ? nullptr : Face(0);
        // With no scalable primary face the metrics are derived from the cell alone: 16 gives
        // ascent 12, descent 4, average width 8 and maximum width 16.
        if (!face || !FT_IS_SCALABLE(face)) {
            const int32_t cell = static_cast<int32_t>(h ? h : 16);
            m_metrics.ascent = cell - cell / 4;
            m_metrics.descent = cell / 4;
            m_metrics.aveCharWidth = static_cast<int32_t>(m_forcedWidth ? m_forcedWidth : cell / 2);
            m_metrics.maxCharWidth = 2 * m_metrics.aveCharWidth;
            m_metrics.underlinePosition = 1;
            m_metrics.strikeOutPosition = m_metrics.ascent / 3;
            return;
        }
        const int64_t upem = face->units_per_EM ? face->units_per_EM : 1000;
        const int64_t em = EmFor(face);  // 26.6
        int64_t asc = 0, desc = 0;
        CellUnits(face, &asc, &desc);
        auto px = [&](int64_t units) { return static_cast<int32_t>((units * em / upem + 32) >> 6); };
        m_metrics.ascent = px(asc);
        // The descent is what the rounded ascent leaves over, so the two add up to exactly the
        // requested height. Rounding each by itself could miss it by a pixel.
        m_metrics.descent = h > 0 ? static_cast<int32_t>(h) - m_metrics.ascent : px(desc);
        m_metrics.internalLeading = std::max(0, m_metrics.ascent + m_metrics.descent - static_cast<int32_t>((em + 32) >> 6));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Widths use the horizontal size that Face(0) has set, which differs from the vertical em
        // when a width is forced.
        const int64_t emX = face->size ? face->size->metrics.x_ppem : (em >> 6);
        m_metrics.aveCharWidth = static_cast<int32_t>(
            m_forcedWidth ? m_forcedWidth : (os2 && os2->xAvgCharWidth > 0 ? (os2->xAvgCharWidth * emX + upem / 2) / upem : emX / 2));
        m_metrics.maxCharWidth = std::max<int32_t>(m_metrics.aveCharWidth,
                                                   static_cast<int32_t>((face->max_advance_width * emX + upem / 2) / upem));
        m_metrics.underlineThickness = std::max(1, px(face->underline_thickness));
        // FreeType gives the centre of the line, negative below the baseline. Changing the sign
        // and taking off half the thickness yields the distance down to its upper edge, held at
        // one pixel or more.
        m_metrics.underlinePosition = std::max(1, px(-face->underline_position) - m_metrics.underlineThickness / 2);
        if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
            m_metrics.strikeOutThickness = std::max(1, px(os2->yStrikeoutSize));
            m_metrics.strikeOutPosition = px(os2->yStrikeoutPosition);
        } else {
            m_metrics.strikeOutThickness = m_metrics.underlineThickness;
            m_metrics.strikeOutPosition = m_metrics.ascent / 3;
        }
    }

    // Double-byte codes take two single-byte cells: with width 8, 0x41 advances 8 and 0x82A0
    // advances 16.
    int32_t DefaultAdvance(uint32_t code) const {
        const int32_t w = m_forcedWidth ? static_cast<int32_t>(m_forcedWidth) : m_metrics.aveCharWidth;
        return code > 0xFF ? 2 * w : w;
    }

    void Render(uint32_t code, bool mono, GlyphImage* g) {
        // Set before anything can fail, so each early return below leaves a blank that still moves
        // the pen.
        g->advance = DefaultAdvance(code);
        const uint32_t cp = ToCodepoint(code);
        // Catches control characters and also the 0 that ToCodepoint returns for a code without a
        // character.
        if (cp < 0x20 || cp == 0x7F) return;
        FT_Face face = nullptr;
        FT_UInt index = 0;
        size_t which = 0;
        // The first face that has the character wins. Glyph index 0 means missing, and files
        // further down the list stay unopened until a character gets that far.
        for (size_t i = 0; i < m_files.size() && !index; ++i) {
            FT_Face f = Face(i);
            if (!f) continue;
            const FT_UInt gi = FT_Get_Char_Index(f, cp);
            if (gi) {
                face = f;
                index = gi;
                which = i;
            }
        }
        // A missing glyph is a blank of the usual advance, never an error.
        if (!face) return;
        const FT_Int32 load = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face, index, load) != 0) return;
        FT_GlyphSlot slot = face->glyph;
        // Judged by the file the glyph came from: a regular fallback face is thickened in a bold
        // font, while a file that is bold already is not thickened twice.
        if (m_bold && m_files[which].weight < FC_WEIGHT_DEMIBOLD) FT_GlyphSlot_Embolden(slot);
        if (m_italic && m_files[which].slant == FC_SLANT_ROMAN) FT_GlyphSlot_Oblique(slot);
        // Read after the emboldening, which widens the advance. A forced width keeps the cell
        // advance set at the top instead.
        if (!m_forcedWidth) g->advance = Round26(slot->advance.x);
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.width == 0 || bm.rows == 0) return;
        g->blank = false;
        g->left = slot->bitmap_left;
        g->top = slot->bitmap_top;
        g->width = static_cast<int32_t>(bm.width);
        g->rows = static_cast<int32_t>(bm.rows);
        // One byte per pixel with no padding between rows, whatever the layout of FreeType's
        // bitmap. The zero fill leaves pixel modes not handled below empty.
        g->coverage.assign(size_t(bm.width) * bm.rows, 0);
        for (unsigned y = 0; y < bm.rows; ++y) {
            const uint8_t* row = bm.buffer + int64_t(y) * bm.pitch;
            uint8_t* out = g->coverage.data() + size_t(y) * bm.width;
            for (unsigned x = 0; x < bm.width; ++x) {
                // Mono rows hold eight pixels a byte, leftmost in the top bit: x = 10 reads byte 1
                // with mask 0x20.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    out[x] = bm.num_grays == 256 ? row[x]
                                                 : static_cast<uint8_t>(row[x] * 255u / std::max(1u, bm.num_grays - 1u));
            }
        }
    }

    LogFont m_font;
    std::vector<FaceFile> m_files;
    std::vector<FT_Face> m_faces;
    std::map<size_t, bool> m_failed;
    bool m_bold = false;
    bool m_italic = false;
    int64_t m_forcedWidth = 0;
    FontMetricsData m_metrics;
    std::unordered_map<uint64_t, GlyphImage> m_glyphs;
};

// Keeps two caches: the file list for a family, character set and style, and the finished font for
// that list at one height and width. Many sizes of a face thus share one fontconfig search.
class FreeTypeBackendImpl final : public Backend {
public:
    std::shared_ptr<SizedFont> Create(const LogFont& font) override {
        // The length is bounded, so a name that fills the field without a terminator is still read
        // correctly.
        const std::string face = SjisToUtf8(std::string_view(font.faceName, strnlen(font.faceName, 31)));
        const bool japanese = font.charSet == kShiftJisCharset;
        const bool bold = font.weight >= kBoldWeight, italic = font.italic != 0;
        std::string resolveKey = face + '\n' + (japanese ? 'j' : '-') + (bold ? 'b' : '-') + (italic ? 'i' : '-');
        auto r = m_resolved.find(resolveKey);
        if (r == m_resolved.end()) {
            if (m_resolved.size() >= kMaxCachedFonts) m_resolved.clear();
            // An empty result is stored as well, so a search that found nothing is not repeated
            // while the entry lasts.
            r = m_resolved.emplace(resolveKey, ResolveFaces(face, japanese, bold, italic)).first;
        }
        if (r->second.empty()) return nullptr;  // no fonts at all: the caller uses the test font
        // Holds everything that tells two fonts apart here. A further LogFont field that changes
        // the drawing must be added to this key, or differing requests would share a font.
        const std::string sizeKey = resolveKey + '\n' + std::to_string(font.height) + 'x' + std::to_string(font.width);
        auto s = m_sized.find(sizeKey);
        if (s != m_sized.end()) return s->second;
        // Handles keep their fonts alive; the cache only bounds what it remembers.
        if (m_sized.size() >= kMaxCachedFonts) m_sized.clear();
        auto made = std::make_shared<FreeTypeFont>(font, r->second);
        m_sized.emplace(sizeKey, made);
        return made;
    }

    std::vector<FontFamily> Families() override {
        std::vector<FontFamily> out;
        if (!FontconfigReady()) return out;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SCALABLE, nullptr);
        FcFontSet* set = pattern && os ? FcFontList(nullptr, pattern, os) : nullptr;
        std::map<std::string, uint32_t> seen;
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* p = set->fonts[i];
                // The first name stands unless a Japanese one follows, which replaces it and ends
                // the search.
                std::string chosen;
                FcChar8* name = nullptr;
                for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                    FcChar8* lang = nullptr;
                    const bool ja = FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang &&
                                    std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0;
                    if (k == 0 || ja) chosen = reinterpret_cast<const char*>(name);
                    if (ja) break;
                }
                if (chosen.empty()) continue;
                // Converted back and compared below, which shows whether the name survived. The
                // 31-byte limit there matches what Create reads from a face name.
                const std::string sjis = Utf8ToSjis(chosen);
                // Names code page 932 cannot hold are left out.
                if (SjisToUtf8(sjis) != chosen || sjis.size() > 31) continue;
                FcBool scalable = FcFalse;
                FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
                // Several styles of a family give the same name; the first one seen settles its
                // type. The map also puts the result in byte order.
                seen.emplace(sjis, scalable ? kFontTypeTrueType : kFontTypeRaster);
            }
            FcFontSetDestroy(set);
        }
        if (os) FcObjectSetDestroy(os);
        if (pattern) FcPatternDestroy(pattern);
        for (auto& [name, type] : seen) out.push_back(FontFamily{name, type});
        return out;
    }

    // The resolved file lists stay, so the next Create opens its faces again without another
    // fontconfig search. A font still held elsewhere keeps its glyphs.
    void ClearGlyphCache() override { m_sized.clear(); }

private:
    std::map<std::string, std::vector<FaceFile>> m_resolved;
    std::map<std::string, std::shared_ptr<FreeTypeFont>> m_sized;
};

} // namespace

Backend& FreeTypeBackend() {
    // Never destroyed: fonts of global objects are deleted after main returns.
    static FreeTypeBackendImpl* backend = new FreeTypeBackendImpl;
    return *backend;
}

} // namespace platform::text

