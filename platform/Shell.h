#pragma once

// What the installer asks of the system shell and kernel: processes with a wait token,
// shell execution, shortcut files, special folders, folder browsing, the user and
// computer names, and the version and capability records its start-up checks read.
// Paths are Windows-style Shift-JIS strings, as the installer builds them.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// --- Version and capability records --------------------------------------------------

struct OsVersionInfo {
    uint32_t platformId = 2; // 0 Win32s, 1 the 9x line, 2 the NT line
    uint32_t major = 6;
    uint32_t minor = 0;
    uint32_t build = 6000;
};
// What GetVersionExA would report: here an NT 6 system, so every user folder comes
// from the special folders. false when the (injected) query fails.
bool GetOsVersion(OsVersionInfo* info);
// Tests inject another record (null: back to the default; failQuery: the call fails).
void SetOsVersionForTest(const OsVersionInfo* info, bool failQuery = false);

// The steps of the installed-runtime probe, each of which can be present or not. Every
// step succeeds by default (the newest version the probe knows).
struct GraphicsRuntimeCaps {
    bool drawLibrary = true;       // the drawing library and its create entry
    bool drawObject = true;        // creating the default drawing object
    bool drawInterface2 = true;
    bool inputLibrary = true;      // the input library and its create entry
    bool cooperativeLevel = true;
    bool primarySurface = true;
    bool surfaceInterface3 = true;
    bool surfaceInterface4 = true;
    bool musicObject = true;
    bool drawCreateEx = true;      // the extended create entry and interface 7
    bool library3d8 = true;
};
GraphicsRuntimeCaps GetGraphicsRuntimeCaps();
void SetGraphicsRuntimeCapsForTest(const GraphicsRuntimeCaps* caps);

// The text of the last failed system call (Shift-JIS).
std::string LastSystemErrorText();

// Shift-JIS user and computer names ("" when unknown).
std::string GetUserName();
std::string GetComputerName();

// --- Processes -------------------------------------------------------------------------

// Starts program (a Windows-style path) with the arguments "<token> <extra>", where the
// token is a decimal number that WaitForWaitToken in the started process turns into a
// wait until this process has ended. Returns false when the program cannot be started.
bool StartWithWaitToken(const std::string& programPath, const std::string& extraArgument);
// Blocks until the process that handed out the token has ended; 0 means do not wait.
// Tokens this process did not inherit are ignored.
void WaitForWaitToken(int64_t token);

// Shell execution: a folder or document opens with the desktop's opener, a shortcut
// file of ours starts its target in its working folder, a program starts without
// arguments. Returns false when nothing could be started.
bool ShellExecute(const std::string& path, const std::string& workingFolder = {});

// Writes a shortcut file at linkPath that ShellExecute can start. Returns 0 (S_OK) or a
// negative error.
int32_t CreateShortcut(const std::string& target, const std::string& linkPath, const std::string& arguments,
                       const std::string& description, const std::string& workingFolder,
                       const std::string& iconFile, int32_t iconIndex);

// The desktop folder a user-dirs.dirs text names (XDG_DESKTOP_DIR="$HOME/..." or "/...",
// the last such line), as a native path; "" when it names none.
std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& homeNative);

// Special folders by their Windows ids (CSIDL values); "" when unknown.
constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x10;
constexpr int32_t CSIDL_PROGRAMS = 0x02;
constexpr int32_t CSIDL_APPDATA = 0x1A;
constexpr int32_t CSIDL_PERSONAL = 0x05;
std::string GetSpecialFolder(int32_t csidl);

// A folder chosen by the user ("" when cancelled): the desktop's chooser (zenity or
// kdialog) when one is installed, else our own dialog over owner, opened at start.
std::string BrowseForFolder(const std::string& titleSjis, uint32_t owner = 0, const std::string& startSjis = {});

// A small notice window with the text that closes itself after the given time.
void ShowTimedNotice(uint32_t owner, const std::string& textSjis, uint32_t milliseconds);
// A box with buttons of the given labels: the 1-based index of the one chosen, the last
// one for Escape, 0 when the box was closed. Headless: answered by SetChoiceAnswerForTest
// (default: the last button).
int ChooseButton(uint32_t owner, const std::string& captionSjis, const std::string& textSjis,
                 const std::vector<std::string>& labelsSjis);
void SetChoiceAnswerForTest(int answer);

// --- Test hooks ------------------------------------------------------------------------

// In headless runs processes, shell calls and browsing are recorded, not performed.
struct ShellRecord {
    std::string what;      // "start", "shell", "shortcut", "browse"
    std::string path;
    std::string argument;
};
const std::vector<ShellRecord>& ShellLog();
void ClearShellLog();
// Answers every folder choice without showing anything (a chooser otherwise).
void SetBrowseAnswerForTest(const std::string& answer);
void ClearBrowseAnswerForTest();

} // namespace platform
