/*
 * Creates fonts, measures text and draws it into a DIB, leaving glyph shapes to a backend.
 * CreateFontIndirect picks the backend and stores its sized font in the handle, and later calls on
 * that handle go straight to it. Drawing and extents ask for the aliased glyph, while ABC widths
 * and outlines ask for the grey one. One mutex covers glyph look-ups, font creation and deletion,
 * and the recording list.
 */
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/Lasting.h"
#include "platform/TextBackend.h"

namespace platform {

namespace {

std::mutex g_textMutex;  // glyph caches are shared by every font of a backend
// Stays -1 until UseTextBackend sets it or the first need reads the environment. Atomic because
// UseTextBackend and CurrentTextBackend use it without the mutex.
std::atomic<int> g_backendKind{-1};
bool g_recording = false;
Lasting<std::vector<TextOutRecord>> g_recordsStore;
std::vector<TextOutRecord>& g_records = g_recordsStore.value;

TextBackendKind InitialKind() {
    const char* v = std::getenv("VELM_TEXT");
    return v && std::strcmp(v, "test") == 0 ? TextBackendKind::Test : TextBackendKind::FreeType;
}

text::Backend& ActiveBackend() {
    int k = g_backendKind.load();
    if (k < 0) {
        k = static_cast<int>(InitialKind());
        g_backendKind.store(k);
    }
    return k == static_cast<int>(TextBackendKind::Test) ? text::TestBackend() : text::FreeTypeBackend();
}

// n must come from CharBytes, which keeps text[i + 1] inside the length. The bytes 83 41 give
// 0x8341.
uint32_t CodeAt(const char* text, int32_t i, int n) {
    const uint8_t a = static_cast<uint8_t>(text[i]);
    return n == 2 ? (uint32_t(a) << 8) | static_cast<uint8_t>(text[i + 1]) : a;
}

// COLORREF 0x00BBGGRR into the context's family, as the fills convert it.
uint32_t FamilyColour(DibFamily family, uint32_t c) {
    // Red is the low byte of c but the high field of the result: 0x000000FF becomes 0x7C00 in
    // Rgb555 and 0xFF0000 otherwise.
    const uint32_t r = c & 255u, g = (c >> 8) & 255u, b = (c >> 16) & 255u;
    if (family == DibFamily::Rgb555) return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    return (r << 16) | (g << 8) | b;
}

struct Target {
    Dib* dc;
    uint32_t pixel;
    void Put(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= dc->width || y >= dc->height) return;
        uint8_t* row = static_cast<uint8_t*>(dc->pixels) + y * dc->pitch;
        if (dc->family == DibFamily::Rgb555)
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(pixel);
        else
            reinterpret_cast<uint32_t*>(row)[x] = pixel;
    }
    // Right and bottom are exclusive. Clamping before the loops means a line far wider than the
    // context costs no steps for its hidden pixels.
    void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
        left = std::max<int64_t>(left, 0);
        top = std::max<int64_t>(top, 0);
        right = std::min<int64_t>(right, dc->width);
        bottom = std::min<int64_t>(bottom, dc->height);
        for (int64_t y = top; y < bottom; ++y)
            for (int64_t x = left; x < right; ++x) Put(x, y);
    }
};

} // namespace

FontHandle CreateFontIndirect(const LogFont& font) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    auto* handle = new (std::nothrow) TextFont;
    if (!handle) return nullptr;
    handle->logFont = font;
    // A caller's record may lack the NUL.
    handle->logFont.faceName[31] = 0;
    handle->sized = ActiveBackend().Create(handle->logFont);
    // If the backend gives no font, the test font stands in, because the other calls use sized
    // without a check.
    if (!handle->sized) handle->sized = text::TestBackend().Create(handle->logFont);
    return handle;
}

// Drops only this handle's share of the sized font, which a backend's cache or another handle may
// still hold.
void DeleteFont(FontHandle font) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    delete font;
}

const LogFont* GetLogFont(FontHandle font) { return font ? &font->logFont : nullptr; }

bool GetTextMetrics(FontHandle font, TextMetrics* metrics) {
    if (!font || !metrics) return false;
    std::lock_guard<std::mutex> lock(g_textMutex);
    const text::FontMetricsData& m = font->sized->Metrics();
    *metrics = TextMetrics{};
    metrics->ascent = m.ascent;
    metrics->descent = m.descent;
    metrics->height = m.ascent + m.descent;
    metrics->internalLeading = m.internalLeading;
    metrics->aveCharWidth = m.aveCharWidth;
    metrics->maxCharWidth = m.maxCharWidth;
    metrics->weight = font->logFont.weight;
    metrics->italic = font->logFont.italic;
    metrics->underlined = font->logFont.underline;
    metrics->struckOut = font->logFont.strikeOut;
    metrics->charSet = font->logFont.charSet;
    return true;
}

bool GetCharAbcWidths(FontHandle font, uint32_t code, AbcWidths* abc) {
    if (!font || !abc) return false;
    std::lock_guard<std::mutex> lock(g_textMutex);
    // The grey image's box, so A places the grey outline where TextOut would.
    const text::GlyphImage& g = font->sized->Glyph(code, false);
    // Both branches sum to the advance. At advance 8 a blank gives 0, 1, 7 and a box with left 1
    // and width 6 gives 1, 6, 1; c is negative when the box reaches past the advance.
    if (g.blank || g.width <= 0) {
        abc->a = 0;
        abc->b = 1;
        abc->c = g.advance - 1;
    } else {
        abc->a = g.left;
        abc->b = static_cast<uint32_t>(g.width);
        abc->c = g.advance - g.left - g.width;
    }
    return true;
}

