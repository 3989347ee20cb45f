#pragma once
// Files in the Windows LZ format ("SZDD"): LZ77 with a 4096-byte window that starts
// filled with blanks. A file without the signature is taken as it is, as the Windows
// LZ library reads it.
#include <cstddef>
#include <string>
#include <string_view>

// The expanded bytes of a file; false when the file is damaged (a truncated header, a
// match before any output ends nothing: the window is defined from the start) or would
// expand beyond limit bytes.
bool LzExpand(std::string_view file, std::string* out, std::size_t limit);
// Compresses bytes into an "SZDD" file (for our own picture files).
std::string LzCompress(std::string_view bytes);
