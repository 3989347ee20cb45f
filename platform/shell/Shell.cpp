// The shell and kernel services of the installer on Linux: processes started with an
// inherited pipe as their wait token, xdg-open for documents and folders, shortcut files
// of our own (key=value text), XDG folders, zenity/kdialog for folder browsing.
#include "platform/Shell.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/FileSystem.h"
#include "platform/FolderDialog.h"
#include "platform/Sjis.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"

#include <SDL.h>

extern char** environ;

namespace platform {

namespace {

std::optional<OsVersionInfo> g_osOverride;
bool g_osFail = false;
std::optional<GraphicsRuntimeCaps> g_capsOverride;
// Filled by the headless paths and by the browse and choice overrides in place of the real action;
// CreateShortcut logs and still writes its file.
std::vector<ShellRecord> g_shellLog;
std::optional<std::string> g_browseAnswer;
std::optional<int> g_choiceAnswer;

bool Headless() { return CurrentBackend() == BackendKind::Headless; }

std::string Utf8(const std::string& sjis) { return SjisToUtf8(sjis); }

// Runs argv (UTF-8, native) detached from our stdin; returns false when it could not start.
bool Spawn(const std::vector<std::string>& args, const std::string& workingFolder, pid_t* pidOut = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    if (pidOut) *pidOut = pid;
    return true;
}

// Reads a command's standard output (for the folder choosers); empty when it failed.
std::string Capture(const std::vector<std::string>& args, int* status) {
    int fds[2];
    // This exit leaves *status untouched, so a caller must preset it to a failure, as
    // BrowseForFolder does with -1.
    if (pipe(fds) != 0) return {};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go before the loop: while it is open, read would wait for
    // more instead of returning 0 when the child ends.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        int st = 0;
        // Waiting comes after the pipe is drained, since a child with much output would block on a
        // full pipe and not exit. The status is the raw wait value: exit code 1 arrives as 256.
        waitpid(pid, &st, 0);
        if (status) *status = st;
    } else if (status) {
        *status = -1;
    }
    close(fds[0]);
    return out;
}

// Looks for an executable program in the folders of PATH, in order. For "/usr/bin::/bin" it tries
// /usr/bin, skips the empty middle element and tries /bin. An unset PATH gives false.
bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p(path);
    std::size_t start = 0;
    while (start <= p.size()) {
        const std::size_t end = p.find(':', start);
        const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

std::string HomeDir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/";
}

// Only an absolute path in the variable is accepted; an empty or relative one falls back to the
// folder under home. With HOME=/home/u and the variable unset, ".config" gives /home/u/.config.
std::string XdgDir(const char* env, const std::string& fallback) {
    if (const char* v = std::getenv(env); v && *v && v[0] == '/') return v;
    return HomeDir() + "/" + fallback;
}

// The desktop folder as the desktop reports it: the user-dirs file of the XDG config
// folder, else ~/Desktop.
std::string DesktopDir() {
    if (const char* v = std::getenv("XDG_DESKTOP_DIR"); v && v[0] == '/') return v;
    std::ifstream in(XdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string found = DesktopFolderFromUserDirs(text, HomeDir());
    return found.empty() ? HomeDir() + "/Desktop" : found;
}

// The value of a key in a shortcut file of ours.
std::string ShortcutValue(const std::string& text, const std::string& key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // The '=' is part of the comparison, so a key does not match a longer one that starts the
        // same. The first matching line wins and the value runs to the line's end, later '=' signs
        // included.
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
        pos = end + 1;
    }
    return {};
}

// CreateShortcut writes this as the first line and ShellExecute recognises a shortcut by it at the
// very start of the file, so both must use the same text.
constexpr const char* kShortcutHeader = "[Shortcut]";

}  // namespace

// Scans line by line for a double-quoted assignment and returns the last usable value, or an empty
// string. With home /home/u, XDG_DESKTOP_DIR="$HOME/Desk" gives /home/u/Desk. Values that are
// neither absolute nor under $HOME are ignored and leave an earlier result in place.
std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& home) {
    const std::string key = "XDG_DESKTOP_DIR=";
    std::string found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        std::size_t at = line.find_first_not_of(" \t");
        // The npos test must come first: compare throws when its position lies beyond the string.
        // Comment lines drop out here, as '#' is not the start of the key.
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        at += key.size();
        if (at >= line.size() || line[at] != '"') continue;
        std::string value;
        bool closed = false;
        for (std::size_t i = at + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        // The file is shell assignments: a later line wins.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/') found = value;
    }
    return found;
}

bool GetOsVersion(OsVersionInfo* info) {
    if (g_osFail || !info) return false;
    *info = g_osOverride.value_or(OsVersionInfo{});
    return true;
}

