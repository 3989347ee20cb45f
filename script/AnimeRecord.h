#pragma once
#include <cstddef>
#include <cstdint>

// The 512-byte sprite record of the definition data (blink, mouth and full
// animations), the same in memory and in "tovu_define.dat".
struct AnimeRecord {
    char name[260];    // image name (blink, mouth) or the group's background (full)
    char group[200];   // mouth records: the mouth group's name
    int32_t srcX;
    int32_t srcY;
    int32_t width;
    int32_t height;
    int32_t maskX;
    int32_t maskY;
    int32_t offsetX;
    int32_t offsetY;
    int32_t frames;
    int32_t frameMs;
    int32_t repeatMs;
    int32_t randomMs;
    int32_t key;       // full records: index within the group, set on load
};
static_assert(sizeof(AnimeRecord) == 512);
static_assert(offsetof(AnimeRecord, srcX) == 460);
static_assert(offsetof(AnimeRecord, maskX) == 476);
static_assert(offsetof(AnimeRecord, offsetX) == 484);
static_assert(offsetof(AnimeRecord, frames) == 492);
static_assert(offsetof(AnimeRecord, key) == 508);
