// The installation engine: the list of files to copy, one copy step per turn of the
// main loop with its progress display, and the undoing of a failed installation. The
// uninstallation runs through the same list and progress page.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "installer/SetupController.h"
#include "installer/SetupInstallGuard.h"
#include "installer/SetupMain.h"
#include "installer/SetupTexts.h"
#include "installer/SetupUtil.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"
#include "platform/Sjis.h"

namespace {

// The most that one CopyStep moves, so the main loop gets a turn between the pieces of a large
// file.
constexpr uint32_t kChunk = 1048576;
constexpr int kEscapeCode = 1091;
// Added to 1000 it gives the code of the first menu item: 1015 is item 0 of the progress page.
constexpr int kMenuArea = 15;

// Surface colours are 0x00BBGGRR.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

bool EqualsNoCase(std::string_view a, std::string_view b) { return platform::CompareNoCase(a, b) == 0; }

// The name after the last "\".
std::string BaseName(std::string_view path) {
    // A path without a separator is returned whole.
    const std::size_t cut = LastSeparator(path);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Pads with spaces on the left so the figures keep their place as they grow: 42 in width 4 gets
// two spaces in front. A longer value is not cut.
std::string RightAligned(int64_t value, int width) {
    std::string s = std::to_string(value);
    if (int(s.size()) < width) s.insert(0, std::size_t(width - int(s.size())), ' ');
    return s;
}

}  // namespace

// Searches backwards, so the highest-numbered page with an install block wins. On nullptr the
// callers take their path without components or do nothing.
InstallBlock* SetupController::LastInstallBlock() {
    for (int i = lastPage; i >= 0; --i)
        if (pages[i].install) return pages[i].install.get();
    return nullptr;
}

const InstallBlock* SetupController::LastInstallBlock() const {
    return const_cast<SetupController*>(this)->LastInstallBlock();
}

// Empty when no install root is set, and callers must treat that as a refusal. Otherwise a
// relative name can be appended directly: root C:\Games with subfolder Demo and either path option
// set gives C:\Games\Demo\.
std::string SetupController::DestinationFolder() const {
    std::string d(installRoot.view());
    if (d.empty()) return d;
    if (GetOption(kOptionPath) || GetOption(kOptionPathSilent)) d = WithSeparator(d) + std::string(installSubFolder.view());
    return WithSeparator(d);
}

// BuildFileList and the disc functions append, so the list has to be emptied here before a
// rebuild. The failure flag goes with it, since CopyStep refuses to run while it is set.
void SetupController::ClearFileList() {
    fileList.clear();
    listFailed = 0;
}

// Appends every file of folder (ending in "\"); relative is the path kept below the
// destination. False when the folder cannot be listed.
static bool ListFolder(SetupController& c, const std::string& folder, const std::string& relative, int32_t id,
                       int32_t* componentSize) {
    // Only files directly in the folder are taken; subfolders are skipped. Sizes are added to what
    // componentSize already holds, so the caller sets the starting value.
    std::vector<platform::FindData> found;
    if (!platform::FindFiles(folder + "*.*", &found)) return false;
    for (const platform::FindData& f : found) {
        if (f.directory) continue;
        c.fileList.push_back({folder + f.name, relative + f.name, id});
        if (componentSize) *componentSize += int32_t(f.size);
    }
    return true;
}

// The uninstallation's list. With the installed-files list: the files the installation
// left that are still as it left them. Without one (a record from elsewhere): the files
// the script's disc-1 components hold, where they lie in the recorded folder. Either way
// only what the guard allows.
static int BuildUninstallList(SetupController& c) {
    const std::string root = WithSeparator(c.installRoot.view());
    if (root.empty()) return 0;
    // Kept in the controller as well, because DeleteStep asks the same guard again before each
    // deletion.
    auto guard = std::make_shared<const RemovalGuard>(root);
    c.removalGuard = guard;
    const bool skipSaves = !c.GetOption(kOptionSaveData);
    // Saves are recognised by bare file name, ignoring letter case, whatever folder they lie in.
    const auto isSave = [&c](std::string_view path) {
        const std::string name = BaseName(path);
        for (const SetupPath& s : c.saveFiles)
            if (!s.empty() && EqualsNoCase(s.view(), name)) return true;
        return false;
    };
    const auto add = [&](const std::string& relative, int32_t id) {
        if (skipSaves && isSave(relative)) return;
        const std::string path = root + relative;
        if (guard->MayDeleteFile(path)) c.fileList.push_back({path, relative, id});
    };
    InstallRecordList list;
    if (c.ReadInstalledList(&list)) {
        for (const InstalledFile& f : list.files) {
            platform::FileStamp now;
            // Changed or replaced since: the player's now.
            if (!platform::GetFileStamp(root + f.path, &now) || now.size != f.size || now.modified != f.modified) continue;
            add(f.path, 0);
        }
    } else if (const InstallBlock* b = c.LastInstallBlock()) {
        const std::string source = WithSeparator(WithSeparator(c.launchFolder.view()) + std::string(c.filePath.view()));
        // Each recorded id is looked up among the components, and the files in that component's
        // source folder supply the names to look for below the install root. A name with no file
        // there is left out.
        for (int32_t slot : c.recordIds) {
            if (slot < 0 || slot >= 50) continue;  // other discs' files cannot be named here
            for (int k = b->lastComponent; k >= 0; --k) {
                const SetupComponent& comp = b->components[k];
                if (comp.id != slot) continue;
                const std::string rel = WithSeparator(comp.folder.view());
                // Started from the game folder itself, the "source" would name everything there.
                std::vector<platform::FindData> found;
                if (guard->Holds(source + rel) || !platform::FindFiles(source + rel + "*.*", &found)) continue;
                for (const platform::FindData& f : found) {
                    platform::FileStamp now;
                    if (!f.directory && platform::GetFileStamp(root + rel + f.name, &now)) add(rel + f.name, comp.id);
                }
            }
        }
    }
    // DeleteStep refuses an empty list too, so StartInstall then ends the run as a failure.
    return c.fileList.empty() ? 0 : 1;
}

// For an installation, gathers the files of the selected disc-1 components, or the top level of
// the source folder when no page has an install block. A return of 0 with listFailed set means a
// folder could not be listed; without it, that the list is still empty.
int SetupController::BuildFileList() {
    if (uninstallMode) return BuildUninstallList(*this);

    spaceTotal = 0;
    // Recomputed for each list, so a component deselected since the last build asks for no disc.
    discFlags = 0;
    const std::string source = WithSeparator(launchFolder.view()) + std::string(filePath.view());
    InstallBlock* b = LastInstallBlock();
    if (!b) {
        std::vector<platform::FindData> found;
        if (!platform::FindFiles(WithSeparator(source) + "*.*", &found)) {
            listFailed = 1;
            return 0;
        }
        for (const platform::FindData& f : found) {
            if (f.directory) continue;
            fileList.push_back({WithSeparator(source) + f.name, f.name, 0});
            // Counted in units of 1000 bytes with one added per file, so 2500 bytes count as 3.
            // With components, the one is added per component instead.
            spaceTotal += f.size / 1000 + 1;
        }
        return fileList.empty() ? 0 : 1;
    }
    for (int k = 0; k <= b->lastComponent; ++k) {
        SetupComponent& comp = b->components[k];
        // ListFolder adds to this field, so a rebuild starts from 0. Components on later discs
        // cannot be listed yet and keep the size they carry, which goes into spaceTotal below.
        if (comp.id < 50) comp.size = 0;
        if (!comp.selected || comp.id < 0) continue;
        if (comp.id >= 50) {
            // The value 1 asks for disc 2 (ids 50 to 99) and 16 for disc 3 (100 and up): id 120
            // sets 16.
            discFlags |= comp.id < 100 ? 1 : 16;
        } else {
            const std::string rel = WithSeparator(comp.folder.view());
            if (!ListFolder(*this, WithSeparator(source) + rel, rel, comp.id, &comp.size)) {
                listFailed = 1;
                return 0;
            }
        }
        spaceTotal += uint32_t(comp.size) / 1000 + 1;
    }
    return fileList.empty() ? 0 : 1;
}

// Lists the selected components with ids from low to high on the given drive. The entries go
// behind those of the earlier disc, so a position standing at the old end then points at the first
// new file.
static void AddDiscFiles(SetupController& c, char drive, int32_t low, int32_t high) {
    InstallBlock* b = c.LastInstallBlock();
    if (!b) return;
    const std::string base = std::string(1, drive) + ":\\" + std::string(c.filePath.view());
    for (int k = 0; k <= b->lastComponent; ++k) {
        SetupComponent& comp = b->components[k];
        if (!comp.selected || comp.id < low || comp.id > high) continue;
        const std::string rel = WithSeparator(comp.folder.view());
        // A disc folder that cannot be listed would leave the installation incomplete.
        if (!ListFolder(c, base + rel, rel, comp.id, &comp.size)) c.listFailed = 1;
    }
}

void SetupController::AddDisc2Files(char drive) { AddDiscFiles(*this, drive, 50, 99); }
void SetupController::AddDisc3Files(char drive) { AddDiscFiles(*this, drive, 100, INT32_MAX); }

// CopyStep makes no folders itself, so those of the selected components of every disc are made
// here in advance and noted in madeFolders for the undo. If no component is selected, only the
// destination folder is made.
int SetupController::CreateInstallFolders() {
    const std::string d = DestinationFolder();
    if (d.empty()) return 0;
    if (const InstallBlock* b = LastInstallBlock()) {
        int handled = 0;
        for (int k = 0; k <= b->lastComponent; ++k) {
            const SetupComponent& comp = b->components[k];
            if (!comp.selected || comp.id < 0) continue;
            const std::string rel = WithSeparator(comp.folder.view());
            if (!CreateDirectoryChain(d + rel, &madeFolders)) return 0;
            handled = 1;
        }
        if (handled) return 1;
    }
    return CreateDirectoryChain(d, &madeFolders);
}

// Prepares the page shown during the run. Mode 1 stops after the title: no menu item is set up,
// and the first drawing is left to DeleteStep.
int SetupController::SetupProgressPage(int mode) {
    hotSpots.RemoveAll();
    RegisterEscapeHotSpot();
    progressPage.Clear();
    progressPage.id = 0;
    progressPage.kind = 3;
    progressPage.nextPage = 1;
    progressPage.divide = -1;
    // DrawProgress puts its text here and returns 0 without it.
    progressPage.paneText = std::make_unique<OptionBlock>();
    if (mode == 1) {
        progressPage.title.Assign(SJ("アンインストール"));
        return 1;
    }
    progressPage.title.Assign(SJ("インストール"));
    // The index of the last item, not a count: 0 means one item, which InstallTick sees as code
    // 1015.
    progressPage.lastItem = 0;
    SetupMenuItem& item = progressPage.items[0];
    item.action = kActionExit;
    item.secondPage = -1;
    item.textId = -1;
    item.partCounter = 0;
    item.label.Assign(SJ("中断(Escキー)"));
    item.help.Assign(SJ("インストールを中断します"));
    // Drawn as every page is (the menu also draws the help).
    images[0].Tint(menuRect.left, menuRect.top, menuRect.right - menuRect.left, menuRect.bottom - menuRect.top, windowTint);
    DrawMenu();
    DrawProgress();
    return 1;
}

// Starts a run and does its first step at once; later steps come from InstallTick or
// UninstallTick. An installation needs its file list built beforehand, while an uninstallation
// builds it here. Returns 0 if the folders or the first step failed.
int SetupController::StartInstall(int32_t success, int32_t failure) {
    successPage = success;
    failurePage = failure;
    g_Disc2Done = g_Disc3Done = 0;
    copiedInstallerFiles.clear();
    madeFolders.clear();
    madeLinks.clear();
    int r;
    if (!uninstallMode) {
        if (!CreateInstallFolders()) return 0;
        overallPercent = filePercent = 0;
        position = chunkCounter = 0;
        kbCopied = 0;
        state = kStateCopyDisc1;
        // Set before the first step, because FinishInstall does nothing without it and a failed
        // first step would not be undone.
        runActive = 1;
        SetupProgressPage(0);
        r = CopyStep();
    } else {
        overallPercent = 0;
        position = 0;
        state = kStateCopyDisc1;
        runActive = 1;
        SetupProgressPage(1);
        ClearFileList();
        BuildFileList();
        r = DeleteStep();
    }
    if (state == kStateListDone && r == 1) {
        // Discs 2 and 3 are the main loop's to ask for.
        if (uninstallMode || discFlags == 0) FinishInstall(1);
        return 1;
    }
    if (r == 1) return 1;
    FinishInstall(0);
    RegisterMenuHotSpots();
    DrawMenu();
    RedrawPane();
    return 0;
}

namespace {

// Moves exactly n bytes; a short read or write is a failure, not a zero-filled chunk.
bool MoveChunk(platform::FileHandle from, platform::FileHandle to, uint32_t n) {
    // An empty file needs no transfer; opening the target has already created it.
    if (n == 0) return true;
    std::vector<uint8_t> buffer(n, 0);
    uint32_t got = 0, put = 0;
    // Both handles keep their own file position, so the next call goes on where this one stopped.
    if (!platform::ReadFile(from, buffer.data(), n, &got) || got != n) return false;
    if (!platform::WriteFile(to, buffer.data(), n, &put) || put != n) return false;
    return true;
}

}  // namespace

// Does one piece of work per call. A file of up to kChunk bytes is opened, copied and closed in
// one call. A larger one keeps both handles open in the members and continues in kStateLargeFile:
// 2621440 bytes take three calls, of 1048576, 1048576 and 524288. The call that finds position
// past the list copies nothing and only sets kStateListDone.
int SetupController::CopyStep() {
    // A list with a folder missing is refused even if it has entries, since the result would be
    // incomplete.
    if (fileList.empty() || installRoot.empty() || listFailed) return 0;
    if (filePercent == 100) filePercent = 0;
    if (position >= int32_t(fileList.size())) state = kStateListDone;
    uint32_t n = 0;
    bool complete = false;
    const auto closeBoth = [this] {
        if (copySource) platform::CloseFile(copySource);
        if (copyDest) platform::CloseFile(copyDest);
        // Zeroed so that RollbackInstall does not close the same handles again.
        copySource = copyDest = 0;
    };
    if (state >= kStateCopyDisc1 && state <= kStateCopyDisc3) {
        const FileEntry& e = fileList[std::size_t(position)];
        copySource = platform::OpenFile(e.source, platform::FileAccess::Read, platform::FileCreation::OpenExisting);
        if (!copySource) return 0;
        copySize = platform::GetFileSize(copySource);
        if (copySize == 0xFFFFFFFFu) {
            closeBoth();
            return 0;
        }
        n = std::min(copySize, kChunk);
        copyDest = platform::OpenFile(DestinationFolder() + e.relative, platform::FileAccess::Write,
                                      platform::FileCreation::CreateAlways);
        if (!copyDest) {
            closeBoth();
            return 0;
        }
        if (!MoveChunk(copySource, copyDest, n)) {
            closeBoth();
            return 0;
        }
        // A file of exactly kChunk bytes is finished here and does not enter the large-file state.
        if (copySize <= kChunk) {
            complete = true;
        } else {
            state = kStateLargeFile;
            ++chunkCounter;
        }
    } else if (state == kStateLargeFile) {
        // chunkCounter is the number of chunks already moved, so it must go up exactly once per
        // full chunk or this remainder is wrong.
        const uint32_t remaining = copySize - uint32_t(chunkCounter) * kChunk;
        n = std::min(remaining, kChunk);
        if (!MoveChunk(copySource, copyDest, n)) {
            closeBoth();
            return 0;
        }
        if (remaining > kChunk) {
            ++chunkCounter;
        } else {
            complete = true;
            state = kStateCopyDisc1;
        }
    } else if (state != kStateListDone) {
        closeBoth();
        return 0;
    }
    // The times have to be copied while both handles are open. position moves on only after a
    // whole file, so during a large file it keeps naming the one in progress.
    if (complete) {
        // The copy gets the source's times; the source itself stays as it is.
        platform::CopyFileMetadata(copySource, copyDest);
        closeBoth();
        ++position;
    }
    // Covers small files, the last piece of a large one, and the closing call at the end of the
    // list, where n is 0.
    if (chunkCounter == 0 || complete) {
        chunkCounter = 0;
        filePercent = 100;
        kbCopied += n / 1000;
    } else {
        const uint32_t kb = copySize / 1000;
        // A tenth of the bytes moved, divided by the size in thousands, gives percent: after one
        // chunk of 2621440 bytes, 104857 / 2621 = 40.
        filePercent = kb ? int32_t(std::min<uint64_t>(100, (uint64_t(chunkCounter) * kChunk / 10) / kb)) : 100;
        kbCopied += 1048;
    }
    if (spaceTotal <= 0) {
        overallPercent = 100;  // nothing predicted: the copy counts as all of it
    } else {
        // The prediction and the running sum round differently, so the sum is held at the
        // prediction and the display cannot pass it.
        kbCopied = std::min<int64_t>(kbCopied, spaceTotal);
        overallPercent = int32_t(std::min<int64_t>(100, kbCopied * 100 / spaceTotal));
    }
    if (state < kStateListDone) DrawProgress();
    return 1;
}

// One turn of the installation: a copy step, then the pointer and key. 0 stands for a failed copy
// as well as a 0 from ConfirmQuit. At the end of the list it returns 1 with kStateListDone set and
// leaves the input unread.
int SetupController::InstallTick() {
    const int r = CopyStep();
    if (r == 0 || state == kStateListDone) return r;
    const int c = hotSpots.QueryAtPointer(inputWord, lastKey);
    const int f = c < 0 ? -1 : c % 1000;
    if (f != focus) {
        previousFocus = focus;
        focus = f;
    }
    if (c == kEscapeCode) {
        if (ConfirmQuit(0) == 0) return 0;
    } else if (c >= 1000 + kMenuArea && c <= 1000 + kMenuArea + progressPage.lastItem) {
        // The only item is the abandon button.
        if (ConfirmQuit(0) == 0) return 0;
    }
    // Used up here, so that one click or key is not acted on again in the next turn.
    inputWord = 0;
    lastKey = 0;
    return 1;
}

// Removes at most one file per call. The end is noticed only on the call after the last deletion,
// so the page is drawn once at 100 percent before kStateListDone.
int SetupController::DeleteStep() {
    if (fileList.empty() || installRoot.empty()) return 0;
    if (position >= int32_t(fileList.size())) state = kStateListDone;
    if (state == kStateCopyDisc1) {
        const std::string& path = fileList[std::size_t(position)].source;
        // The guard is asked again because the list was built earlier; without a guard nothing is
        // deleted. A refusal or a failed deletion does not stop the run.
        if (removalGuard && removalGuard->MayDeleteFile(path)) platform::DeleteFile(path);
        ++position;
    }
    overallPercent = state == kStateListDone ? 100 : int32_t(int64_t(position) * 100 / int64_t(fileList.size()));
    if (state < kStateListDone) DrawProgress();
    return 1;
}

int SetupController::UninstallTick() {
    const int r = DeleteStep();
    if (r == 0 || state == kStateListDone) return r;
    const int c = hotSpots.QueryAtPointer(inputWord, lastKey);
    if (c == kEscapeCode) ConfirmQuit(0);  // only tells that it cannot be stopped
    inputWord = 0;
    lastKey = 0;
    return 1;
}

// Draws the bars straight onto the surface and the text through the pane. The frame is 404 wide
// with a 2-pixel border, which leaves 400 for a bar, 4 pixels per percent.
int SetupController::DrawProgress() {
    if (!progressPage.paneText) return 0;
    const int32_t L = paneRect.left, T = paneRect.top;
    SetupText& pane = progressPage.paneText->paneText;
    pane.Clear();
    surface.Fill(L + 18, T + 100, 404, 68, 0x000000);
    const int32_t p = overallPercent;
    // Fades from 255 to 0 as the run advances: 135 at 40 percent, 0 at 85. The cut at 85 keeps the
    // unsigned value from wrapping below zero. The file bar goes from magenta to red with it, the
    // uninstallation's bar from yellow to green.
    const uint32_t c = p >= 85 ? 0 : uint32_t(255 - 3 * p);
    std::string name;
    // position is past the list once the last file is done; the last entry's name is then shown
    // instead.
    if (position < int32_t(fileList.size())) name = BaseName(fileList[std::size_t(position)].source);
    else if (!fileList.empty()) name = BaseName(fileList.back().source);
    // Short names are padded to 12 bytes so the text behind them stays in place; longer ones are
    // not cut.
    if (name.size() < 12) name.insert(0, 12 - name.size(), ' ');
    const std::string count = RightAligned(position, 4) + " / " + RightAligned(int64_t(fileList.size()), 4);
    std::string text;
    if (!uninstallMode) {
        text = SJ("@cff5500▼インストール済みファイル▼@n@cffffff　 ") + RightAligned(kbCopied, 7) + " / " +
               RightAligned(spaceTotal, 7) + SJ(" KByte　　　　  　") + RightAligned(p, 3) + "%@n";
        if (p) surface.Fill(L + 20, T + 102, 4 * p, 32, Rgb(0, 0, 255));
        text += "@n@n@n@n@n@n@c" + std::string(installColour.view()) + SJ("@n@cffffff　　　") + count + SJ(" 個　 ") + name +
                SJ(" 　") + RightAligned(filePercent, 3) + SJ("%@n@c00ccff▲コピー中ファイル▲@n");
        if (filePercent) surface.Fill(L + 20, T + 134, 4 * filePercent, 32, Rgb(255, 0, c));
    } else {
        text = SJ("@cffcc00@n▼削除中ファイル▼@n@cffffff　 ") + count + SJ(" 個　　") + name;
        if (p) surface.Fill(L + 20, T + 102, 4 * p, 64, Rgb(c, 255, 0));
    }
    pane.Assign(text);
    // Copies the drawn bars back into images[0] at the same coordinates, so that picture and
    // surface agree there before the text pane is drawn.
    images[0].GrabFromSurface(surface, L + 18, T + 100, 404, 68, L + 18, T + 100);
    surface.ShowRegion(L + 18, T + 100, 404, 68);
    DrawTextPane(-1);
    return 1;
}

// Only the folders this run made, innermost first, and only when empty: a folder the
// player had, and the folders above it, stay.
static void RemoveMadeFolders(const SetupController& c) {
    for (auto it = c.madeFolders.rbegin(); it != c.madeFolders.rend(); ++it) platform::RemoveDirectory(*it);
}

int SetupController::RollbackInstall() {
    // Abandoning in the middle of a large file leaves both handles open, and an open target can
    // refuse deletion, so they are closed first.
    if (copySource) platform::CloseFile(copySource);
    if (copyDest) platform::CloseFile(copyDest);
    copySource = copyDest = 0;
    const std::string d = DestinationFolder();
    // Never through an empty destination: the names would resolve against the current folder.
    if (d.empty()) return 0;
    for (auto it = fileList.rbegin(); it != fileList.rend(); ++it) platform::DeleteFile(d + it->relative);
    RemoveMadeFolders(*this);
    return 1;
}

// The temporary folder is made current so the installation folder is not in use.
static void LeaveInstallFolder(const SetupController& c) {
    std::string temp;
    if (c.nt5) {
        const std::string root(c.installRoot.view().substr(0, std::min<std::size_t>(3, c.installRoot.size())));
        temp = root + "Documents and Settings\\" + std::string(c.profileName.view()) + "\\Local Settings\\Temp\\";
    } else {
        temp = platform::TempFolder();
    }
    if (!platform::SetCurrentDirectory(temp)) platform::SetCurrentDirectory(platform::TempFolder());
}

int SetupController::DeleteInstalledFiles() {
    if (setupExe.empty() || installRoot.empty()) return 0;
    // Done for an uninstallation too, although nothing is deleted here in that case.
    LeaveInstallFolder(*this);
    // Only what was put there: files that were in the folder before, and what the player
    // added since, stay. An uninstallation's files went one by one through its list.
    if (!uninstallMode) {
        for (const std::string& f : copiedInstallerFiles) platform::DeleteFile(f);
        copiedInstallerFiles.clear();
    }
    return 1;
}

// Ends a run and picks the page to show next. A failed installation is undone first, files before
// folders, because a folder can be removed only when empty. A failed uninstallation restores
// nothing.
void SetupController::FinishInstall(int success) {
    // A second finish (the window reset after an abandoned run) has nothing to undo.
    if (!runActive) return;
    runActive = 0;
    if (!success) {
        if (!uninstallMode) {
            RollbackInstall();
            DeleteInstalledFiles();
            RemoveMadeFolders(*this);  // again: the installer's copies are gone now
            madeFolders.clear();
            const int32_t w = paneRect.right - paneRect.left, h = paneRect.bottom - paneRect.top;
            // Restores the pane from images[3], tints it again and shows it, which wipes the
            // progress bars that DrawProgress left in images[0].
            images[3].CopyToPicture(images[0], paneRect.left, paneRect.top, w, h, paneRect.left, paneRect.top);
            images[0].Tint(paneRect.left, paneRect.top, w, h, windowTint);
            images[0].CopyToSurface(surface, paneRect.left, paneRect.top, w, h, paneRect.left, paneRect.top);
        }
        state = kStateFailure;
        history[0] = failurePage;
    } else {
        state = kStateSuccess;
        history[0] = successPage;
    }
    historyDepth = 0;
    // The counters go back to zero for a later run; fileList is left as it is.
    position = 0;
    chunkCounter = 0;
    kbCopied = 0;
}
