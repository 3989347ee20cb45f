#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kManagerCount = 13;

// The rows of the managers' table in the order their globals were built ("1 2 ... 13").
std::string BuiltManagers();
