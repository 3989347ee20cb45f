/*
 * Converts RGB555 blocks to 32-bit pixels through lookup tables, and supplies the tables that
 * reduce 8-bit channels to 5 or 6 bits. Each table is built at its first request and owned by the
 * codec until destruction. A failed build stores nothing, so the next request tries again;
 * meanwhile the accessors return null, which ConvertBlock reports as a memory error.
 */
#include "engine/ImageCodec.h"

#include <cstdlib>

namespace {

// E(v) = 8v + v/4: 0 -> 0, 31 -> 255.
constexpr uint32_t Expand5(uint32_t v) { return 8 * v + v / 4; }

// One entry for each 15-bit pixel, with top ORed into all of them. Pixel 0x4210 has 16 in each
// channel, 16 expands to 8 * 16 + 4 = 132, and the entry is top | 0x848484.
uint32_t* BuildRgb555(uint32_t top) {
    uint32_t* table = static_cast<uint32_t*>(std::malloc(32768 * sizeof(uint32_t)));
    if (!table) return nullptr;
    for (uint32_t i = 0; i < 32768; ++i)
        table[i] = top | Expand5(i >> 10) << 16 | Expand5((i >> 5) & 31) << 8 | Expand5(i & 31);
    return table;
}

// Since 248 = 8 * 31 and 252 = 4 * 63, fine holds the level scaled up plus the remainder that
// dithering compares with its threshold. For v = 128 at 5 bits, level is 15 and fine is 124, so
// the remainder is 124 - 8 * 15 = 4.
bool BuildLevels(uint16_t** level, uint16_t** fine, uint32_t levelMax, uint32_t fineMax) {
    uint16_t* l = static_cast<uint16_t*>(std::malloc(256 * sizeof(uint16_t)));
    uint16_t* f = static_cast<uint16_t*>(std::malloc(256 * sizeof(uint16_t)));
    // Both tables are stored or neither, which is why the callers need to test only the level
    // pointer.
    if (!l || !f) {
        std::free(l);
        std::free(f);
        return false;
    }
    for (uint32_t v = 0; v < 256; ++v) {
        l[v] = uint16_t(levelMax * v / 255);
        f[v] = uint16_t(fineMax * v / 255);
    }
    *level = l;
    *fine = f;
    return true;
}

EngineError ConvertBlock(const uint32_t* table, uint32_t* target, const uint16_t* source, int32_t width,
                         int32_t height) {
    if (!target || !source) return kEngineErrorNullPointer;
    if (!table) return kEngineErrorMemory;
    if (width <= 0 || height <= 0) return 0;
    const size_t count = size_t(width) * size_t(height);
    // Bit 15 is masked off because the table ends at index 32767. Rows are taken as packed, with
    // no pitch on either side.
    for (size_t i = 0; i < count; ++i) target[i] = table[source[i] & 0x7FFF];
    return 0;
}

} // namespace

ImageCodec::~ImageCodec() {
    std::free(m_rgb555To32);
    std::free(m_rgb555ToArgb);
    std::free(m_level5);
    std::free(m_level6);
    std::free(m_fine5);
    std::free(m_fine6);
}

const uint32_t* ImageCodec::Rgb555Table() {
    if (!m_rgb555To32) m_rgb555To32 = BuildRgb555(0);
    return m_rgb555To32;
}

const uint32_t* ImageCodec::Rgb555AlphaTable() {
    if (!m_rgb555ToArgb) m_rgb555ToArgb = BuildRgb555(0xFF000000u);
    return m_rgb555ToArgb;
}

bool ImageCodec::Build5BitTables() { return m_level5 || BuildLevels(&m_level5, &m_fine5, 31, 248); }
bool ImageCodec::Build6BitTables() { return m_level6 || BuildLevels(&m_level6, &m_fine6, 63, 252); }

const uint16_t* ImageCodec::Level5Table() { return Build5BitTables() ? m_level5 : nullptr; }
const uint16_t* ImageCodec::Fine5Table() { return Build5BitTables() ? m_fine5 : nullptr; }
const uint16_t* ImageCodec::Level6Table() { return Build6BitTables() ? m_level6 : nullptr; }
const uint16_t* ImageCodec::Fine6Table() { return Build6BitTables() ? m_fine6 : nullptr; }

EngineError ImageCodec::Rgb555To32(uint32_t* target, const uint16_t* source, int32_t width, int32_t height) {
    return ConvertBlock(Rgb555Table(), target, source, width, height);
}

EngineError ImageCodec::Rgb555ToArgb(uint32_t* target, const uint16_t* source, int32_t width, int32_t height) {
    return ConvertBlock(Rgb555AlphaTable(), target, source, width, height);
}
