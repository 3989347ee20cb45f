#pragma once
// The installer's one application object: the parsed script, the page state, the
// paths and the launch hand-over.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installer/InstallRecordList.h"
#include "installer/SetupHotSpots.h"
#include "installer/SetupImageBuffer.h"
#include "installer/SetupPage.h"
#include "installer/SetupSurface.h"
#include "platform/FileSystem.h"
#include "platform/Window.h"
#include "installer/SetupTokenizer.h"

class RemovalGuard;

enum SetupState : int32_t {
    kStateBeforeStart = 0,
    kStateHeader = 1,
    kStatePage = 2,
    kStateMenu = 3,
    kStatePaneText = 4,
    kStatePaneOptions = 5,
    kStateInstall = 6,
    kStateRejected = 8,
    kStateReady = 9,
    kStateCopyDisc1 = 10,
    kStateCopyDisc2 = 11,
    kStateCopyDisc3 = 12,
    kStateLargeFile = 13,
    kStateListDone = 14,
    kStateSuccess = 15,
    kStateFailure = 16,
};

class SetupController {
public:
    SetupController();
    virtual ~SetupController();
    SetupController(const SetupController&) = delete;
    SetupController& operator=(const SetupController&) = delete;

    // Clears the script, the pages and the launch state (after a rejected script, on
    // window destruction, and at the end).
    void Reset();

    // Parses "install.ist"; 1 when the script was accepted (state 9).
    int LoadScript(const char* fileName);
    // The same from bytes already read (tests, fuzzing).
    int LoadScriptFromMemory(std::string_view bytes);
    // Turns the token just read into a text: a number names a text entry.
    std::string ResolveText(std::string_view token) const;
    int CountTextParts(int32_t id) const;

    // Sets the operating-system code and the NT5/Vista flags; 0 when the system is unknown.
    int CheckOsVersion();
    // The hand-over of the launch folder through "current.tmp" in the temporary folder.
    int SyncCurrentDirFile();
    void ReadCurrentDirFile();
    // The temporary folder T of the hand-over (with a trailing "\").
    std::string HandoverFolder() const;
    // The window-creation step (WM_CREATE).
    void OnCreate(platform::WindowHandle w);

    // --- Operations of the page, engine and after-installation parts, called by the
    // start-up and the main loop.
    int LoadBackground();
    int SelectStartPage();
    void MenuTick();
    int InstallTick();
    int UninstallTick();
    void FinishInstall(int success);
    void DrawBackground(int present);
    void DrawWholePage();
    void RedrawPane();
    void DrawMenu();
    void RegisterMenuHotSpots();
    int ConfirmQuit(int reason);
    int CopyInstaller();
    void AddDisc2Files(char drive);
    void AddDisc3Files(char drive);
    void RepaintSurface();

    // --- pages at run time
    int CurrentPageIndex() const;
    // The page the regions show: the progress page during a run, else the current page
    // (null when there is none).
    SetupPage* ShownPage();
    const SetupPage* ShownPage() const;
    int FindPageIndex(int32_t id) const;
    // 3 progress, -1 no title, 2 install block, 0 text, 1 options.
    int GetPaneKind() const;
    int DrawPage();
    void DrawTextPane(int index);
    void DrawOptions();
    void DrawPresets();
    void DrawComponents();
    void DrawHelp();
    int RegisterPaneHotSpots();
    void RegisterEscapeHotSpot();
    void RefreshFocus();
    int ActivateMenuItem(int index);
    void ToggleOption(int column);
    void SelectPreset(int index);
    void ToggleComponent(int index);
    int SelectInstallFolder();
    int CheckInstallPath(std::string_view path);
    int GetOption(int32_t kind) const;
    // The markup of each region (the page drawn is the current one).
    std::string ComposeMenu() const;
    std::string ComposePaneText(int index);
    std::string ComposeOptions() const;
    std::string ComposePresets() const;
    std::string ComposeComponents() const;
    std::string ComposeHelp() const;

    // --- calls into the installation engine and the install record
    int StartInstall(int32_t successPage, int32_t failurePage);
    void ClearFileList();
    int BuildFileList();
    // 0 no record, 1 a record (uninstall), 2 the program must end.
    int CheckInstallRecord();
    int LaunchGame();
    void PostInstallActions();
    // KB (1000 bytes) the chosen components need.
    int64_t spaceTotal = 0;

    // --- installation engine
    int CreateInstallFolders();
    int SetupProgressPage(int mode);
    int CopyStep();
    int DeleteStep();
    int DrawProgress();
    int RollbackInstall();
    int DeleteInstalledFiles();
    // The install root, plus the sub-folder when PATH or PATHSILENT is on.
    std::string DestinationFolder() const;
    // The last page with an install block, or null.
    InstallBlock* LastInstallBlock();
    const InstallBlock* LastInstallBlock() const;

