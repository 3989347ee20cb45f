// What follows a finished run: the installer's own copy, the shortcuts and the install
// record (written after an installation, read by every later start), the game start,
// and the clean-up after an uninstallation.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/SetupController.h"
#include "installer/SetupInstallGuard.h"
#include "installer/SetupMain.h"
#include "installer/SetupString.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Sjis.h"
#include "platform/Volumes.h"

namespace {

// The Windows folder of the systems that keep the record there.
const char* const kWindowsFolder = "C:\\WINDOWS";
const char* const kRecordSignature = "◇◆　Quor　2004　◆◇";

std::function<bool(std::string_view)> g_runningHook;

std::string DriveRoot(std::string_view path) { return std::string(path.substr(0, std::min<std::size_t>(3, path.size()))); }

// Removes the empty folders of path (ending in "\") from the leaf upwards, but none of
// stop and above: the special folders the installer's own folders live in stay. With a
// guard, only the folders it allows.
void RemoveFoldersBelow(std::string path, const std::string& stop, const RemovalGuard* guard = nullptr) {
    path = std::string(WithoutSeparator(path));
    const std::string limit(WithoutSeparator(stop));
    while (path.size() > limit.size() && path.size() > 3 &&
           platform::CompareNoCase(std::string_view(path).substr(0, limit.size()), limit) == 0) {
        if (guard && !guard->MayRemoveFolder(path)) break;
        if (!platform::RemoveDirectory(path)) break;
        const std::size_t cut = LastSeparator(path);
        if (cut == std::string::npos) break;
        path.resize(cut);
    }
}

// The folder below which the installer's own start-menu folder lives.
std::string StartMenuBase(const SetupController& c) {
    if (c.nt5)
        return DriveRoot(kWindowsFolder) + "Documents and Settings\\" + std::string(c.profileName.view()) +
               SJ("\\スタート メニュー\\プログラム\\");
    if (c.vista) return GetSpecialFolder(platform::CSIDL_PROGRAMS) + "\\";
    return std::string(kWindowsFolder) + SJ("\\ｽﾀｰﾄ ﾒﾆｭｰ\\ﾌﾟﾛｸﾞﾗﾑ\\");
}

std::string RecordBase(const SetupController& c) {
    if (c.nt5) return DriveRoot(kWindowsFolder) + "Documents and Settings\\" + std::string(c.profileName.view()) + "\\Application Data\\";
    if (c.vista) return GetSpecialFolder(platform::CSIDL_APPDATA) + "\\";
    return std::string(kWindowsFolder) + "\\";
}

std::string DesktopLink(const SetupController& c) {
    return GetSpecialFolder(platform::CSIDL_DESKTOPDIRECTORY) + "\\" + std::string(c.applicationName.view()) + ".lnk";
}

// The installed-files list kept beside a record.
std::string ListBeside(std::string_view record) { return std::string(record) + ".files"; }

// Deletes the files (not folders) of folder (ending in "\") where the guard allows.
void DeleteFilesOf(const std::string& folder, const RemovalGuard& guard) {
    std::vector<platform::FindData> found;
    platform::FindFiles(folder + "*.*", &found);
    for (const platform::FindData& e : found)
        if (!e.directory && guard.MayDeleteFile(folder + e.name)) platform::DeleteFile(folder + e.name);
}

// Longer paths first, so a folder goes before the folder holding it.
void SortInnermostFirst(std::vector<std::string>& paths) {
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

// The desktop folder is made when the desktop has none yet; a shortcut that cannot be
// written there is told, as the user asked for it.
void CreateDesktopShortcut(const SetupController& c, const std::string& game, const std::string& folder) {
    const std::string desktop = GetSpecialFolder(platform::CSIDL_DESKTOPDIRECTORY);
    const std::string link = DesktopLink(c);
    if (!desktop.empty()) {
        CreateDirectoryChain(WithSeparator(desktop));
        if (CreateShortcut(game, link, "", "", folder, game, 0) == 0) return;
    }
    SetupMessageBox(c.window, SJ("デスクトップにショートカットを作成できませんでした\n") + link, std::string(c.caption.view()),
                    platform::MB_ICONWARNING);
}

// The folder the record names, when it is one the installer can start from and empty.
bool AcceptableRecordFolder(std::string_view folder) { return IsValidPath(folder) && folder.size() > 3; }

}  // namespace

void SetupSetProgramRunningHook(std::function<bool(std::string_view)> hook) { g_runningHook = std::move(hook); }

bool SetupIsProgramRunning(std::string_view path) {
    if (g_runningHook) return g_runningHook(path);
    const platform::FileHandle f = platform::OpenFile(path, platform::FileAccess::Read, platform::FileCreation::OpenExisting);
    if (!f) return true;
    platform::CloseFile(f);
    return false;
}

std::string SetupController::StartMenuFolder() const {
    return StartMenuBase(*this) + "Quor\\" + std::string(applicationName.view()) + "\\";
}

std::string SetupController::RecordFolder() const {
    if (nt5 || vista) return RecordBase(*this) + "Quor\\";
    return RecordBase(*this);
}

std::string SetupController::RecordPath() const { return RecordFolder() + std::string(infoFile.view()); }

std::string SetupController::ComposeInstallRecord() const {
    // Built by appends: GCC 12 at -O3 misreports "literal" + string as an overlapping copy.
    std::string r = "\"";
    r += DestinationFolder();
    r += "\"\r\n";
    if (const InstallBlock* b = LastInstallBlock()) {
        for (int k = b->lastComponent; k >= 0; --k)
            if (b->components[k].selected && b->components[k].id >= 0) r += std::to_string(b->components[k].id) + " ";
    } else {
        r += "0";
    }
    r += "\r\n";
    r += "\r\n\r\n/" + std::string(79, '*') + "\r\n";
    r += SJ("このファイルは、Quor製品「") + std::string(applicationName.view()) + SJ("」がインストールされているかを") + "\r\n";
    for (const char* line : {"識別するファイルです。また、同時にアンインストール情報にもなります。",
                             "もし、インストール先を移動などで変更した場合は、上記のパスも同じパスに変更して下さい。",
                             "ゲームを削除した場合は、こちらのファイルも削除していただいてかまいません。",
                             "（通常は、アンインストール時に自動的に削除されます）", "",
                             "なお、このファイルはなるべく操作しないようお願いいたします。", "", kRecordSignature})
        r += SJ(line) + "\r\n";
    r += std::string(79, '*') + "/\r\n";
    return r;
}

int SetupController::WriteInstallRecord() {
    const std::string folder = RecordFolder();
    if (nt5 || vista) CreateDirectoryChain(folder);
    // Written whole, however long the names: a cut record would name the wrong folder.
    const std::string text = ComposeInstallRecord();
    return platform::WriteWholeFileAtomic(folder + std::string(infoFile.view()), text.data(), text.size()) ? 1 : 0;
}

std::string SetupController::RecordListPath() const { return ListBeside(RecordPath()); }

InstallRecordList SetupController::ComposeInstalledList() const {
    InstallRecordList list;
    const std::string d = DestinationFolder();
    list.folder = d;
    const auto below = [&d](std::string_view path, std::string* relative) {
        if (path.size() <= d.size() || path.compare(0, d.size(), d) != 0) return false;
        relative->assign(path.substr(d.size()));
        return true;
    };
    std::vector<std::string> names;
    for (const FileEntry& e : fileList) names.push_back(e.relative);
    for (const std::string& f : copiedInstallerFiles) {
        std::string rel;
        if (below(f, &rel)) names.push_back(rel);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& rel : names) {
        platform::FileStamp stamp;
        if (platform::GetFileStamp(d + rel, &stamp)) list.files.push_back({rel, stamp.size, stamp.modified});
    }
    for (const std::string& m : madeFolders) {
        std::string rel;
        if (WithSeparator(m) == d) list.folders.push_back(".");
        else if (below(m, &rel)) list.folders.push_back(rel);
        else if (d.compare(0, WithSeparator(m).size(), WithSeparator(m)) == 0) list.above.push_back(m);
    }
    list.links = madeLinks;
    return list;
}

int SetupController::WriteInstalledList() {
    if (nt5 || vista) CreateDirectoryChain(RecordFolder());
    const std::string text = ComposeInstallRecordList(ComposeInstalledList());
    return platform::WriteWholeFileAtomic(RecordListPath(), text.data(), text.size()) ? 1 : 0;
}

bool SetupController::ReadInstalledList(InstallRecordList* list) const {
    std::string bytes;
    return platform::ReadWholeFile(RecordListPath(), &bytes) && ParseInstallRecordList(bytes, list);
}

void SetupController::OfferRecordedFolder(std::string_view recorded, std::string_view defaultRoot) {
    // The record names the destination; the sub-folder comes off, as the destination
    // adds it again, so the installation goes back where it was.
    std::string folder = WithSeparator(recorded);
    const std::string sub = WithSeparator(installSubFolder.view());
    if ((GetOption(kOptionPath) || GetOption(kOptionPathSilent)) && !sub.empty() && folder.size() > sub.size()) {
        const std::string_view head = std::string_view(folder).substr(0, folder.size() - sub.size());
        if (EndsWithSeparator(head) && platform::CompareNoCase(std::string_view(folder).substr(head.size()), sub) == 0)
            folder.resize(head.size());
    }
    // A folder the folder page would refuse is no way out: the default root is.
    if (platform::GetDriveType(folder[0]) != platform::DRIVE_FIXED || !installRoot.Assign(folder)) installRoot.Assign(defaultRoot);
}

int SetupController::CheckInstallRecord() { return CheckInstallRecord(RecordPath()); }

int SetupController::CheckInstallRecord(std::string_view recordPath) {
    const std::string path(recordPath);
    const platform::FileHandle probe = platform::OpenFile(path, platform::FileAccess::Read, platform::FileCreation::OpenExisting);
    if (!probe) return 0;
    platform::CloseFile(probe);
    if (autorun) {
        const int choice = ShowGameMenu();
        if (choice != 2) {
            SetupTokenizer t;
            if (choice == 1 && t.Load(path.c_str())) {
                const std::string folder = t.ReadToken(260);
                if (AcceptableRecordFolder(folder)) {
                    platform::SetCurrentDirectory(folder);
                    platform::ShellExecute(WithSeparator(folder) + std::string(exeFile.view()), folder);
                }
            }
            return 2;  // the program ends here, without its pages
        }
    }
    SetupTokenizer t;
    if (!t.Load(path.c_str())) {
        platform::DeleteFile(path);
        platform::DeleteFile(ListBeside(path));
        return 0;
    }
    const std::string root = t.ReadToken(1000);
    const std::string defaultRoot(installRoot.view());
    // An edited record must not make a drive root (or worse) the folder to empty.
    if (!AcceptableRecordFolder(root) || !installRoot.Assign(root)) return 0;
    recordIds.fill(-1);
    for (int32_t& slot : recordIds) {
        const std::string token = t.ReadToken();
        if (SetupIsNumber(token)) slot = SetupToInteger(token);
    }
    const std::string game = WithSeparator(root) + std::string(exeFile.view());
    if (!platform::FileExists(game)) {
        platform::DeleteFile(path);
        platform::DeleteFile(ListBeside(path));
        OfferRecordedFolder(root, defaultRoot);
        return 0;
    }
    if (SetupIsProgramRunning(game)) return 2;
    uninstallMode = 1;
    return 1;
}

int SetupController::LaunchGame() {
    // On the success page of an installation the record is not written yet: leaving the
    // page by starting the game finishes the installation first.
    if (state == kStateSuccess && !uninstallMode) {
        const bool started = GetOption(kOptionExecute);  // the finishing starts it itself
        PostInstallActions();
        state = kStateReady;
        if (started) {
            platform::DestroyWindow(window);
            return 1;
        }
    }
    const int i = CurrentPageIndex();
    SetupText* pane = nullptr;
    if (i >= 0) {
        if (!pages[i].paneText) pages[i].paneText = std::make_unique<OptionBlock>();
        pane = &pages[i].paneText->paneText;
        if (!savedPaneFlags[i]) {
            savedPaneTexts[i].Assign(pane->view());
            savedPaneFlags[i] = 1;
        }
        pane->Clear();
    }
    SetupTokenizer t;
    if (t.Load(RecordPath().c_str())) {
        const std::string folder = t.ReadToken(260);
        if (AcceptableRecordFolder(folder)) {
            platform::SetCurrentDirectory(folder);
            platform::ShellExecute(WithSeparator(folder) + std::string(exeFile.view()), folder);
            platform::DestroyWindow(window);
            return 1;
        }
    }
    if (pane)
        pane->Assign("@c" + std::string(errorColour.view()) +
                     SJ("ファイルが存在していないか、壊れています！@cffffff@nゲームの起動に失敗しました！"));
    return 1;
}

int SetupController::CopyInstaller() {
    if (setupExe.empty()) return 0;
    const std::string d = DestinationFolder();
    if (d.empty()) return 0;
    std::string base(setupExe.view());
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);  // a name without "." is its own base
    const std::string launch = WithSeparator(launchFolder.view());
    std::vector<platform::FindData> found;
    if (!platform::FindFiles(launch + base + ".*", &found)) return 0;
    int copied = 0;
    for (const platform::FindData& f : found) {
        if (f.directory) continue;
        // From the launch folder by its full name: the current folder may have moved.
        if (platform::CopyFile(launch + f.name, d + f.name, false)) {
            copiedInstallerFiles.push_back(d + f.name);
            copied = 1;
        }
    }
    // The background goes with them: the installer started from the installed folder
    // shows it. A name with a folder part stays behind, as no uninstallation lists it.
    const std::string back(backgroundName.view());
    if (!back.empty() && LastSeparator(back) == std::string::npos) {
        for (const char* ext : {".cwl", ".cwd", ".bmp"}) {
            const std::string name = back + ext;
            if (platform::WildcardMatch(base + ".*", name)) continue;  // copied above
            if (platform::FileExists(launch + name) && platform::CopyFile(launch + name, d + name, false))
                copiedInstallerFiles.push_back(d + name);
        }
    }
    const std::string first = WithSeparator(firstLaunchFolder.view());
    if (!first.empty() && platform::CompareNoCase(first, launch) != 0) {
        for (const std::string& name : {std::string(setupExe.view()), std::string("install.ist")})
            if (platform::CopyFile(first + name, d + name, false)) copiedInstallerFiles.push_back(d + name);
    }
    return copied;
}

