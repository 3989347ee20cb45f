// The relaunch from a temporary copy and the hand-over of the launch folder through
// "current.tmp": the copy waits until the first instance has ended, so the installed
// program file and its folder can be removed by an uninstallation.
#include <cstring>

#include "installer/SetupController.h"
#include "installer/SetupMain.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Sjis.h"

namespace {

constexpr std::size_t kFolderField = 260;

// The 260-byte record of "current.tmp": the folder, NUL, zero bytes after it.
std::string FolderRecord(std::string_view folder) {
    std::string rec(kFolderField, '\0');
    std::memcpy(rec.data(), folder.data(), std::min(folder.size(), kFolderField - 1));
    return rec;
}

bool WriteFolderRecord(const std::string& path, std::string_view folder) {
    const std::string rec = FolderRecord(folder);
    if (platform::WriteWholeFileAtomic(path, rec.data(), rec.size())) return true;
    platform::DeleteFile(path);
    return false;
}

// Reads up to 260 bytes; the folder is the text before the first NUL.
bool ReadFolderRecord(const std::string& path, std::string* folder, bool* opened) {
    std::string bytes;
    *opened = platform::ReadWholeFile(path, &bytes);
    if (!*opened || bytes.empty()) return false;
    bytes.resize(std::min(bytes.size(), kFolderField));
    const std::size_t nul = bytes.find('\0');
    *folder = bytes.substr(0, nul == std::string::npos ? kFolderField - 1 : nul);
    return true;
}

}  // namespace

std::string SetupController::HandoverFolder() const {
    if (nt5) {
        std::string windows = "C:\\WINDOWS";
        std::string profile = windows.substr(0, 3) + "Documents and Settings\\" + std::string(profileName.view()) + "\\";
        return profile + "Local Settings\\Temp\\";
    }
    return WithSeparator(platform::TempFolder());
}

int SetupController::SyncCurrentDirFile() {
    const std::string current = platform::GetCurrentDirectory();
    if (current.empty()) {
        ShowSystemError();
        return 0;
    }
    launchFolder.Assign(WithSeparator(current));
    if (firstLaunchFolder.empty()) firstLaunchFolder.Assign(launchFolder.view());
    const std::string user = platform::GetUserName();
    const std::string userComputer = user + "." + platform::GetComputerName();
    profileName.Assign(user);
    const std::string t = HandoverFolder();
    const std::string p = t + "current.tmp";
    std::string stored;
    bool opened = false;
    bool read = ReadFolderRecord(p, &stored, &opened);
    if (!opened) {
        CreateDirectoryChain(t);
        read = ReadFolderRecord(p, &stored, &opened);
    }
    if (opened) {
        if (!read) {
            platform::DeleteFile(p);
            return 1;
        }
        if (platform::CompareNoCase(t, launchFolder.view()) == 0) {
            ReadCurrentDirFile();
            return 1;
        }
        if (stored == launchFolder.view()) return 1;
        WriteFolderRecord(p, launchFolder.view());
        return 1;
    }
    if (nt5) {
        // The profile folder may be named by the user alone or with the computer's name.
        profileName.Assign(userComputer);
        const std::string alt = HandoverFolder() + "current.tmp";
        if (platform::FileExists(alt)) {
            platform::DeleteFile(alt);
            return 1;
        }
        profileName.Assign(user);
        if (WriteFolderRecord(HandoverFolder() + "current.tmp", launchFolder.view())) return 1;
        profileName.Assign(userComputer);
        if (WriteFolderRecord(HandoverFolder() + "current.tmp", launchFolder.view())) return 1;
        return 0;
    }
    return WriteFolderRecord(p, launchFolder.view()) ? 1 : 0;
}

void SetupController::ReadCurrentDirFile() {
    const std::string p = HandoverFolder() + "current.tmp";
    std::string stored;
    bool opened = false;
    if (ReadFolderRecord(p, &stored, &opened)) launchFolder.Assign(stored);
    platform::DeleteFile(p);
}
