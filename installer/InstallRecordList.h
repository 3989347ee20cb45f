#pragma once
// What an installation put on the disc, kept in a file of our own beside the install
// record, so that the uninstallation removes that and nothing else.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file as the installation left it: a file that no longer has this size and time has
// been changed or replaced since, and is the player's.
struct InstalledFile {
    std::string path;  // below the installation folder
    uint64_t size = 0;
    int64_t modified = 0;  // nanoseconds
};

struct InstallRecordList {
    std::string folder;                // the installation folder it was made for
    std::vector<InstalledFile> files;  // below the folder
    std::vector<std::string> folders;  // folders made below it ("." is the folder itself)
    std::vector<std::string> above;    // folders made above it (whole paths)
    std::vector<std::string> links;    // shortcuts made (whole paths)
};

// Shift-JIS text, one entry a line; a name that cannot be written on a line is left out
// (and so stays on the disc).
std::string ComposeInstallRecordList(const InstallRecordList& list);
// False when the bytes are no such list. Lines that cannot be read, and names that would
// lead out of the folder, are skipped.
bool ParseInstallRecordList(std::string_view bytes, InstallRecordList* list);