void SetOsVersionForTest(const OsVersionInfo* info, bool failQuery) {
    g_osOverride = info ? std::optional<OsVersionInfo>(*info) : std::nullopt;
    g_osFail = failQuery;
}

GraphicsRuntimeCaps GetGraphicsRuntimeCaps() { return g_capsOverride.value_or(GraphicsRuntimeCaps{}); }

void SetGraphicsRuntimeCapsForTest(const GraphicsRuntimeCaps* caps) {
    g_capsOverride = caps ? std::optional<GraphicsRuntimeCaps>(*caps) : std::nullopt;
}

// errno is read at the call, so call this right after the failure, before another library call can
// change it.
std::string LastSystemErrorText() { return Utf8ToSjis(std::strerror(errno)); }

std::string GetUserName() {
    if (const passwd* pw = getpwuid(getuid())) return Utf8ToSjis(pw->pw_name);
    if (const char* u = std::getenv("USER")) return Utf8ToSjis(u);
    return {};
}

std::string GetComputerName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    return Utf8ToSjis(host);
}

bool StartWithWaitToken(const std::string& programPath, const std::string& extraArgument) {
    // VELM_REAL_PROCESSES=1 lets a headless run start real processes (the relaunch test).
    const char* real = std::getenv("VELM_REAL_PROCESSES");
    if (Headless() && !(real && std::strcmp(real, "1") == 0)) {
        g_shellLog.push_back({"start", programPath, extraArgument});
        return true;
    }
    // The token is the read end of a pipe whose write end only we hold: the started
    // process sees the end of the pipe once we have ended.
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Without close-on-exec the child would inherit the write end too and keep its own pipe open,
    // so its wait would not end. The read end must stay inheritable, as it is the token.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    const std::string program = NativePath(programPath);
    chmod(program.c_str(), 0700);
    // The child keeps inherited descriptors under the same numbers: with a read end of 5 its first
    // argument is "5", the number WaitForWaitToken needs. The extra argument follows as the
    // second, even when empty.
    const bool ok = Spawn({program, std::to_string(fds[0]), Utf8(extraArgument)}, {});
    close(fds[0]);
    // The write end stays open until this process ends; the kernel closes it then.
    if (!ok) close(fds[1]);
    return ok;
}

// Blocks until the pipe's write end is closed, which happens when the process that started us
// ends, then closes the descriptor.
void WaitForWaitToken(int64_t token) {
    // 0 is "do not wait"; anything that is not an inherited pipe is not ours to read.
    if (token <= 2 || token > 1 << 20) return;
    const int fd = int(token);
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    char buf[64];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // A read of 0 means the last write end is closed. Bytes that arrive are dropped, and a
        // read broken off by a signal is tried again.
        if (n == 0) break;
        if (n < 0 && errno != EINTR) break;
    }
    close(fd);
}

