#pragma once

#include <cstdint>

namespace platform {

constexpr int RAND_MAX_VALUE = 0x7FFF;

// The classic runtime-library generator: state = state * 214013 + 2531011, value =
// (state >> 16) & 0x7FFF. Same seed, same sequence, on every system. The state starts
// at 1, as if SRand(1) had been called.
void SRand(uint32_t seed);
int Rand();

} // namespace platform
