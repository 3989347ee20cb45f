#pragma once

// One alias of the scenario's alias table: a 40-byte name and a 10-byte value,
// both NUL-terminated.
struct AliasEntry {
    char name[40];
    char value[10];
};
static_assert(sizeof(AliasEntry) == 50);

inline constexpr int kAliasCount = 200;