// Opens a path in one of three ways: a shortcut file of ours starts its target, an executable file
// is run, and the rest, folders included, goes to xdg-open. Outside headless runs, false means the
// path could not be examined or no process could be started; true says nothing of how the process
// ends.
bool ShellExecute(const std::string& path, const std::string& workingFolder) {
    if (Headless()) {
        g_shellLog.push_back({"shell", path, workingFolder});
        // Whole-program runs read what was started from the log.
        headless::AddLogLine("shell " + NativePath(path));
        return true;
    }
    const std::string native = NativePath(path);
    const std::string cwd = workingFolder.empty() ? std::string() : NativePath(workingFolder);
    struct stat st{};
    if (stat(native.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(native, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.compare(0, std::strlen(kShortcutHeader), kShortcutHeader) == 0) {
            const std::string target = ShortcutValue(text, "Target");
            const std::string folder = ShortcutValue(text, "WorkingFolder");
            const std::string args = ShortcutValue(text, "Arguments");
            std::vector<std::string> argv{target};
            // The stored text becomes a single argument; it is not split at spaces.
            if (!args.empty()) argv.push_back(args);
            if (access(target.c_str(), X_OK) == 0) return Spawn(argv, folder);
            return Spawn({"xdg-open", target}, folder);
        }
        if (access(native.c_str(), X_OK) == 0) return Spawn({native}, cwd);
    }
    return Spawn({"xdg-open", native}, cwd);
}

// Writes the text file that ShellExecute reads back, replacing an existing one, and returns 0 or
// E_FAIL. Description and Icon are stored but not read by ShellExecute. Icon path and index share
// one value, so no icon file with index 0 gives ",0".
int32_t CreateShortcut(const std::string& target, const std::string& linkPath, const std::string& arguments,
                       const std::string& description, const std::string& workingFolder,
                       const std::string& iconFile, int32_t iconIndex) {
    if (Headless()) g_shellLog.push_back({"shortcut", linkPath, target});
    // Native paths inside, UTF-8, one key a line; the file keeps the name it was given.
    std::string text = std::string(kShortcutHeader) + "\n";
    text += "Target=" + NativePath(target) + "\n";
    text += "Arguments=" + Utf8(arguments) + "\n";
    text += "Description=" + Utf8(description) + "\n";
    text += "WorkingFolder=" + (workingFolder.empty() ? std::string() : NativePath(workingFolder)) + "\n";
    text += "Icon=" + (iconFile.empty() ? std::string() : NativePath(iconFile)) + "," + std::to_string(iconIndex) + "\n";
    const std::string native = NativePath(linkPath);
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    if (!out) return int32_t(0x80004005);  // E_FAIL
    out << text;
    return out.good() ? 0 : int32_t(0x80004005);
}

std::string GetSpecialFolder(int32_t csidl) {
    std::string native;
    switch (csidl) {
    case CSIDL_APPDATA: native = XdgDir("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_PROGRAMS: native = XdgDir("XDG_DATA_HOME", ".local/share") + "/applications"; break;
    case CSIDL_DESKTOPDIRECTORY: native = DesktopDir(); break;
    case CSIDL_PERSONAL: native = HomeDir(); break;
    default: return {};
    }
    return WindowsPathFromNative(native);
}

// A test's answer comes first, whatever the backend. Then zenity, kdialog or our own ChooseFolder
// is used, the first one available; owner and startSjis reach only the last. An empty result means
// nothing was chosen or the chooser failed.
std::string BrowseForFolder(const std::string& titleSjis, uint32_t owner, const std::string& startSjis) {
    if (g_browseAnswer) {
        g_shellLog.push_back({"browse", titleSjis, *g_browseAnswer});
        return *g_browseAnswer;
    }
    const std::string title = Utf8(titleSjis);
    std::string out;
    int status = -1;
    if (!Headless() && OnPath("zenity")) out = Capture({"zenity", "--file-selection", "--directory", "--title=" + title}, &status);
    else if (!Headless() && OnPath("kdialog")) out = Capture({"kdialog", "--getexistingdirectory", HomeDir(), "--title", title}, &status);
    else return ChooseFolder(owner, titleSjis, startSjis);
    if (status != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return {};
    return WindowsPathFromNative(out);
}

void ShowTimedNotice(uint32_t owner, const std::string& textSjis, uint32_t milliseconds) {
    if (Headless()) {
        g_shellLog.push_back({"notice", textSjis, std::to_string(milliseconds)});
        Sleep(milliseconds);
        return;
    }
    // A borderless window whose title carries the notice, for the time given.
    SDL_Window* w = SDL_CreateWindow(Utf8(textSjis).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 240, 48,
                                     SDL_WINDOW_SHOWN);
    Sleep(milliseconds);
    if (w) SDL_DestroyWindow(w);
    (void)owner;
}

// Returns the chosen label's position counted from 1, or 0 if the box failed or was closed without
// a choice. A headless run without a set answer takes the last button: three labels give 3.
int ChooseButton(uint32_t owner, const std::string& captionSjis, const std::string& textSjis,
                 const std::vector<std::string>& labelsSjis) {
    (void)owner;
    const int count = int(labelsSjis.size());
    if (Headless() || g_choiceAnswer) {
        g_shellLog.push_back({"choose", captionSjis, std::to_string(g_choiceAnswer.value_or(count))});
        return g_choiceAnswer.value_or(count);
    }
    std::vector<std::string> labels;
    // labels is complete before the c_str pointers are taken below; growing it afterwards could
    // move the strings and leave those pointers dangling.
    for (const std::string& l : labelsSjis) labels.push_back(Utf8(l));
    std::vector<SDL_MessageBoxButtonData> buttons;
    // Adds the buttons last to first while ids keep the label order: three labels are added with
    // ids 3, 2, 1. Return picks the first label and Escape the last; a lone button has both roles.
    for (int i = count - 1; i >= 0; --i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = i + 1;
        b.text = labels[size_t(i)].c_str();
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == count - 1) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(b);
    }
    const std::string title = Utf8(captionSjis), text = Utf8(textSjis);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = count;
    data.buttons = buttons.data();
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) return 0;
    return chosen < 0 ? 0 : chosen;
}

void SetChoiceAnswerForTest(int answer) { g_choiceAnswer = answer; }

const std::vector<ShellRecord>& ShellLog() { return g_shellLog; }
void ClearShellLog() { g_shellLog.clear(); }
// An empty answer still counts as set and acts as a cancelled dialog; ClearBrowseAnswerForTest
// brings the real choosers back.
void SetBrowseAnswerForTest(const std::string& answer) { g_browseAnswer = answer; }
void ClearBrowseAnswerForTest() { g_browseAnswer.reset(); }

}  // namespace platform
