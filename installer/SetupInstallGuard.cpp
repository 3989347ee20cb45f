/*
 * Decides which files and folders an uninstallation may delete by comparing resolved host paths.
 * The constructor gathers the protected folders with their ancestors, sorts them for the binary
 * search in Protected, and only then tests the given folder against them. If that folder fails,
 * root_ stays empty and each query answers false, so nothing may be deleted.
 */
#include "installer/SetupInstallGuard.h"

#include <algorithm>

#include "installer/SetupUtil.h"
#include "installer/SubProg.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Volumes.h"

namespace {

// b is a or lies below it.
bool Within(const std::string& b, const std::string& a) {
    // The general test would look for a slash at index 1 of "/x" and reject it.
    if (a == "/") return !b.empty() && b[0] == '/';
    // The slash test keeps "/a/bc" from counting as inside "/a/b".
    return b == a || (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/');
}

std::string ResolvedFolderOf(std::string_view path) {
    const std::size_t cut = LastSeparator(path);
    if (cut == std::string_view::npos) return {};
    // The last component stays unresolved, so a link is judged by the folder it lies in. The
    // separator is kept so that "C:\" stays a root.
    return platform::ResolvedNativePath(path.substr(0, cut + 1));
}

}  // namespace

RemovalGuard::RemovalGuard(std::string_view folder) {
    std::vector<std::string> named;
    for (const platform::DriveInfo& d : platform::ListDrives()) named.push_back(std::string(1, d.letter) + ":\\");
    for (int32_t csidl : {platform::CSIDL_APPDATA, platform::CSIDL_PROGRAMS, platform::CSIDL_DESKTOPDIRECTORY,
                          platform::CSIDL_PERSONAL})
        named.push_back(GetSpecialFolder(csidl));
    named.push_back(platform::TempFolder());
    for (const std::string& n : named) {
        if (n.empty()) continue;
        std::string p = platform::ResolvedNativePath(n);
        // The folder and every folder above it, up to "/".
        while (!p.empty()) {
            protected_.push_back(p);
            if (p == "/") break;
            const std::size_t slash = p.find_last_of('/');
            // "/home/u" gives "/home", then "/". With the ancestors listed, a folder that contains
            // a protected one is refused as root_.
            p = slash == 0 ? "/" : p.substr(0, slash);
        }
    }
    protected_.push_back("/");
    std::sort(protected_.begin(), protected_.end());
    protected_.erase(std::unique(protected_.begin(), protected_.end()), protected_.end());
    if (folder.empty()) return;
    const std::string r = platform::ResolvedNativePath(folder);
    if (!r.empty() && platform::DirectoryExists(folder) && !Protected(r)) root_ = r;
}

bool RemovalGuard::Protected(const std::string& native) const {
    return std::binary_search(protected_.begin(), protected_.end(), native);
}

bool RemovalGuard::MayDeleteFile(std::string_view path) const {
    if (!Usable()) return false;
    const std::size_t cut = LastSeparator(path);
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // These names would mean no file, the folder itself or its parent.
    if (name.empty() || name == "." || name == "..") return false;
    const std::string folder = ResolvedFolderOf(path);
    return !folder.empty() && Within(folder, root_) && !Protected(folder);
}

bool RemovalGuard::Holds(std::string_view path) const {
    if (!Usable()) return false;
    const std::string p = platform::ResolvedNativePath(path);
    return !p.empty() && Within(p, root_);
}

bool RemovalGuard::MayRemoveFolder(std::string_view path) const {
    return Holds(path) && !Protected(platform::ResolvedNativePath(path));
}

bool RemovalGuard::MayRemoveFolderAbove(std::string_view path) const {
    if (!Usable()) return false;
    const std::string p = platform::ResolvedNativePath(path);
    // The arguments of Within are swapped here: p must contain root_.
    return !p.empty() && p != root_ && Within(root_, p) && !Protected(p);
}
