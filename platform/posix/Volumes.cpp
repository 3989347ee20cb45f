/*
 * Presents the host's folders and optical discs as Windows drive letters. C is the home folder and
 * Z the root of the file system; discs come from VELM_DISCS with the letters it names and from the
 * mounted volumes, lettered from D upwards, while MapFolderDrive hands out letters from Y
 * downwards. Queries by letter go through Find, which builds the whole list only when C, Z and the
 * folder drives do not answer. One mutex guards the shared state; it is not recursive, so
 * ListDrives must be called without holding it.
 */
#include "platform/Volumes.h"

#include <dirent.h>
#include <limits.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/Lasting.h"
#include "platform/Sjis.h"

namespace platform {

namespace {

std::mutex g_lock;
Lasting<std::optional<std::vector<DriveInfo>>> g_testDiscsStore;
std::optional<std::vector<DriveInfo>>& g_testDiscs = g_testDiscsStore.value;
Lasting<std::optional<std::string>> g_homeStore;
std::optional<std::string>& g_home = g_homeStore.value;
// By MapFolderDrive, never given back.
Lasting<std::vector<DriveInfo>> g_folderDrivesStore;
std::vector<DriveInfo>& g_folderDrives = g_folderDrivesStore.value;

// The caller holds g_lock. A folder set by SetHomeDriveForTest wins over HOME; an unset or empty
// HOME gives the root.
std::string Home() {
    if (g_home) return *g_home;
    const char* h = std::getenv("HOME");
    return (h && *h) ? std::string(h) : std::string("/");
}

// Keeps a lone slash, so the root stays a path: "/a//" becomes "/a" but "/" stays.
std::string Trim(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "\040" and friends in /proc/self/mountinfo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            // Three octal digits make one byte: "\040" is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out.push_back(char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The label udev gives a block device ("" when none), from /dev/disk/by-label.
std::string LabelOfDevice(const std::string& device) {
    char want[PATH_MAX];
    // Both sides are compared as resolved paths, since the by-label entries are links; a source
    // that is no existing path has no label.
    if (!realpath(device.c_str(), want)) return {};
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir) return {};
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char got[PATH_MAX];
        const std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        if (realpath(link.c_str(), got) && std::string(got) == want) {
            // udev writes blanks and other bytes as \xHH.
            const std::string n = e->d_name;
            for (std::size_t i = 0; i < n.size(); ++i) {
                if (n[i] == '\\' && i + 3 < n.size() && n[i + 1] == 'x') {
                    found.push_back(char(std::stoi(n.substr(i + 2, 2), nullptr, 16)));
                    i += 3;
                } else {
                    found.push_back(n[i]);
                }
            }
            break;
        }
    }
    closedir(dir);
    return found;
}

// The caller holds g_lock, as the folder drives are read here to keep their letters off the
// mounted discs.
std::vector<DriveInfo> ConfiguredDiscs() {
    std::vector<DriveInfo> discs;
    if (const char* env = std::getenv("VELM_DISCS")) {
        std::stringstream all(env);
        std::string item;
        // "d=/media/game/|DISC1" gives drive D with root /media/game and label DISC1; without the
        // bar the label is the folder's name, game. Items without = as their second character are
        // passed over.
        while (std::getline(all, item, ';')) {
            if (item.size() < 3 || item[1] != '=') continue;
            DriveInfo d;
            d.letter = char(std::toupper(static_cast<unsigned char>(item[0])));
            // C and Z belong to the fixed drives that ListDrives adds.
            if (d.letter < 'A' || d.letter > 'Z' || d.letter == 'C' || d.letter == 'Z') continue;
            std::string rest = item.substr(2);
            const std::size_t bar = rest.find('|');
            d.root = Trim(rest.substr(0, bar));
            const std::string label = bar == std::string::npos ? BaseName(d.root) : rest.substr(bar + 1);
            d.label = Utf8ToSjis(label);
            d.type = DRIVE_CDROM;
            discs.push_back(d);
        }
    }
    // Mounted optical media, labelled through /dev/disk/by-label.
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    char next = 'D';
    while (std::getline(mounts, line)) {
        // The number of fields before the dash varies, so the line is split there: the fifth on
        // the left is the mount point, the first two on the right are the file system type and the
        // source.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::stringstream left(line.substr(0, dash)), right(line.substr(dash + 3));
        std::string f[5], fstype, source;
        for (auto& x : f) left >> x;
        right >> fstype >> source;
        if (fstype != "iso9660" && fstype != "udf") continue;
        DriveInfo d;
        d.root = Trim(Unescape(f[4]));
        d.type = DRIVE_CDROM;
        d.label = Utf8ToSjis(BaseName(d.root));
        if (const std::string label = LabelOfDevice(source); !label.empty()) d.label = Utf8ToSjis(label);
        // Moves on to a letter free of discs and folder drives: with D configured and E mapped to
        // a folder, the first mounted disc gets F. Y is the last letter given; volumes beyond it
        // are left out.
        for (bool used = true; used && next < 'Z';) {
            used = false;
            for (const DriveInfo& e : discs)
                if (e.letter == next) used = true;
            for (const DriveInfo& e : g_folderDrives)
                if (e.letter == next) used = true;
            if (used) ++next;
        }
        if (next >= 'Z') break;
        d.letter = next++;
        discs.push_back(d);
    }
    return discs;
}

}  // namespace

