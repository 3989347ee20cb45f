#pragma once

#include <cstdint>

// Slots of the screen table; 9 has no screen and selecting it ends the frame loop.
using ScreenIndex = int32_t;

inline constexpr ScreenIndex kScreenLogo = 0;
inline constexpr ScreenIndex kScreenTitle = 1;
inline constexpr ScreenIndex kScreenGame = 2;
inline constexpr ScreenIndex kScreenCgGallery = 3;
inline constexpr ScreenIndex kScreenRecollection = 4;
inline constexpr ScreenIndex kScreenMusicRoom = 5;
inline constexpr ScreenIndex kScreenConfig = 6;
inline constexpr ScreenIndex kScreenSaveLoad = 7;
inline constexpr ScreenIndex kScreenEnding = 8;
inline constexpr ScreenIndex kScreenQuit = 9;
inline constexpr int32_t kScreenSlotCount = 10;
