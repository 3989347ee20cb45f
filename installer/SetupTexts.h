#pragma once
// The installer's own texts are written here in UTF-8 and shown in Shift-JIS.
#include <string>
#include <string_view>

// The Shift-JIS bytes of a UTF-8 text (converted once and kept).
const std::string& SJ(std::string_view utf8);
