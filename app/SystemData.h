#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The persistent flag tables inside the settings block.
inline constexpr int32_t kGlobalFlagCount = 800;
inline constexpr int32_t kCgSeenFlagCount = 600;
inline constexpr int32_t kSceneCount = 100;
inline constexpr int32_t kReadMarkCount = 50000;
inline constexpr int32_t kSceneBackgroundNameSize = 20;
inline constexpr int32_t kFontFaceSize = 608;

using GlobalFlags = int32_t[kGlobalFlagCount];
using CgSeenFlags = int32_t[kCgSeenFlagCount];
using SceneFlags = int32_t[kSceneCount];
// Bit 0 of each byte: the text line with that serial number has been shown.
using ReadMarks = uint8_t[kReadMarkCount];

// A message colour as stored: opacity, then red, green, blue.
struct SettingsColour {
    uint8_t opacity;
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    uint32_t ToColorRef() const { return uint32_t(blue) << 16 | uint32_t(green) << 8 | red; }
};

// The 59,172-byte block of settings and persistent progress; the file payload byte for
// byte (little-endian, no gaps: every 32-bit field falls on a multiple of 4).
struct SystemDataBlock {
    uint8_t fullScreen;          // 0 windowed, 1 full screen
    uint8_t transitionLevel;     // 0 all, 1 reduced, 2 none
    uint8_t skipUnread;          // 1: skip mode runs through unread lines too
    uint8_t keepSkipAfterChoice;
    uint8_t keepAutoAfterChoice;
    uint8_t musicVolume;         // 0..100
    uint8_t voiceVolume;         // 0..100
    uint8_t effectVolume;        // 0..100
    uint8_t musicOff;            // non-zero: no new music track starts
    uint8_t listedSpeakersOnly;
    uint8_t muteListedSpeakers;
    uint8_t reserved11;
    int32_t textSpeed;           // ms per glyph, 1..200
    int32_t autoWait;            // units of 40 ms, 1..50
    SettingsColour textColour;
    SettingsColour shadowColour;
    SettingsColour backlogTextColour;
    SettingsColour backlogShadowColour;
    uint8_t reserved36[8];
    int32_t frameStyle;          // message window frame 0..4
    int32_t sceneStartPositions[kSceneCount];
    char sceneBackgrounds[kSceneCount][kSceneBackgroundNameSize];
    uint8_t sceneBgmTracks[kSceneCount];
    GlobalFlags globalFlags;     // flag 10 set: movies are skipped
    CgSeenFlags cgSeenFlags;
    SceneFlags sceneFlags;
    ReadMarks readMarks;
    int32_t fullAnimations;
    int32_t blinkAnimations;
    int32_t mouthAnimations;
    int32_t reserved58560;
    char fontFace[kFontFaceSize]; // message font face, Shift-JIS, NUL-terminated
};

static_assert(std::endian::native == std::endian::little, "the block is stored as it lies in memory");
static_assert(sizeof(SystemDataBlock) == 59172);
static_assert(offsetof(SystemDataBlock, musicVolume) == 5);
static_assert(offsetof(SystemDataBlock, textSpeed) == 12);
static_assert(offsetof(SystemDataBlock, autoWait) == 16);
static_assert(offsetof(SystemDataBlock, textColour) == 20);
static_assert(offsetof(SystemDataBlock, backlogShadowColour) == 32);
static_assert(offsetof(SystemDataBlock, reserved36) == 36);
static_assert(offsetof(SystemDataBlock, frameStyle) == 44);
static_assert(offsetof(SystemDataBlock, sceneStartPositions) == 48);
static_assert(offsetof(SystemDataBlock, sceneBackgrounds) == 448);
static_assert(offsetof(SystemDataBlock, sceneBgmTracks) == 2448);
static_assert(offsetof(SystemDataBlock, globalFlags) == 2548);
static_assert(offsetof(SystemDataBlock, cgSeenFlags) == 5748);
static_assert(offsetof(SystemDataBlock, sceneFlags) == 8148);
static_assert(offsetof(SystemDataBlock, readMarks) == 8548);
static_assert(offsetof(SystemDataBlock, fullAnimations) == 58548);
static_assert(offsetof(SystemDataBlock, blinkAnimations) == 58552);
static_assert(offsetof(SystemDataBlock, mouthAnimations) == 58556);
static_assert(offsetof(SystemDataBlock, reserved58560) == 58560);
static_assert(offsetof(SystemDataBlock, fontFace) == 58564);

// The settings and persistent flags, kept in "tovu_system.dat" in the program folder.
class SystemData {
public:
    static constexpr const char* kFileName = "tovu_system.dat";
    static constexpr size_t kBlockSize = sizeof(SystemDataBlock);

    SystemData();
    virtual ~SystemData();
    SystemData(const SystemData&) = delete;
    SystemData& operator=(const SystemData&) = delete;

    // Writes the defaults of the settings; flags, scene tables, read marks and
    // bytes 9 to 11 keep their values (the configuration reset relies on it).
    void SetDefaults();
    // Scrambles the block into the settings file through a temporary file and a rename,
    // so a failed write leaves the previous file intact. 1 saved, 0 failed (no message).
    int32_t Save();
    // Reads the settings file; a missing or undecodable file leaves the block as it is, and
    // one that is there but not whole is renamed beside itself (the player told once).
    // Values outside their ranges are brought into them. 1 loaded, 0 not.
    int32_t Load();

    // The folder the file lives in (a path of platform/FileSystem.h); empty: the
    // program folder of g_AppContext.
    void SetFolder(const char* folderPath);
    // Writes a whole file in one piece; tests put a failing writer in. Null: the
    // platform's atomic writer.
    using FileWriter = bool (*)(std::string_view path, const void* data, size_t size);
    void SetWriter(FileWriter writer);

    SystemDataBlock block;

private:
    void ClampToRanges();
    void SetDefaultFontFace();
    std::string FilePath() const;
    std::string folder;
    FileWriter writer = nullptr;
    // A file that could not be read whole is moved aside when it is found; when it could
    // not be, it stays and no save replaces it.
    bool damaged = false;
    bool told = false;  // the player knows of the damaged file
};

extern SystemData g_SystemData;
