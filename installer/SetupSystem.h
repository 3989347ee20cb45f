#pragma once
// The start-up's look at the system: the operating-system code and the installed
// graphics runtime's version.
#include <cstdint>

// Versions are major * 256 + minor.
constexpr int32_t kRuntimeVersions[] = {0x100, 0x200, 0x300, 0x500, 0x600, 0x601, 0x700, 0x800};

// The version the probe finds: 0 when nothing usable is installed.
int32_t FindGraphicsRuntimeVersion();
// 0 when the installed version is at least the required one, 1 when older, 2 none.
int ProbeDirectXVersion(int32_t required);
