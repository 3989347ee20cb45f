#pragma once

// Drive letters, their types and volume labels. C: is the user's home folder and Z: the
// root folder (fixed drives). A folder whose host name has no Shift-JIS form gets a
// fixed drive of its own, from Y: down (see MapFolderDrive). Discs are folders standing
// for CD-ROM drives:
//  - VELM_DISCS="D=/path/to/disc1|PLUVINEK;E=/mnt/disc2|LABEL2" names them (letter,
//    folder, label; without a label the folder's name is the label);
//  - mounted iso9660 and udf volumes are found as well, with their labels.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t DRIVE_UNKNOWN = 0;
constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_REMOVABLE = 2;
constexpr uint32_t DRIVE_FIXED = 3;
constexpr uint32_t DRIVE_REMOTE = 4;
constexpr uint32_t DRIVE_CDROM = 5;
constexpr uint32_t DRIVE_RAMDISK = 6;

struct DriveInfo {
    char letter = 0;       // 'A' to 'Z'
    uint32_t type = DRIVE_NO_ROOT_DIR;
    std::string root;      // host folder, UTF-8, no trailing "/" (except "/")
    std::string label;     // Shift-JIS
};

uint32_t GetDriveType(char letter);
// false when the drive has no readable label.
bool GetVolumeLabel(char letter, std::string* labelSjis);
// Bytes available to the caller on the drive; false when unknown.
bool GetFreeBytes(char letter, uint64_t* bytes);
// The host root of a drive ("" when the letter is not mapped).
std::string DriveRoot(char letter);
// Every mapped drive, by letter.
std::vector<DriveInfo> ListDrives();

// The letter of a fixed drive standing for the host folder (the same letter every time
// for the same folder), so that paths below it need not spell the folder's host name;
// 0 when no letter is free.
char MapFolderDrive(const std::string& hostFolder);

// Tests set the disc table themselves (replaces VELM_DISCS and the mounted volumes).
void SetDiscsForTest(const std::vector<DriveInfo>& discs);
void ClearDiscsForTest();
// Tests may move C: elsewhere (a temporary folder standing for the home folder).
void SetHomeDriveForTest(const std::string& hostFolder);

} // namespace platform
