#pragma once

// Storage for a piece of the platform's state that is built before anything runs and
// never destroyed: the game's global objects still use the platform from their
// destructors after main returns, whatever order the files were linked in.
namespace platform {

template <class T>
union Lasting {
    constexpr Lasting() : value() {}
    ~Lasting() {}
    T value;
};

} // namespace platform
