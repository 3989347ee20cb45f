#pragma once
// Whole-file reads and writes of the installer, on Windows-style Shift-JIS paths.
#include <string>
#include <string_view>

bool SetupReadWholeFile(const char* path, std::string& bytes);
bool SetupWriteWholeFile(const char* path, std::string_view bytes);
