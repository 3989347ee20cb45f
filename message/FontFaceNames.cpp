/*
 * Collects the names of usable installed fonts in a fixed table and looks names up there, so
 * EnumerateInstalledFonts has to run before IsFontInstalled can find one.
 */
#include "message/FontFaceNames.h"

#include <cstring>

#include "platform/Sjis.h"
#include "platform/Text.h"

int32_t g_FontFaceCount = 0;

int32_t EnumInstalledFontsProc(const char* faceName, uint32_t fontType) {
    // Zero stops the enumeration once the table is full; a skipped font returns 1 to go on.
    if (g_FontFaceCount >= kFontFaceNameCapacity) return 0;
    if (fontType & (platform::kFontTypeRaster | platform::kFontTypeDevice)) return 1;
    if (!faceName || !*faceName) return 1;
    if (faceName[0] == '@' || faceName[0] == '$' || faceName[0] == '&') return 1;
    if (platform::CompareNoCase(faceName, "Symbol") == 0) return 1;
    g_FontFaceNames[g_FontFaceCount++].Assign(faceName);
    return 1;
}

void EnumerateInstalledFonts() {
    g_FontFaceCount = 0;
    for (const platform::FontFamily& f : platform::EnumFontFamilies())
        if (!EnumInstalledFontsProc(f.name.c_str(), f.type)) break;
}

int32_t IsFontInstalled(const char* faceName) {
    if (!faceName) return 0;
    for (int32_t i = 0; i < g_FontFaceCount; ++i)
        if (platform::CompareNoCase(g_FontFaceNames[i].c_str(), faceName) == 0) return 1;
    return 0;
}

void CopyFaceName(char (&field)[32], const char* name) {
    std::memset(field, 0, sizeof(field));
    if (!name) return;
    size_t i = 0;
    while (name[i]) {
        const size_t step = platform::IsSjisLeadByte(uint8_t(name[i])) && name[i + 1] ? 2 : 1;
        // At most 31 bytes, and no half character: a pair starting at 30 is left out, and the
        // zeroed rest ends the name.
        if (i + step > sizeof(field) - 1) break;
        i += step;
    }
    std::memcpy(field, name, i);
}
