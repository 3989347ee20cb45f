#pragma once

#include <cstdint>

// The transition number: 0 to 87 select an effect through the dispatch table; every
// other value is the plain copy.
using TransitionType = int32_t;
inline constexpr TransitionType kTransitionTypeCount = 88;

// The effect-level setting (a byte of the system settings): 0 all effects, 1 the reduced
// set (numbers mapped to the dissolve 10 or the cross-fade 20), 2 none. Any other value
// behaves as 0.
using TransitionLevel = uint8_t;
inline constexpr TransitionLevel kTransitionLevelAll = 0;
inline constexpr TransitionLevel kTransitionLevelReduced = 1;
inline constexpr TransitionLevel kTransitionLevelNone = 2;

inline constexpr TransitionType kTransitionCopy = 0;
inline constexpr TransitionType kTransitionDissolve = 10;
inline constexpr TransitionType kTransitionCrossFade = 20;
inline constexpr TransitionType kTransitionShake = 70;
inline constexpr TransitionType kTransitionFlash = 71;