uint32_t GetGlyphOutlineGray8(FontHandle font, uint32_t code, GlyphMetrics* metrics, void* buffer,
                              uint32_t bufferSize) {
    if (!font) return 0;
    std::lock_guard<std::mutex> lock(g_textMutex);
    const text::GlyphImage& g = font->sized->Glyph(code, false);
    GlyphMetrics m;
    m.cellIncX = static_cast<int16_t>(g.advance);
    if (g.blank || g.width <= 0 || g.rows <= 0) {
        m.blackBoxX = 1;
        m.blackBoxY = 1;
        if (metrics) *metrics = m;
        return 0;
    }
    m.blackBoxX = static_cast<uint32_t>(g.width);
    m.blackBoxY = static_cast<uint32_t>(g.rows);
    m.originX = g.left;
    m.originY = g.top;
    if (metrics) *metrics = m;
    // A width of 5 gives a pitch of 8, so 3 rows need 24 bytes. A size query has its metrics
    // filled by now.
    const uint32_t pitch = (static_cast<uint32_t>(g.width) + 3u) & ~3u;
    const uint32_t size = pitch * static_cast<uint32_t>(g.rows);
    if (!buffer || bufferSize < size) return size;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, size);
    for (int32_t y = 0; y < g.rows; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
            const uint32_t c = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
            // Scales 0..255 to 0..64: 255 gives 16447 / 255 = 64, and 128 gives 8319 / 255 = 32.
            out[size_t(y) * pitch + size_t(x)] = static_cast<uint8_t>((c * 64u + 127u) / 255u);
        }
    return size;
}

// Splits the text and takes aliased advances just as TextOut does, so the result matches its pen
// movement: in the test font at height 16, a letter and a pair give 8 + 16 = 24.
int32_t GetTextExtent(FontHandle font, const char* text, int32_t length) {
    if (!font || !text || length <= 0) return 0;
    std::lock_guard<std::mutex> lock(g_textMutex);
    int64_t pen = 0;
    for (int32_t i = 0; i < length;) {
        const int n = text::CharBytes(text, i, length);
        pen += font->sized->Glyph(CodeAt(text, i, n), true).advance;
        i += n;
    }
    return static_cast<int32_t>(pen);
}

bool TextOut(Dib* dc, FontHandle font, int32_t x, int32_t y, const char* text, int32_t length, uint32_t colour) {
    if (!dc || !font || !text || length < 0) return false;
    std::lock_guard<std::mutex> lock(g_textMutex);
    // Recorded before the pixel check, so a context without pixels still logs the call.
    if (g_recording) g_records.push_back(TextOutRecord{x, y, std::string(text, size_t(length)), colour, font->logFont});
    if (!dc->pixels || dc->width <= 0 || dc->height <= 0) return true;
    const Target target{dc, FamilyColour(dc->family, colour)};
    const text::FontMetricsData& m = font->sized->Metrics();
    const int64_t baseline = int64_t(y) + m.ascent;
    int64_t pen = x;
    for (int32_t i = 0; i < length;) {
        const int n = text::CharBytes(text, i, length);
        const text::GlyphImage& g = font->sized->Glyph(CodeAt(text, i, n), true);
        i += n;
        if (!g.blank) {
            const int64_t left = pen + g.left, top = baseline - g.top;
            for (int32_t row = 0; row < g.rows; ++row) {
                const int64_t py = top + row;
                if (py < 0 || py >= dc->height) continue;
                const uint8_t* c = g.coverage.data() + size_t(row) * size_t(g.width);
                // Coverage of 128 and up is drawn in full, and the rest leaves the background
                // alone; Put clips the columns.
                for (int32_t col = 0; col < g.width; ++col)
                    if (c[col] >= 128) target.Put(left + col, py);
            }
        }
        pen += g.advance;
    }
    if (font->logFont.underline) {
        // pen is now at the end of the text, so the line also runs under blanks, and an empty text
        // gives a box of no width.
        const int64_t top = baseline + m.underlinePosition;
        target.Fill(x, top, pen, top + std::max(1, m.underlineThickness));
    }
    if (font->logFont.strikeOut) {
        const int64_t top = baseline - m.strikeOutPosition;
        target.Fill(x, top, pen, top + std::max(1, m.strikeOutThickness));
    }
    return true;
}

std::vector<FontFamily> EnumFontFamilies() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    std::vector<FontFamily> families = ActiveBackend().Families();
    // Names compare as unsigned bytes, so ASCII names come before those starting with a Shift-JIS
    // lead byte.
    std::sort(families.begin(), families.end(),
              [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; });
    return families;
}

void ClearGlyphCaches() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    // Existing handles keep their sized fonts alive through their own references.
    text::FreeTypeBackend().ClearGlyphCache();
    text::TestBackend().ClearGlyphCache();
}

void UseTextBackend(TextBackendKind kind) { g_backendKind.store(static_cast<int>(kind)); }

TextBackendKind CurrentTextBackend() {
    // Settles a still undecided -1, which would otherwise be cast to no listed kind.
    ActiveBackend();
    return static_cast<TextBackendKind>(g_backendKind.load());
}

void SetTextOutRecording(bool on) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    g_recording = on;
    // Turning recording off discards what was kept, so take the records first.
    if (!on) g_records.clear();
}

std::vector<TextOutRecord> TakeTextOutRecords() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    std::vector<TextOutRecord> out;
    out.swap(g_records);
    return out;
}

} // namespace platform
