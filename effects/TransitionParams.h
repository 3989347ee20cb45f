#pragma once

#include <cstdint>

// Passed with a transition; only the rule-image transition, the shake and the two flashes
// read it. The name is the rule image's, Shift-JIS, NUL-terminated.
struct TransitionParams {
    int32_t value[8];
    char name[260];
};
