#pragma once

#include <cstdint>

#include "engine/String.h"

// The installed font faces, filled once at start (the configuration screen lists them).
inline constexpr int32_t kFontFaceNameCapacity = 1000;
extern String g_FontFaceNames[kFontFaceNameCapacity];
extern int32_t g_FontFaceCount;

// Adds one enumerated face; 0 stops the enumeration (the table is full), else 1.
// Raster and device faces, vertical ("@"), "$" and "&" faces and "Symbol" are skipped.
int32_t EnumInstalledFontsProc(const char* faceName, uint32_t fontType);
// Clears the table and fills it from the text backend's families.
void EnumerateInstalledFonts();
// 1 when the table holds the face (letter case ignored), else 0.
int32_t IsFontInstalled(const char* faceName);
// Copies a face name into a 32-byte face field, cut at a character boundary.
void CopyFaceName(char (&field)[32], const char* name);