    // --- install record and shortcuts
    int CheckInstallRecord(std::string_view recordPath);
    // After a stale record: the install root for installing again (the recorded folder
    // without the sub-folder, or defaultRoot).
    void OfferRecordedFolder(std::string_view recorded, std::string_view defaultRoot);
    std::string RecordFolder() const;
    std::string RecordPath() const;
    std::string ComposeInstallRecord() const;
    int WriteInstallRecord();
    // The installed-files list beside the record (see InstallRecordList.h).
    std::string RecordListPath() const;
    InstallRecordList ComposeInstalledList() const;
    int WriteInstalledList();
    bool ReadInstalledList(InstallRecordList* list) const;
    std::string StartMenuFolder() const;

    // One file to copy (or delete): its source and its path below the destination folder.
    struct FileEntry {
        std::string source;
        std::string relative;
        int32_t id = 0;
    };
    std::vector<FileEntry> fileList;
    int32_t position = 0;
    int32_t chunkCounter = 0;
    int64_t kbCopied = 0;
    int32_t overallPercent = 0;
    int32_t filePercent = 0;
    platform::FileHandle copySource = 0;
    platform::FileHandle copyDest = 0;
    uint32_t copySize = 0;
    int32_t successPage = -1;
    int32_t failurePage = -1;
    int32_t runActive = 0;   // between StartInstall and FinishInstall
    int32_t listFailed = 0;  // a source folder could not be listed: the run must fail
    SetupPage progressPage;
    // The installer files this run put into the destination folder (removed on failure).
    std::vector<std::string> copiedInstallerFiles;
    // The folders this run created, outermost first, and the shortcuts it made: with the
    // copied files they make the installed-files list.
    std::vector<std::string> madeFolders;
    std::vector<std::string> madeLinks;
    // Where the uninstallation may delete (set when its list is built).
    std::shared_ptr<const RemovalGuard> removalGuard;
    std::array<int32_t, 10> recordIds{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // --- system
    int32_t vista = 0;
    int32_t nt5 = 0;
    int32_t wide = 0;
    int32_t reduce = 0;
    int32_t presetOnly = 0;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;

    // --- texts
    std::array<TextEntry, 100> texts;
    int32_t lastText = -1;

    // --- pages
    int32_t installStartPage = -1;
    int32_t uninstallStartPage = -1;
    std::array<int32_t, 20> history{};
    int32_t historyDepth = 0;
    int32_t itemTextIndex = -1;

    // --- paths
    SetupPath installRoot;
    SetupPath installSubFolder;
    std::array<int32_t, 20> savedPaneFlags{};
    std::array<SetupText, 20> savedPaneTexts;

    // --- script
    std::array<SetupPage, 20> pages;
    int32_t lastPage = -1;
    SetupTokenizer tokenizer;
    int32_t firstPreset = -1;

    // --- header
    int32_t checkDirectX = 0;
    SetupPath applicationName;
    SetupPath exeFile;
    SetupPath infoFile;
    SetupPath readmeFile;
    SetupPath setupExe;
    std::array<SetupPath, 10> saveFiles;
    SetupPath saveFolder;
    SetupPath demoLabel;
    std::array<SetupPath, 3> discLabels;
    SetupText caption;
    SetupText backgroundName;
    int32_t readmeOption = 0;
    int32_t autorun = 0;  // "/a"
    platform::WindowHandle window = 0;
    SetupPath profileName;

    // --- look
    SetupRect menuRect, paneRect, helpRect;
    uint32_t windowTint = 0x646464;
    uint32_t cursorColour = 0x00FF00;
    FixedText<7> selectColour, menuColour, opTitleColour, opSelectColour, installColour, errorColour;

    // --- run
    int32_t uninstallMode = 0;
    int32_t state = kStateBeforeStart;
    int32_t focus = -1;
    int32_t lastHotSpotCode = -1;
    int32_t previousFocus = -1;
    int32_t inputWord = 0;
    int32_t lastKey = 0;

    // --- screen: 0 the work picture (background, tints, bars), 1 and 2 spare, 3 the
    // background as loaded
    std::array<SetupImageBuffer, 4> images;
    SetupSurface surface;
    SetupHotSpots hotSpots;

    // --- launch
    SetupPath launchFolder;
    SetupPath firstLaunchFolder;
    SetupPath filePath;
    int32_t discFlags = 0;  // 1 disc 2 needed, 16 disc 3 needed
    int32_t dxMajor = 0;
    int32_t dxMinor = 0;
    int32_t osCode = 0;
    std::array<SetupPath, 5> dxInstallerPaths;  // by operating-system code

private:
    friend class SetupScriptParser;
    void SetDefaultColours();
};

extern SetupController g_SetupController;