void SetupController::PostInstallActions() {
    const std::string app(applicationName.view());
    const std::string s = StartMenuFolder();
    if (uninstallMode) {
        const std::string f = WithSeparator(installRoot.view());
        if (f.size() <= 3) return;
        // The guard the uninstallation's list was made with, when there was one.
        const std::shared_ptr<const RemovalGuard> kept =
            removalGuard ? removalGuard : std::make_shared<const RemovalGuard>(f);
        const RemovalGuard& guard = *kept;
        InstallRecordList list;
        const bool listed = ReadInstalledList(&list);
        // The installer's own shortcuts, by their names; with a list only those it made.
        for (const std::string& link : {s + app + ".lnk", s + SJ("お読み下さい.lnk"), s + "Uninstall.lnk", DesktopLink(*this)})
            if (!listed || std::find(list.links.begin(), list.links.end(), link) != list.links.end())
                platform::DeleteFile(link);
        platform::SetCurrentDirectory(platform::TempFolder());
        RemoveFoldersBelow(s, StartMenuBase(*this));
        if (GetOption(kOptionSaveData)) {
            if (!saveFolder.empty()) {
                const std::string sf = f + std::string(saveFolder.view()) + "\\";
                DeleteFilesOf(sf, guard);
                RemoveFoldersBelow(sf, f, &guard);
            } else {
                for (const SetupPath& name : saveFiles) {
                    const std::string file = f + std::string(name.view());
                    if (!name.empty() && guard.MayDeleteFile(file)) platform::DeleteFile(file);
                }
            }
        }
        if (GetOption(kOptionCg)) {
            DeleteFilesOf(f + "SaveCG\\", guard);
            RemoveFoldersBelow(f + "SaveCG\\", f, &guard);
        }
        if (listed) {
            // The folders the installation made, when empty: the player's keep theirs.
            std::vector<std::string> folders;
            for (const std::string& rel : list.folders) folders.push_back(rel == "." ? f : f + rel);
            SortInnermostFirst(folders);
            for (const std::string& folder : folders)
                if (guard.MayRemoveFolder(folder)) platform::RemoveDirectory(folder);
            SortInnermostFirst(list.above);
            for (const std::string& folder : list.above)
                if (guard.MayRemoveFolderAbove(folder)) platform::RemoveDirectory(folder);
        } else {
            if (const InstallBlock* b = LastInstallBlock())
                for (int32_t slot : recordIds)
                    for (int k = b->lastComponent; k >= 0; --k)
                        if (slot >= 0 && b->components[k].id == slot && !b->components[k].folder.empty())
                            RemoveFoldersBelow(f + WithSeparator(b->components[k].folder.view()), f, &guard);
            if (guard.MayRemoveFolder(f)) platform::RemoveDirectory(f);
        }
        platform::DeleteFile(RecordPath());
        platform::DeleteFile(RecordListPath());
        if (nt5 || vista) RemoveFoldersBelow(RecordFolder(), RecordBase(*this));
        return;
    }

    const std::string d = DestinationFolder();
    if (d.empty()) return;
    CopyInstaller();
    CreateDirectoryChain(s);
    if (!vista) platform::ShellExecute(s);
    const std::string game = d + std::string(exeFile.view());
    const std::string gameLink = s + app + ".lnk";
    // The game starts in its own folder on every system (it tidies its current folder).
    CreateShortcut(game, gameLink, "", "", d, game, 0);
    madeLinks.push_back(gameLink);
    if (GetOption(kOptionExecute)) platform::ShellExecute(vista ? game : gameLink, d);
    if (readmeOption) {
        const std::string readme = d + std::string(readmeFile.view());
        const std::string readmeLink = s + SJ("お読み下さい.lnk");
        CreateShortcut(readme, readmeLink, "", "", d, readme, 0);
        madeLinks.push_back(readmeLink);
        if (GetOption(kOptionReadme)) platform::ShellExecute(readmeLink, d);
    }
    const std::string uninstaller = d + std::string(setupExe.view());
    CreateShortcut(uninstaller, s + "Uninstall.lnk", "", "", d, uninstaller, 0);
    madeLinks.push_back(s + "Uninstall.lnk");
    if (GetOption(kOptionShortcut)) {
        CreateDesktopShortcut(*this, game, d);
        madeLinks.push_back(DesktopLink(*this));
    }
    // The list first: a record is never without it.
    WriteInstalledList();
    WriteInstallRecord();
}
