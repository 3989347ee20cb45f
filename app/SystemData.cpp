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
    std::memset(block.fontFace, 0, sizeof block.fontFace);
    std::memcpy(block.fontFace, kDefaultFontFace, sizeof kDefaultFontFace);
}

void SystemData::SetFolder(const char* folderPath) { folder = folderPath ? folderPath : ""; }

void SystemData::SetWriter(FileWriter w) { writer = w; }

void SystemData::TerminateStrings() {
    for (auto& name : block.sceneBackgrounds)
        name[kSceneBackgroundNameSize - 1] = 0;
    block.fontFace[kFontFaceSize - 1] = 0;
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
    // The flags of a file that could not be read may still be recovered from it.
    if (damaged) {
        if (!platform::KeepDamagedCopy(FilePath())) {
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
    MemoryFile file;
    MemoryFile plain;
    StreamScrambler scrambler;
    if (file.LoadFromFile(FilePath().c_str(), 0) != 0 || scrambler.DecodeFile(&file, &plain) != 0 || !plain.GetBuffer()) {
        damaged = damaged || platform::FileExists(FilePath());
        return 0;
    }
    // A cut or overlong file still gives what it holds, but is not the file as written.
    damaged = size_t(plain.GetBufferSize()) != kBlockSize;
    const size_t n = std::min<size_t>(plain.GetBufferSize(), kBlockSize);
    std::memcpy(&block, plain.GetBuffer(), n);
    TerminateStrings();
    return 1;
}
