/*
 * Fixes the byte layout of one game state, which SaveData copies to and from the unscrambled file
 * image with memcpy and clears with memset. The fields must therefore stay plain data, without
 * pointers or owning types. A moved or resized field would misread existing saves, so the
 * assertions below stop the build when a checked offset changes.
 */
#pragma once
// One game state: the current game and each of the 100 save slots share this
// layout, in memory and in "tovu_save.sav" (little-endian).
#include <cstddef>
#include <cstdint>

#include "script/FlagChangeList.h"
#include "script/LocalFlags.h"
#include "script/StringFlags.h"

struct SaveRecord {
    // Set to 1 by SaveToSlot; LoadFromSlot refuses a slot with any other value.
    uint8_t used;
    uint8_t reserved1;
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    char title[141];
    char memo[101];
    char comment[602];
    uint32_t currentOpcodePos;
    // LoadFromSlot raises a value below 12 to 12, so 0 in a fresh record resumes at offset 12.
    uint32_t resumePos;
    uint8_t musicTrack;
    uint8_t gosubDepth;
    uint8_t reserved2[2];
    uint32_t gosubStack[10];
    uint8_t trainer;
    char backgroundName[260];
    uint8_t backgroundIsColour;
    uint8_t layerKinds[20];
    // Named filler keeps alignment explicit: layerKinds ends at 1186, and these two bytes bring
    // layerX to 1188, a multiple of 4.
    uint8_t reserved3[2];
    int32_t layerX[20];
    int32_t layerY[20];
    // Each name has 19 usable bytes, as TerminateStrings forces the last one to zero.
    char layerNames[20][20];
    int32_t envType;
    char loopSoundName[260];
    char workImageNames[20][260];
    char movieName[260];
    int32_t movieRect[4];
    int32_t colourMode;
    uint8_t colourRgb[3];
    uint8_t reserved4;
    LocalFlags localFlags;
    StringFlags stringFlags;
    uint8_t reserved5[3];
    int32_t fullAnimeSwitch;
    FlagChangeList changeList;
};

// A hundred records make a plain file image of 2,612,800 bytes.
static_assert(sizeof(SaveRecord) == 26128);
static_assert(offsetof(SaveRecord, year) == 2);
static_assert(offsetof(SaveRecord, title) == 8);
static_assert(offsetof(SaveRecord, memo) == 149);
static_assert(offsetof(SaveRecord, comment) == 250);
static_assert(offsetof(SaveRecord, currentOpcodePos) == 852);
static_assert(offsetof(SaveRecord, resumePos) == 856);
static_assert(offsetof(SaveRecord, musicTrack) == 860);
static_assert(offsetof(SaveRecord, gosubDepth) == 861);
static_assert(offsetof(SaveRecord, gosubStack) == 864);
static_assert(offsetof(SaveRecord, trainer) == 904);
static_assert(offsetof(SaveRecord, backgroundName) == 905);
static_assert(offsetof(SaveRecord, backgroundIsColour) == 1165);
static_assert(offsetof(SaveRecord, layerKinds) == 1166);
static_assert(offsetof(SaveRecord, layerX) == 1188);
static_assert(offsetof(SaveRecord, layerY) == 1268);
static_assert(offsetof(SaveRecord, layerNames) == 1348);
static_assert(offsetof(SaveRecord, envType) == 1748);
static_assert(offsetof(SaveRecord, loopSoundName) == 1752);
static_assert(offsetof(SaveRecord, workImageNames) == 2012);
static_assert(offsetof(SaveRecord, movieName) == 7212);
static_assert(offsetof(SaveRecord, movieRect) == 7472);
static_assert(offsetof(SaveRecord, colourMode) == 7488);
static_assert(offsetof(SaveRecord, colourRgb) == 7492);
static_assert(offsetof(SaveRecord, localFlags) == 7496);
static_assert(offsetof(SaveRecord, stringFlags) == 10696);
static_assert(offsetof(SaveRecord, fullAnimeSwitch) == 22920);
static_assert(offsetof(SaveRecord, changeList) == 22924);
static_assert(offsetof(SaveRecord, changeList.count) == 26124);
