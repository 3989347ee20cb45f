/*
 * Gives the installer its message boxes, path checks, folder chains and thin wrappers over
 * platform calls. Boxes shown from here pass through SetupMessageBox, so one hook can answer them
 * all. SubProgRegister has to come before ShowMessage and BrowseFolder, which use the stored
 * owner. The folder chain functions check a path with IsValidPath before they touch the disk, and
 * paths are scanned by Shift-JIS character, since a trail byte can equal a backslash.
 */
#include "installer/SubProg.h"

#include "installer/SetupTexts.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/Sjis.h"
#include "platform/Volumes.h"

#include <vector>
#include "installer/SetupUtil.h"

namespace {
platform::WindowHandle g_owner = 0;
std::string g_caption;
SetupMessageBoxHook g_hook;
}  // namespace

void SetupSetMessageBoxHook(SetupMessageBoxHook hook) { g_hook = std::move(hook); }

int SetupMessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption, uint32_t flags) {
    if (g_hook) return g_hook(owner, text, caption, flags);
    const std::string t(text), c(caption);
    return platform::MessageBox(owner, t.c_str(), c.c_str(), flags);
}

void SubProgRegister(platform::WindowHandle owner, std::string_view caption) {
    g_owner = owner;
    g_caption.assign(caption);
}

int ShowMessage(std::string_view text) {
    // Without an owner the box still appears, with a line added saying that SubProg is not
    // initialised.
    if (!g_owner) {
        std::string t(text);
        t += SJ("\n\nSubProg が初期化されていません");
        return SetupMessageBox(0, t, g_caption, platform::MB_OK);
    }
    return SetupMessageBox(g_owner, text, g_caption, platform::MB_OK);
}

platform::WindowHandle SubProgOwner() { return g_owner; }

// The empty check matters: with no separator LastSeparator gives npos, which equals 0 - 1, and
// WithoutSeparator would then shorten an empty view.
bool EndsWithSeparator(std::string_view path) { return !path.empty() && LastSeparator(path) == path.size() - 1; }

std::string WithSeparator(std::string_view path) {
    std::string s(path);
    if (!s.empty() && !EndsWithSeparator(s)) s += '\\';
    return s;
}

std::string_view WithoutSeparator(std::string_view path) {
    while (EndsWithSeparator(path)) path.remove_suffix(1);
    return path;
}

bool StaysInsideFolder(std::string_view relative) {
    // A drive letter without a backslash, as in C:x, is refused too, since it is relative to that
    // drive's current folder.
    if (relative.size() >= 2 && relative[1] == ':') return false;
    if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) return false;
    std::size_t start = 0;
    // Runs one past the end so that the last step is compared as well: a\.. is refused, a..b is
    // not.
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && platform::IsSjisLeadByte(uint8_t(relative[i])) && i + 1 < relative.size()) {
            ++i;  // a trail byte 0x5C is no separator
            continue;
        }
        if (i < relative.size() && relative[i] != '\\' && relative[i] != '/') continue;
        if (relative.substr(start, i - start) == "..") return false;
        start = i + 1;
    }
    return true;
}

int IsValidPath(std::string_view path) {
    // A path must end within 260 characters.
    const std::size_t nul = path.find('\0');
    if (nul != std::string_view::npos) path = path.substr(0, nul);
    // At most 259 bytes, quotes included, which leaves room for the terminator.
    if (path.size() >= 260) return 0;
    std::string_view body = path;
    if (!path.empty() && path.front() == '"') {
        // Five is the shortest quoted path: two quotes around a drive root of three characters.
        if (path.size() < 5 || path.back() != '"') return 0;
        body = path.substr(1, path.size() - 2);
    }
    if (body.size() < 3) return 0;
    const char d = body[0];
    if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) || body[1] != ':' || body[2] != '\\') return 0;
    // Starts true because body[2] is a backslash, so C:\\a is refused, while a single trailing
    // one, as in C:\a\, passes.
    bool afterSeparator = true;
    for (std::size_t i = 3; i < body.size(); ++i) {
        // The trail byte of a double-byte character (0x5C in 表, 0x7C in ポ) is no mark.
        if (platform::IsSjisLeadByte(uint8_t(body[i])) && i + 1 < body.size()) {
            ++i;
            afterSeparator = false;
            continue;
        }
        switch (body[i]) {
        case '"': case '*': case ',': case '/': case ':': case ';': case '<': case '>': case '?': case '|':
            return 0;
        case '\\':
            if (afterSeparator) return 0;
            afterSeparator = true;
            break;
        default:
            afterSeparator = false;
            break;
        }
    }
    return 1;
}