std::vector<DriveInfo> ListDrives() {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<DriveInfo> drives;
    drives.push_back({'C', DRIVE_FIXED, Trim(Home()), {}});
    const std::vector<DriveInfo> discs = g_testDiscs ? *g_testDiscs : ConfiguredDiscs();
    drives.insert(drives.end(), discs.begin(), discs.end());
    drives.insert(drives.end(), g_folderDrives.begin(), g_folderDrives.end());
    drives.push_back({'Z', DRIVE_FIXED, "/", {}});
    return drives;
}

// Mapping the same folder again returns the letter it already has; 0 means no letter from D to Y
// is free.
char MapFolderDrive(const std::string& hostFolder) {
    const std::string root = Trim(hostFolder);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (const DriveInfo& d : g_folderDrives)
            if (d.root == root) return d.letter;
    }
    // ListDrives takes g_lock itself, so the lock is released around it. Another thread may add a
    // folder drive in that gap, hence the second look at g_folderDrives below.
    const std::vector<DriveInfo> drives = ListDrives();
    std::lock_guard<std::mutex> guard(g_lock);
    for (char letter = 'Y'; letter > 'C'; --letter) {
        bool used = false;
        for (const DriveInfo& d : drives)
            used = used || d.letter == letter;
        for (const DriveInfo& d : g_folderDrives)
            used = used || d.letter == letter;
        if (used) continue;
        g_folderDrives.push_back({letter, DRIVE_FIXED, root, {}});
        return letter;
    }
    return 0;
}

namespace {
std::optional<DriveInfo> Find(char letter) {
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    // The fixed drives need no look at the mounted volumes (every data path starts so).
    if (letter == 'C') {
        std::lock_guard<std::mutex> guard(g_lock);
        return DriveInfo{'C', DRIVE_FIXED, Trim(Home()), {}};
    }
    if (letter == 'Z') return DriveInfo{'Z', DRIVE_FIXED, "/", {}};
    {
        // A game in a folder of its own drive reads every file through it.
        std::lock_guard<std::mutex> guard(g_lock);
        for (const DriveInfo& d : g_folderDrives)
            if (d.letter == letter) return d;
    }
    for (const DriveInfo& d : ListDrives())
        if (d.letter == letter) return d;
    return std::nullopt;
}
}  // namespace

uint32_t GetDriveType(char letter) {
    const auto d = Find(letter);
    return d ? d->type : DRIVE_NO_ROOT_DIR;
}

bool GetVolumeLabel(char letter, std::string* labelSjis) {
    const auto d = Find(letter);
    if (!d || access(d->root.c_str(), R_OK) != 0) return false;
    if (labelSjis) *labelSjis = d->label;
    return true;
}

bool GetFreeBytes(char letter, uint64_t* bytes) {
    const auto d = Find(letter);
    struct statvfs st{};
    if (!d || statvfs(d->root.c_str(), &st) != 0) return false;
    // f_bavail counts the blocks an ordinary user may take, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000.
    if (bytes) *bytes = uint64_t(st.f_bavail) * st.f_frsize;
    return true;
}

std::string DriveRoot(char letter) {
    const auto d = Find(letter);
    return d ? d->root : std::string();
}

void SetDiscsForTest(const std::vector<DriveInfo>& discs) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Stands in for both VELM_DISCS and the mounted media; an empty list means no discs, while
    // ClearDiscsForTest brings the real ones back.
    g_testDiscs = discs;
}

void ClearDiscsForTest() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_testDiscs.reset();
}

void SetHomeDriveForTest(const std::string& hostFolder) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_home = hostFolder;
}

} // namespace platform
