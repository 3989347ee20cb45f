#include "app/SystemData.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/AppContext.h"
#include "app/FailureReport.h"
#include "engine/MemoryFile.h"
#include "engine/StreamScrambler.h"
#include "platform/FileSystem.h"

namespace {

// "ＭＳ ゴシック" in Shift-JIS.
constexpr char kDefaultFontFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

} // namespace

SystemData::SystemData() {
    std::memset(&block, 0, sizeof block);
    SetDefaults();
}

SystemData::~SystemData() = default;

void SystemData::SetDefaults() {
    block.fullScreen = 0;
    block.transitionLevel = 0;
    block.skipUnread = 0;
    block.keepSkipAfterChoice = 0;
    block.keepAutoAfterChoice = 0;
    block.musicVolume = 90;
    block.voiceVolume = 100;
    block.effectVolume = 100;
    block.musicOff = 0;
    block.textSpeed = 20;
    block.autoWait = 30;
    block.textColour = {0xFF, 0xFF, 0xFF, 0xFF};
    block.shadowColour = {0xFF, 0x00, 0x00, 0x00};
    block.backlogTextColour = {0xFF, 0xFF, 0xFF, 0xFF};
    block.backlogShadowColour = {0xFF, 0x00, 0x00, 0x00};
    const uint8_t reserved[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x00, 0x00, 0x00};
    std::memcpy(block.reserved36, reserved, sizeof reserved);
    block.frameStyle = 0;
    block.fullAnimations = 1;
    block.blinkAnimations = 1;
    block.mouthAnimations = 1;
    block.reserved58560 = 1;
    SetDefaultFontFace();
}

void SystemData::SetDefaultFontFace() {
    std::memset(block.fontFace, 0, sizeof block.fontFace);
    std::memcpy(block.fontFace, kDefaultFontFace, sizeof kDefaultFontFace);
}

void SystemData::SetFolder(const char* folderPath) { folder = folderPath ? folderPath : ""; }

void SystemData::SetWriter(FileWriter w) { writer = w; }

namespace {

template <typename T>
void Clamp(T& v, T low, T high) { v = std::clamp(v, low, high); }

// A switch holds 0 or 1; anything else is damage and reads as its default.
template <typename T>
void Switch(T& v, T byDefault) {
    if (v != 0 && v != 1)
        v = byDefault;
}

// Printable Shift-JIS up to the first NUL: single bytes 20-7E and A1-DF, pairs of a lead
// byte 81-9F or E0-FC and a trail byte 40-7E or 80-FC.
bool IsFaceName(const char* s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    if (!*p)
        return false;
    for (; *p; ++p) {
        if ((*p >= 0x20 && *p <= 0x7E) || (*p >= 0xA1 && *p <= 0xDF))
            continue;
        if (!((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)))
            return false;
        ++p;
        if (!((*p >= 0x40 && *p <= 0x7E) || (*p >= 0x80 && *p <= 0xFC)))
            return false;
    }
    return true;
}

} // namespace

// Every field that has a range is brought into it, so that a damaged block is never used
// or written back as it came: numbers to the nearest end, switches to their defaults,
// read marks to their one bit, names ending within their fields.
void SystemData::ClampToRanges() {
    Switch<uint8_t>(block.fullScreen, 0);
    Clamp<uint8_t>(block.transitionLevel, 0, 2);
    Switch<uint8_t>(block.skipUnread, 0);
    Switch<uint8_t>(block.keepSkipAfterChoice, 0);
    Switch<uint8_t>(block.keepAutoAfterChoice, 0);
    for (uint8_t* volume : {&block.musicVolume, &block.voiceVolume, &block.effectVolume})
        Clamp<uint8_t>(*volume, 0, 100);
    Switch<uint8_t>(block.musicOff, 0);
    Switch<uint8_t>(block.listedSpeakersOnly, 0);
    Switch<uint8_t>(block.muteListedSpeakers, 0);
    Clamp(block.textSpeed, 1, 200);
    Clamp(block.autoWait, 1, 50);
    Clamp(block.frameStyle, 0, 4);
    for (auto& name : block.sceneBackgrounds)
        name[kSceneBackgroundNameSize - 1] = 0;
    for (int32_t& seen : block.cgSeenFlags)
        Switch(seen, 0);
    for (int32_t& unlocked : block.sceneFlags)
        Switch(unlocked, 0);
    for (uint8_t& mark : block.readMarks)
        mark &= 1;
    Switch(block.fullAnimations, 1);
    Switch(block.blinkAnimations, 1);
    Switch(block.mouthAnimations, 1);
    block.fontFace[kFontFaceSize - 1] = 0;
    const size_t n = std::strlen(block.fontFace);
    if (IsFaceName(block.fontFace))
        std::memset(block.fontFace + n, 0, sizeof block.fontFace - n);
    else
        SetDefaultFontFace();
}

std::string SystemData::FilePath() const {
    if (!folder.empty())
        return folder + "\\" + kFileName;
    return std::string(g_AppContext.programFolder.c_str()) + "\\" + kFileName;
}

int32_t SystemData::Save() {
    MemoryFile plain;
    if (plain.SetBufferSize(kBlockSize) != 0 || plain.GetBufferSize() != kBlockSize)
        return 0;
    std::memcpy(plain.GetBuffer(), &block, kBlockSize);
    MemoryFile scrambled;
    StreamScrambler scrambler;
    if (scrambler.EncodeFile(&plain, &scrambled) != 0)
        return 0;
    // Written beside the file and renamed over it: the settings file is replaced whole
    // or not at all, so a failed save never costs the progress it holds.
    const FileWriter write = writer ? writer : platform::WriteWholeFileAtomic;
    // A file that could not be read and could not be moved aside then may still give back
    // the flags and marks: it is never written over.
    if (damaged) {
        if (!SetDamagedFileAside(FilePath(), DamagedFile::Settings, &told)) {
            ReportWriteFailure(FilePath());
            return 0;
        }
        damaged = false;
    }
    if (!write(FilePath(), scrambled.GetBuffer(), size_t(scrambled.GetBufferPosition()))) {
        ReportWriteFailure(FilePath());
        return 0;
    }
    return 1;
}

int32_t SystemData::Load() {
    const std::string path = FilePath();
    // What a killed write left beside the file is never taken for it.
    platform::RemoveLeftoverTemporaries(path);
    MemoryFile file;
    MemoryFile plain;
    StreamScrambler scrambler;
    if (file.LoadFromFile(path.c_str(), 0) != 0 || scrambler.DecodeFile(&file, &plain) != 0 || !plain.GetBuffer()) {
        damaged = !SetDamagedFileAside(path, DamagedFile::Settings, &told);
        return 0;
    }
    // A cut or overlong file still gives what it holds, but is not the file as written.
    damaged = size_t(plain.GetBufferSize()) != kBlockSize && !SetDamagedFileAside(path, DamagedFile::Settings, &told);
    const size_t n = std::min<size_t>(plain.GetBufferSize(), kBlockSize);
    std::memcpy(&block, plain.GetBuffer(), n);
    ClampToRanges();
    return 1;
}