void ShowSystemError() {
    SetupMessageBox(0, platform::LastSystemErrorText(), SJ("エラー"), platform::MB_ICONERROR);
}

char FindDriveByVolume(std::string_view label) {
    for (char d = 'a'; d <= 'z'; ++d) {
        if (platform::GetDriveType(d) != platform::DRIVE_CDROM) continue;
        std::string name;
        if (!platform::GetVolumeLabel(d, &name)) continue;
        if (platform::CompareNoCase(name, label) == 0) return d;
    }
    return 0;
}

void DiscardInput(platform::WindowHandle window) {
    // Take everything, keep what is not key or mouse input, and queue that again.
    std::vector<platform::Message> keep;
    platform::Message m;
    while (platform::PeekMessage(&m, platform::PM_REMOVE)) {
        const bool input = m.window == window && ((m.message >= 0x100 && m.message <= 0x108) ||
                                                  (m.message >= 0x200 && m.message <= 0x209));
        // WM_QUIT has been taken from the queue, so it is posted again, and the loop must stop or
        // it would fetch it anew without end.
        if (m.message == platform::WM_QUIT) {
            platform::PostQuitMessage(int(m.wParam));
            break;
        }
        if (!input) keep.push_back(m);
    }
    // Posted only after the loop, which would otherwise meet its own messages again; their order
    // is kept.
    for (const platform::Message& k : keep) platform::PostMessage(k.window, k.message, k.wParam, k.lParam);
}

int CreateDirectoryChain(std::string_view path, std::vector<std::string>* made) {
    if (!IsValidPath(path)) return 0;
    if (!path.empty() && path.front() == '"') path = path.substr(1, path.size() - 2);
    if (path.size() <= 3) return 1;  // a bare drive root
    for (std::size_t i = 3; i < path.size(); ++i) {
        // Existing folders fail harmlessly.
        if (path[i] == '\\' && platform::CreateDirectory(path.substr(0, i)) && made) made->emplace_back(path.substr(0, i));
        if (platform::IsSjisLeadByte(uint8_t(path[i])) && i + 1 < path.size()) ++i;
    }
    return 1;
}

int RemoveDirectoryChain(std::string_view path) {
    if (!IsValidPath(path)) return 0;
    if (!path.empty() && path.front() == '"') path = path.substr(1, path.size() - 2);
    // Here the last name counts as a folder with or without a separator, unlike in
    // CreateDirectoryChain.
    std::string p(WithoutSeparator(path));
    while (p.size() > 3) {
        if (!platform::RemoveDirectory(p)) break;  // not empty or in use
        const std::size_t cut = LastSeparator(p);
        // C:\a is cut at 2 to C:, which ends the loop before the root is tried.
        if (cut == std::string::npos || cut < 2) break;
        p.resize(cut);
    }
    return 1;
}

int GetFreeDiskKb(char drive, uint64_t* kb) {
    uint64_t bytes = 0;
    // A failed query reports 0 KB; the return value is 1 either way.
    if (!platform::GetFreeBytes(drive, &bytes)) bytes = 0;
    if (kb) *kb = bytes / 1024;
    return 1;
}

std::string BrowseFolder(std::string_view title, std::string_view start) {
    if (!g_owner) return {};
    return platform::BrowseForFolder(std::string(title), g_owner, std::string(start));
}

int32_t CreateShortcut(std::string_view target, std::string_view link, std::string_view arguments,
                       std::string_view description, std::string_view folder, std::string_view icon, int32_t iconIndex) {
    return platform::CreateShortcut(std::string(target), std::string(link), std::string(arguments),
                                    std::string(description), std::string(folder), std::string(icon), iconIndex);
}

std::string GetSpecialFolder(int32_t csidl) { return platform::GetSpecialFolder(csidl); }

void CenterWindow(platform::WindowHandle window, int32_t width, int32_t height) {
    // The frame and caption sizes are the window system's; the client area is what counts.
    platform::SetClientSizeCentred(window, width, height);
}
